// The column format parser on every format string the browse windows declare, on the faults a
// mistyped string can hold, and on the cell texts the pictures make.
#include "browse/core/column_format.h"
#include "support/test_support.h"

#include <QtTest>

#include <string>

using namespace schemix::browse;

namespace {

// The '?' after the switch is reached only by a value outside the three enumerators. No expected
// text has '?' directly after a width or heading, so such a value fails the comparison. Without a
// default case, compilers that check enum switches can report an enumerator added later.
char letter(ColumnAlignment alignment)
{
    switch (alignment) {
    case ColumnAlignment::Left: return 'L';
    case ColumnAlignment::Centre: return 'C';
    case ColumnAlignment::Right: return 'R';
    }
    return '?';
}

// One column written back compactly: width, data alignment, rule, resizable, 'heading' with its
// alignment and S(n), picture, tip. "66L|M'File Name'C S40 s30 ?"
QByteArray describe(const ColumnFormat &column)
{
    // The letter is a char added to a std::string, so it is appended as a character: width 66 with
    // left alignment gives "66L".
    std::string text = std::to_string(column.width) + letter(column.dataAlignment);
    if (column.rightRule)
        text += '|';
    if (column.resizable)
        text += 'M';
    // The flag is tested, not the text, so a column with an empty heading prints '' with its
    // alignment and stays distinct from a column with no heading at all.
    if (column.hasHeading) {
        text += '\'' + column.heading + '\'' + letter(column.headingAlignment);
        // The value is optional and is read only once known to be present; S(40) becomes " S40",
        // and a heading without S(n) adds nothing.
        if (column.headingSpace)
            text += " S" + std::to_string(*column.headingSpace);
    }
    // The character count is printed only for a picture that shows something, so @s30@ gives "
    // s30" and @p p@ gives " nothing".
    text += column.picture.showsNothing() ? std::string(" nothing")
                                          : " s" + std::to_string(column.picture.characters);
    if (column.tipWhenClipped)
        text += " ?";
    return QByteArray::fromStdString(text);
}

// One text per column in the parser's order lets a single comparison catch a missing, extra or
// misplaced column as well as a wrong property.
QByteArrayList describe(const std::vector<ColumnFormat> &columns)
{
    QByteArrayList list;
    for (const ColumnFormat &column : columns)
        list << describe(column);
    return list;
}

}  // namespace

class tst_ColumnFormat : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each data row, not once per function, so the helper runs anew
    // for every format tested.
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    // Qt Test pairs a slot with the slot of the same name plus _data, and runs it once per row.
    // Renaming one without the other breaks the pairing.
    void browseFormats_data();
    void browseFormats();
    void faults_data();
    void faults();
    void cellTexts_data();
    void cellTexts();
};

void tst_ColumnFormat::browseFormats_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArrayList>("columns");
    QTest::addColumn<int>("width");

    // "22C|M~Create~@s1@" has no letter after the heading, and C comes from the data alignment;
    // the L columns state their C explicitly. The total adds the column widths only,
    // 66+15+22+22+22+15+27+17+256 = 462, so the 40 of S(40) does not count.
    QTest::newRow("files: headings without a letter take the data's centring")
        << QByteArray(
               "66L|M~File Name~CS(40)@s30@?15L|M~Pre~C@s3@22L|M~Driver~C@s10@22C|M~Create~@s1@22C|M~Thread~@s1@15C|M~Bind~@s1@27C|M~Reclaim~@s1@17C|M~OEM~@s1@256L|~Full Path~C@s64@")
        << QByteArrayList{"66L|M'File Name'C S40 s30 ?", "15L|M'Pre'C s3",    "22L|M'Driver'C s10",
                          "22C|M'Create'C s1",           "22C|M'Thread'C s1", "15C|M'Bind'C s1",
                          "27C|M'Reclaim'C s1",          "17C|M'OEM'C s1",    "256L|'Full Path'C s64"}
        << 462;
    QTest::newRow("fields: S(n) on two headings")
        << QByteArray(
               "14L|M~Pre~C@s3@73L|M~Field Name~CS(32)@s40@36L|M~Type~C@s20@35L|M~Screen~C@s20@82L|M~Message~CS(20)@s40@160L|~Help~C@s40@")
        << QByteArrayList{"14L|M'Pre'C s3",     "73L|M'Field Name'C S32 s40", "36L|M'Type'C s20",
                          "35L|M'Screen'C s20", "82L|M'Message'C S20 s40",    "160L|'Help'C s40"}
        << 400;
    // The ? stands directly before the next width, "@s40@?61L". It must be taken by the column it
    // follows, so Parent File has the tip and Child File does not.
    QTest::newRow("relationships: ? between two columns") << QByteArray(
        "62L|M~Parent File~CS(20)@s40@?61L|M~Child File~CS(20)@s40@14C|M~Upd~@s1@14C|M~Del~@s1@80L|M~Parent Key~CS(20)@s20@160L|~Child Key~C@s40@")
                                                          << QByteArrayList{"62L|M'Parent File'C S20 s40 ?",
                                                                            "61L|M'Child File'C S20 s40",
                                                                            "14C|M'Upd'C s1",
                                                                            "14C|M'Del'C s1",
                                                                            "80L|M'Parent Key'C S20 s20",
                                                                            "160L|'Child Key'C s40"}
                                                          << 391;
    // The id column shows nothing but still takes its unit of width: 1+14+120 = 135.
    QTest::newRow("file lists: a one-unit id column without heading or rule comes first")
        << QByteArray("1L@p p@14L|M~Pre~C@s3@120L~File Name~C@s30@")
        << QByteArrayList{"1L nothing", "14L|M'Pre'C s3", "120L'File Name'C s30"} << 135;
    QTest::newRow("fields of a file") << QByteArray(
        "69L|M~Field Name~CS(20)@s40@40L|M~Type~C@s20@59L|M~Screen~C@s20@64L|M~Message~CS(20)@s40@160L|~Help~CS(20)@s40@")
                                      << QByteArrayList{"69L|M'Field Name'C S20 s40", "40L|M'Type'C s20",
                                                        "59L|M'Screen'C s20", "64L|M'Message'C S20 s40",
                                                        "160L|'Help'C S20 s40"}
                                      << 392;
    // Here a column without a heading follows one without a rule, so "@s1@1C" has only the closing
    // @ to separate Primary from the id column.
    QTest::newRow("keys: the id column comes last")
        << QByteArray(
               "14L|M~Pre~C@s3@80L|M~Key Name~CS(32)@s40@?43L|M~Type~C@s13@17C|M~Auto~@s1@26C|M~Unique~@s1@18C|M~Case~@s1@17C|M~Nulls~@s1@26C~Primary~@s1@1C@p p@")
        << QByteArrayList{"14L|M'Pre'C s3",   "80L|M'Key Name'C S32 s40 ?", "43L|M'Type'C s13",
                          "17C|M'Auto'C s1",  "26C|M'Unique'C s1",          "18C|M'Case'C s1",
                          "17C|M'Nulls'C s1", "26C'Primary'C s1",           "1C nothing"}
        << 242;
    QTest::newRow("keys of a file") << QByteArray(
        "113L|M~Key Name~CS(32)@s40@?52L|M~Type~C@s13@17C|M~Auto~@s1@25C|M~Unique~@s1@17C|M~Case~@s1@16C|M~Nulls~@s1@27C~Primary~@s1@1C@p p@")
                                    << QByteArrayList{"113L|M'Key Name'C S32 s40 ?",
                                                      "52L|M'Type'C s13",
                                                      "17C|M'Auto'C s1",
                                                      "25C|M'Unique'C s1",
                                                      "17C|M'Case'C s1",
                                                      "16C|M'Nulls'C s1",
                                                      "27C'Primary'C s1",
                                                      "1C nothing"}
                                    << 268;
    // The ? is also accepted when the string ends right after it.
    QTest::newRow("key fields: one column ending in ?")
        << QByteArray("160L~Key Field Name~C@s40@?") << QByteArrayList{"160L'Key Field Name'C s40 ?"} << 160;
    QTest::newRow("key fields of a key")
        << QByteArray("160L~Key Field Names~C@s40@") << QByteArrayList{"160L'Key Field Names'C s40"} << 160;
    // Two adjacent ~ make a heading that exists but is empty, and it takes R from the data:
    // 30R''R.
    QTest::newRow("right alignment and an empty heading")
        << QByteArray("30R~~@s5@") << QByteArrayList{"30R''R s5"} << 30;
}

void tst_ColumnFormat::browseFormats()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArrayList, columns);
    QFETCH(int, width);

    const ColumnFormatResult result = parseColumnFormat(format.toStdString());
    // A failed check prints the parser's own message and leaves the function, so the columns are
    // compared only after a successful parse.
    QVERIFY2(result.ok(), result.error.c_str());
    QCOMPARE(describe(result.columns), columns);
    QCOMPARE(totalWidth(result.columns), width);
}

void tst_ColumnFormat::faults_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("error");

    // This is the one message in the table without an offset.
    QTest::newRow("empty") << QByteArray() << QByteArray("the format string is empty");
    QTest::newRow("no width") << QByteArray("L~Name~@s3@")
                              << QByteArray("a column must start with its width (at offset 0)");
    // The zero is read as a number before it is refused, so the offset is 1, just after the digit,
    // whereas a missing width is reported at 0.
    QTest::newRow("zero width") << QByteArray("0L@s3@")
                                << QByteArray("a column must start with its width (at offset 1)");
    QTest::newRow("unknown alignment")
        << QByteArray("12X@s3@") << QByteArray("the width must be followed by L, C or R (at offset 2)");
    // The offset points just after the opening ~, where the heading text begins, not at the end of
    // the string where the search gave up.
    QTest::newRow("heading not closed")
        << QByteArray("12L~Name@s3@") << QByteArray("the heading has no closing ~ (at offset 4)");
    QTest::newRow("S without (n)") << QByteArray("12L~Name~CS20@s3@")
                                   << QByteArray("S must be followed by (n) (at offset 11)");
    QTest::newRow("S( without a number")
        << QByteArray("12L~Name~CS()@s3@") << QByteArray("S( must be followed by a number (at offset 12)");
    QTest::newRow("S(n without )") << QByteArray("12L~Name~CS(20@s3@")
                                   << QByteArray("S(n must be closed by ) (at offset 14)");
    // A heading may be left out but a picture may not. Offset 10 is the length of the string, the
    // place where the @ was expected.
    QTest::newRow("no picture") << QByteArray("12L~Name~C")
                                << QByteArray("a column needs a picture between two @ (at offset 10)");
    QTest::newRow("unknown picture") << QByteArray("12L@n3@")
                                     << QByteArray("the picture must be @sN@ or @p p@ (at offset 4)");
    QTest::newRow("string picture without length")
        << QByteArray("12L@s@") << QByteArray("@s must be followed by the number of characters (at offset 5)");
    QTest::newRow("picture not closed")
        << QByteArray("12L@s3") << QByteArray("the picture has no closing @ (at offset 6)");
    QTest::newRow("pattern not closed")
        << QByteArray("1L@p ") << QByteArray("a pattern picture must end with p@ (at offset 4)");
    // Other patterns are refused rather than shown as blank; the offset is that of the first
    // character after @p.
    QTest::newRow("pattern that would show something")
        << QByteArray("1L@p##p@") << QByteArray("only a pattern of blanks (@p p@) is supported (at offset 4)");
    QTest::newRow("text after the last column")
        << QByteArray("12L@s3@x") << QByteArray("a column must start with its width (at offset 7)");
    // The first ? at offset 7 belongs to the column; the second, at offset 8, is then read as the
    // start of a new one.
    QTest::newRow("a second ? is no column")
        << QByteArray("12L@s3@??") << QByteArray("a column must start with its width (at offset 8)");
}

void tst_ColumnFormat::faults()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, error);

    const ColumnFormatResult result = parseColumnFormat(format.toStdString());
    QVERIFY(!result.ok());
    // A fault must discard the columns already read. In "12L@s3@x" the first column is complete,
    // yet the result has to be empty.
    QVERIFY(result.columns.empty());
    QCOMPARE(QByteArray::fromStdString(result.error), error);
}

void tst_ColumnFormat::cellTexts_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("shown");

    // The cut falls inside a word: 4 for "ORD:", 8 for "Customer", 5 for "Order" and 3 of "Date"
    // make 20.
    QTest::newRow("a key name of 40 cut to the picture's 20")
        << QByteArray("80L@s20@") << QByteArray("ORD:CustomerOrderDateAndNumberKeyWithX40")
        << QByteArray("ORD:CustomerOrderDat");
    QTest::newRow("a shorter text is left alone")
        << QByteArray("80L@s20@") << QByteArray("ORD:NoKey") << QByteArray("ORD:NoKey");
    // The four characters kept take six bytes, since both accented letters are two bytes long in
    // UTF-8. A cut at four bytes would end after the j.
    QTest::newRow("characters are counted, not bytes")
        << QByteArray("20L@s4@") << QByteArray("D\xc3\xa9j\xc3\xa0 vu") << QByteArray("D\xc3\xa9j\xc3\xa0");
    QTest::newRow("a pattern of one blank shows nothing")
        << QByteArray("1L@p p@") << QByteArray("32767") << QByteArray();
}

void tst_ColumnFormat::cellTexts()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, shown);

    const ColumnFormatResult result = parseColumnFormat(format.toStdString());
    QVERIFY2(result.ok(), result.error.c_str());
    // Calling front() needs at least one column, so the check above must come first. Each format
    // in this table declares exactly one.
    QCOMPARE(QByteArray::fromStdString(result.columns.front().cellText(text.toStdString())), shown);
}

// This main creates no application object, so tests added here cannot rely on one.
QTEST_APPLESS_MAIN(tst_ColumnFormat)
#include "tst_column_format.moc"
