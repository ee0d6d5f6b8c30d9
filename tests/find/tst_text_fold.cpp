// How Find folds a stored text and where it sees the words of a name: the rules every match
// and every word-start rank rest on.
#include "find/text_fold.h"
#include "support/test_support.h"

#include <QtTest>

using namespace schemix::find;

// Table-driven checks of foldText: one table pairs stored bytes with the folded text expected, the
// other pairs a name with the folded text from each word start to the end. Qt Test pairs a slot
// with the slot of the same name plus _data, and QFETCH finds a column by its name and type, so
// these must change together.
class tst_TextFold : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every data row, not once per test function.
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void folds_data();
    void folds();
    void wordStarts_data();
    void wordStarts();
};

void tst_TextFold::folds_data()
{
    QTest::addColumn<QByteArray>("stored");  // the bytes as the store keeps them
    QTest::addColumn<QByteArray>("folded");

    QTest::newRow("capitals to small letters, punctuation kept")
        << QByteArray("CUS:Number(5)") << QByteArray("cus:number(5)");
    QTest::newRow("Windows-1252 accents taken off")
        << QByteArray("M\xfcller Caf\xe9") << QByteArray("muller cafe");
    QTest::newRow("the same letters in UTF-8")
        << QByteArray("M\xc3\xbcller Caf\xc3\xa9") << QByteArray("muller cafe");
    // The literals are cut because a hex escape takes in every hex digit that follows: without the
    // cut, the e after \xdf would become part of the escape.
    QTest::newRow("letters that fold to two") << QByteArray("Stra\xdf"
                                                            "e \xc6gir \x8c"
                                                            "uvre")
                                              << QByteArray("strasse aegir oeuvre");
    QTest::newRow("Latin Extended-A in UTF-8") << QByteArray("\xc5\x81\xc3\xb3"
                                                             "d\xc5\xba")
                                               << QByteArray("lodz");
    QTest::newRow("Windows-1252 signs that are no letters stay, decoded")
        << QByteArray("\x80 5") << QByteArray("\xe2\x82\xac 5");
    QTest::newRow("trailing blanks are no part of the text") << QByteArray("Name   ") << QByteArray("name");
}

void tst_TextFold::folds()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, folded);
    const FoldedText text = foldText(stored.toStdString());
    QCOMPARE(QByteArray::fromStdString(text.folded), folded);
    // Every folded byte leads back into the shown text, in order, ending at its end.
    QCOMPARE(text.origin.size(), text.folded.size() + 1);
    // Equal neighbours pass, so both letters of a pair such as ss may lead back to the same place.
    QVERIFY(std::is_sorted(text.origin.begin(), text.origin.end()));
    QCOMPARE(text.origin.back(), static_cast<std::uint32_t>(text.display.size()));
}

void tst_TextFold::wordStarts_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QStringList>("words");  // the folded suffixes at each word start

    QTest::newRow("a capital after a small letter")
        << QByteArray("CustomerID") << QStringList{u"customerid"_qs, u"id"_qs};
    QTest::newRow("the last capital of a run before small letters")
        << QByteArray("XMLFile") << QStringList{u"xmlfile"_qs, u"file"_qs};
    // Starts are expected at 0, 5 and 6: the digit opens a word and the capital after it opens the
    // next.
    QTest::newRow("digits begin and end words")
        << QByteArray("Phone2Home") << QStringList{u"phone2home"_qs, u"2home"_qs, u"home"_qs};
    // The starts are 0, 6 and 11; the closing full stop has no word after it and adds none.
    QTest::newRow("after blanks and punctuation")
        << QByteArray("order_line no.") << QStringList{u"order_line no."_qs, u"line no."_qs, u"no."_qs};
    QTest::newRow("an accented capital starts a word")
        << QByteArray("Geb\xe4ude\xc4nderung") << QStringList{u"gebaudeanderung"_qs, u"anderung"_qs};
    QTest::newRow("one word") << QByteArray("number") << QStringList{u"number"_qs};
}

void tst_TextFold::wordStarts()
{
    QFETCH(QByteArray, name);
    QFETCH(QStringList, words);
    const FoldedText text = foldText(name.toStdString());
    QStringList suffixes;
    // Each start is a byte offset into the folded text, not the stored name: CustomerID gives 0
    // and 8, hence customerid and id. Comparing whole lists also catches a missing, extra or
    // misordered start.
    for (const std::uint32_t start : text.wordStarts)
        suffixes << QString::fromStdString(text.folded.substr(start));
    QCOMPARE(suffixes, words);
}

QTEST_GUILESS_MAIN(tst_TextFold)
#include "tst_text_fold.moc"
