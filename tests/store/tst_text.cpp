// The text helpers every layer uses. Names compare without regard to the case of ASCII letters,
// and only of those: the bytes of a code page or of UTF-8 compare as they are, whatever the
// locale. Padding is spaces alone; blanks are spaces and tabs; white space adds CR, LF, form feed
// and vertical tab.
#include "store/text.h"
#include "support/test_support.h"

#include <QtTest>

namespace {

// The size is passed along, so zero bytes do not end the text. The result only points into the
// array, which must outlive it.
std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QByteArray bytes(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Both tests are driven by data rows: a row holds one input and the result expected from each
// function of its group, so it shows side by side where the functions differ.
class tst_Text : public QObject {
    Q_OBJECT

private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void compares_data();
    void compares();
    void cutsBlanks_data();
    void cutsBlanks();
};

void tst_Text::compares_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");
    QTest::addColumn<QByteArray>("loweredA");
    QTest::addColumn<QByteArray>("upperedA");
    QTest::newRow("same") << QByteArray("Files") << QByteArray("Files") << true << QByteArray("files")
                          << QByteArray("FILES");
    QTest::newRow("other case") << QByteArray("KeyFields") << QByteArray("KEYFIELDS") << true
                                << QByteArray("keyfields") << QByteArray("KEYFIELDS");
    QTest::newRow("prefix and digits") << QByteArray("CUS:Name2") << QByteArray("cus:NAME2") << true
                                       << QByteArray("cus:name2") << QByteArray("CUS:NAME2");
    // One text is the beginning of the other, so a comparison that stopped at the shorter end
    // would wrongly call them equal.
    QTest::newRow("other length") << QByteArray("Key") << QByteArray("Keys") << false << QByteArray("key")
                                  << QByteArray("KEY");
    QTest::newRow("empty") << QByteArray() << QByteArray() << true << QByteArray() << QByteArray();
    // These four stand just outside A-Z and a-z, and the pairs @ and `, [ and { differ by 0x20, as
    // a capital does from its small letter. Ignoring that bit for every byte would make the two
    // texts equal.
    QTest::newRow("the letters around them are not letters")
        << QByteArray("@[`{") << QByteArray("`{@[") << false << QByteArray("@[`{") << QByteArray("@[`{");
    // C9 and E9 also differ by 0x20 but lie outside ASCII, so they stay unequal. Only the t
    // between them changes when uppered.
    QTest::newRow("Windows-1252 letters stay") << QByteArray("\xc9t\xe9") << QByteArray("\xe9t\xe9") << false
                                               << QByteArray("\xc9t\xe9") << QByteArray("\xc9T\xe9");
    QTest::newRow("UTF-8 letters stay")
        << QByteArray("\xc3\x89\xc3\xa9") << QByteArray("\xc3\xa9\xc3\xa9") << false
        << QByteArray("\xc3\x89\xc3\xa9") << QByteArray("\xc3\x89\xc3\xa9");
}

void tst_Text::compares()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    QFETCH(QByteArray, loweredA);
    QFETCH(QByteArray, upperedA);
    QCOMPARE(schemix::equalsIgnoringCase(view(a), view(b)), equal);
    // Comparing the other way round as well makes sure the order of the arguments does not matter.
    QCOMPARE(schemix::equalsIgnoringCase(view(b), view(a)), equal);
    QCOMPARE(QByteArray::fromStdString(schemix::loweredAscii(view(a))), loweredA);
    QCOMPARE(QByteArray::fromStdString(schemix::upperedAscii(view(a))), upperedA);
}

void tst_Text::cutsBlanks_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("clipped");
    QTest::addColumn<QByteArray>("trimmed");
    QTest::addColumn<QByteArray>("trimmedWhiteSpace");
    QTest::newRow("none") << QByteArray("Name") << QByteArray("Name") << QByteArray("Name")
                          << QByteArray("Name");
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("spaces only") << QByteArray("     ") << QByteArray() << QByteArray() << QByteArray();
    // The text is 10 bytes long, so 30 blanks go on the right. Only the two functions that trim
    // both sides also drop the two leading ones.
    QTest::newRow("padded to a field's width, leading spaces kept")
        << QByteArray("  CUS:Name").leftJustified(40, ' ') << QByteArray("  CUS:Name")
        << QByteArray("CUS:Name") << QByteArray("CUS:Name");
    // With 15 blanks, one step of eight leaves seven to be cut singly, and the blank between x and
    // y must stop the cutting.
    QTest::newRow("padding of every length up to sixteen, eight at a time and byte by byte")
        << QByteArray("x y") + QByteArray(15, ' ') << QByteArray("x y") << QByteArray("x y")
        << QByteArray("x y");
    QTest::newRow("a line record padded to 300")
        << QByteArray("Orders FILE,DRIVER('X')").leftJustified(300, ' ')
        << QByteArray("Orders FILE,DRIVER('X')") << QByteArray("Orders FILE,DRIVER('X')")
        << QByteArray("Orders FILE,DRIVER('X')");
    // clipped() takes the last space and stops at the tab, while trimmed() removes both tabs too.
    QTest::newRow("a tab is a blank but no padding")
        << QByteArray("\tName\t ") << QByteArray("\tName\t") << QByteArray("Name") << QByteArray("Name");
    // The spaces next to the name are shielded by the characters outside them: clipped() and
    // trimmed() stop at the first byte they do not cut, so they change nothing here.
    QTest::newRow("form feed, vertical tab, CR and LF are white space only")
        << QByteArray("\f\v Name \r\n") << QByteArray("\f\v Name \r\n") << QByteArray("\f\v Name \r\n")
        << QByteArray("Name");
    QTest::newRow("blanks inside stay")
        << QByteArray(" a \t b ") << QByteArray(" a \t b") << QByteArray("a \t b") << QByteArray("a \t b");
}

void tst_Text::cutsBlanks()
{
    QFETCH(QByteArray, text);
    // These locals have the names of the functions under test and hide them, so the calls below
    // need their schemix:: qualifier.
    QFETCH(QByteArray, clipped);
    QFETCH(QByteArray, trimmed);
    QFETCH(QByteArray, trimmedWhiteSpace);
    QCOMPARE(bytes(schemix::clipped(view(text))), clipped);
    QCOMPARE(bytes(schemix::trimmed(view(text))), trimmed);
    QCOMPARE(bytes(schemix::trimmedWhiteSpace(view(text))), trimmedWhiteSpace);
    // clippedWhiteSpace() keeps what trimmedWhiteSpace() cuts on the left.
    const std::string_view right = schemix::clippedWhiteSpace(view(text));
    QCOMPARE(bytes(schemix::trimmedWhiteSpace(right)), trimmedWhiteSpace);
    // The test for empty comes first because back() on an empty view is undefined.
    QVERIFY(right.empty() || !schemix::isWhiteSpace(right.back()));
    // Leading white space must still be there: a start moved past it would make the two texts
    // differ.
    QCOMPARE(right.data(), view(text).data());
}

QTEST_APPLESS_MAIN(tst_Text)
#include "tst_text.moc"
