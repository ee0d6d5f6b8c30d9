// Names compare without regard to the case of ASCII letters, and only of those: the bytes of a
// code page or of UTF-8 compare as they are, whatever the locale.
#include "store/ascii_case.h"
#include "support/test_support.h"

#include <QtTest>

// Runs pairs of byte strings through equalsIgnoringCase and loweredAscii. The rows mix plain names
// with bytes that look like a change of case but must not count as one.
class tst_AsciiCase : public QObject {
    Q_OBJECT

private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void compares_data();
    void compares();
};

void tst_AsciiCase::compares_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");
    QTest::addColumn<QByteArray>("loweredA");
    QTest::newRow("same") << QByteArray("Files") << QByteArray("Files") << true << QByteArray("files");
    QTest::newRow("other case") << QByteArray("KeyFields") << QByteArray("KEYFIELDS") << true << QByteArray("keyfields");
    QTest::newRow("prefix and digits") << QByteArray("CUS:Name2") << QByteArray("cus:NAME2") << true << QByteArray("cus:name2");
    QTest::newRow("other length") << QByteArray("Key") << QByteArray("Keys") << false << QByteArray("key");
    QTest::newRow("empty") << QByteArray() << QByteArray() << true << QByteArray();
    // These characters stand right beside the letters in ASCII. "@" is 40 and "`" is 60 in hex,
    // apart by 20 just like "A" and "a", so code that merely flipped that bit would call the two
    // texts equal.
    QTest::newRow("the letters around them are not letters") << QByteArray("@[`{") << QByteArray("`{@[") << false
                                                             << QByteArray("@[`{");
    // É is c9 and é is e9, again 20 apart in hex, so a range check on the letters is needed here
    // too.
    QTest::newRow("Windows-1252 capitals stay") << QByteArray("\xc9t\xc9") << QByteArray("\xe9t\xe9") << false
                                                << QByteArray("\xc9t\xc9");
    QTest::newRow("UTF-8 capitals stay") << QByteArray("\xc3\x89") << QByteArray("\xc3\xa9") << false
                                         << QByteArray("\xc3\x89");
}

void tst_AsciiCase::compares()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    QFETCH(QByteArray, loweredA);
    const std::string_view left(a.constData(), static_cast<std::size_t>(a.size()));
    const std::string_view right(b.constData(), static_cast<std::size_t>(b.size()));
    QCOMPARE(schemix::equalsIgnoringCase(left, right), equal);
    // Asked both ways round, since the answer must not depend on which text comes first.
    QCOMPARE(schemix::equalsIgnoringCase(right, left), equal);
    QCOMPARE(QByteArray::fromStdString(schemix::loweredAscii(left)), loweredA);
}

QTEST_APPLESS_MAIN(tst_AsciiCase)
#include "tst_ascii_case.moc"
