// The column rules of the classic layout, line by line, against a sink that keeps the records in
// memory. Each row is a few lines of a TXD file and the records they must give, in the order the
// reader hands them over: "Table SYSID: FIELD=value ..." with zero numbers and blank texts left
// out and texts shown in brackets without their trailing blanks.
#include "import/classic_reader.h"
#include "store/table_def.h"
#include "support/memory_sink.h"
#include "support/test_support.h"
#include "support/txd_text.h"

#include <QtTest>

#include <string>
#include <vector>

using namespace schemix;
using namespace schemix::import;

namespace {

using test::at;
using test::field;
using test::MemorySink;

// Opens a record block in the rows below. Once a block is open, the lines after it are read as
// pairs: a field line, then its attribute line.
const std::string kRecord = "Record                   RECORD";
// The six leading blanks count: the row with a short END has five and expects that line to be
// passed over. A relation is handed over at its third END.
const std::string kEnd = "      END";

// No line break follows the last line, so a list that ends in "" gives one blank last line. Rows
// use that to supply the attribute line a last field or key still waits for.
QString lines(std::initializer_list<std::string> list)
{
    QStringList result;
    for (const std::string &line : list)
        result << QString::fromStdString(line);
    return result.join(QLatin1Char('\n'));
}

// The attribute line must be there even when a row looks only at the field, because the field is
// handed over when the line after it is read. There is no file line, so FILEID is zero and does
// not show in the expected text.
QString fileWithOneField(const std::string &attributeLine)
{
    return lines({kRecord, field("F", "LONG"), attributeLine});
}

}  // namespace

// Data-driven: readsLines() runs once for each row of readsLines_data(), each time with a new sink
// and reader, so record numbers start again at 1 and no row depends on another.
class tst_ClassicReader : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void readsLines_data();
    void readsLines();
};

// Columns in the row names count from 1. Expected texts hold one record per line, and KeyFields
// stand before their Keys record because components are handed over while the key line is read,
// the key itself only at the next line.
void tst_ClassicReader::readsLines_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // File lines.
    QTest::newRow("file line with driver, full name, prefix and every flag")
        << lines({"Customer FILE,DRIVER('DRVX'),NAME('cust.dat'),PRE(CUS),CREATE,RECLAIM,THREAD,BINDABLE,OEM"})
        << "Files 1: NAME=[Customer] PRE=[CUS] DRIVER=[DRVX] CREATE=[C] RECLAIM=[R] THREADED=[T] "
           "BINDABLE=[B] OEM=[O] FULLPATH=['cust.dat']";
    // The parenthesis straight after 'a' is passed over and the value runs up to the one that
    // closes PRE. The prefix is found on its own and still comes out as CFG.
    QTest::newRow("short full name runs on to a later parenthesis")
        << lines({"Cfg FILE,DRIVER('DRVX'),NAME('a'),PRE(CFG)"})
        << "Files 1: NAME=[Cfg] PRE=[CFG] DRIVER=[DRVX] FULLPATH=['a'),PRE(CFG]";
    QTest::newRow("prefix before column 10 is not seen; no name leaves the full name blank")
        << lines({",PRE(X) FILE,DRIVER('X')"}) << "Files 1: NAME=[,PRE(X)] DRIVER=[X]";
    // Between the outer quotes stands FLAT','/Q=1; its first ten characters are FLAT','/Q= and the
    // 1 is dropped.
    QTest::newRow("prefix cut to three, driver options cut to ten")
        << lines({"Lng FILE,DRIVER('FLAT','/Q=1'),PRE(ABCDE)"})
        << "Files 1: NAME=[Lng] PRE=[ABC] DRIVER=[FLAT','/Q=]";
    QTest::newRow("flag texts are found inside the full name")
        << lines({"Arc FILE,DRIVER('X'),NAME('x,OEM,THREAD')"})
        << "Files 1: NAME=[Arc] DRIVER=[X] THREADED=[T] OEM=[O] FULLPATH=['x,OEM,THREAD']";
    QTest::newRow("driver text beginning before column 3 is no file line")
        << lines({"FILE,DRIVER('X')", " FILE,DRIVER('X')"}) << "";
    // The line still counts as a file line and gives its record; only the driver stays blank.
    QTest::newRow("driver without closing parenthesis is empty")
        << lines({"Odd FILE,DRIVER('X'"}) << "Files 1: NAME=[Odd]";

    // Record blocks and fields.
    QTest::newRow("fields of the second file continue the field numbering")
        << lines({"A FILE,DRIVER('X')", kRecord, field("A:One", "LONG"), "", "", "B FILE,DRIVER('X')",
                  kRecord, field("B:One", "BYTE"), "", field("B:Two", "REAL"), "", ""})
        << "Files 1: NAME=[A] DRIVER=[X]\n"
           "Fields 1: FILEID=1 FIELDNAME=[A:One] TYPE=[LONG]\n"
           "Files 2: NAME=[B] DRIVER=[X]\n"
           "Fields 2: FILEID=2 FIELDNAME=[B:One] TYPE=[BYTE]\n"
           "Fields 3: FILEID=2 FIELDNAME=[B:Two] TYPE=[REAL]";
    QTest::newRow("picture, message and help from column 20")
        << fileWithOneField(at({{24, ",PICTURE(@n7),MESSAGE('Customer no'),HELP('CUSNO')"}}))
        << "Fields 1: FIELDNAME=[F] TYPE=[LONG] SCREENPICTURE=[@n7] MESSAGE=[Customer no] HELP=[CUSNO]";
    // Column 19 is the last one not seen; the rows below start their texts in column 20 and are
    // read.
    QTest::newRow("attribute texts beginning before column 20 are not seen")
        << fileWithOneField(at({{5, ",PICTURE(@n7)"}, {19, ",HELP('H')"}}))
        << "Fields 1: FIELDNAME=[F] TYPE=[LONG]";
    // The value ends with the p after the parenthesis, so the X behind it is dropped.
    QTest::newRow("pattern picture keeps its )p")
        << fileWithOneField(at({{20, ",PICTURE(@P(##)pX)"}}))
        << "Fields 1: FIELDNAME=[F] TYPE=[LONG] SCREENPICTURE=[@P(##)p]";
    QTest::newRow("key-in picture keeps its )k")
        << fileWithOneField(at({{20, ",PICTURE(@K(##)k)"}}))
        << "Fields 1: FIELDNAME=[F] TYPE=[LONG] SCREENPICTURE=[@K(##)k]";
    // Here # follows the first parenthesis, not p, so the value stops before that parenthesis and
    // the later P) plays no part.
    QTest::newRow("picture ends before any other parenthesis")
        << fileWithOneField(at({{20, ",PICTURE(@P(##)#P)"}}))
        << "Fields 1: FIELDNAME=[F] TYPE=[LONG] SCREENPICTURE=[@P(##]";
    // The cut normally removes the closing quote in front of the parenthesis. Here the first
    // parenthesis follows "net", so the t is lost in place of the quote.
    QTest::newRow("message holding a parenthesis is cut two columns before it")
        << fileWithOneField(at({{20, ",MESSAGE('Total (net)')"}}))
        << "Fields 1: FIELDNAME=[F] TYPE=[LONG] MESSAGE=[Total (ne]";
    QTest::newRow("values without closing parenthesis are empty")
        << fileWithOneField(at({{20, ",PICTURE(@s9,MESSAGE('m',HELP('h'"}}))
        << "Fields 1: FIELDNAME=[F] TYPE=[LONG]";
    // The label fills columns 1 to 27 and the type starts in column 28: 123 falls in columns 28 to
    // 30, column 31 is blank and LONG follows.
    QTest::newRow("label past column 27 runs into the type")
        << lines({kRecord, at({{1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"}, {32, "LONG"}}), ""})
        << "Fields 1: FIELDNAME=[ABCDEFGHIJKLMNOPQRSTUVWXYZ0] TYPE=[123 LONG]";
    // The type takes the 20 columns 28 to 47: the blank in column 28, then 19 characters up to the
    // 1 of DIM(100.
    QTest::newRow("type from column 29 keeps a leading blank and 19 characters")
        << lines({kRecord, at({{1, "F"}, {29, "DECIMAL(11,2),DIM(100)"}}), ""})
        << "Fields 1: FIELDNAME=[F] TYPE=[ DECIMAL(11,2),DIM(1]";
    // The blank after A is its attribute line. B takes "x" as its own, so the next blank stands
    // where a field line could and closes the block; C is then outside it.
    QTest::newRow("blank attribute line keeps the block open; the next blank closes it")
        << lines({kRecord, field("A", "LONG"), "", field("B", "LONG"), "x", "", field("C", "LONG"), ""})
        << "Fields 1: FIELDNAME=[A] TYPE=[LONG]\nFields 2: FIELDNAME=[B] TYPE=[LONG]";
    // A line that is passed over takes no attribute line with it: F directly follows G and is
    // still read as a field.
    QTest::newRow("indented lines and lines blank in columns 31 to 50 are passed over")
        << lines({kRecord, at({{21, "END"}}), field("G", "GRP"), field("F", "LONG"), ""})
        << "Fields 1: FIELDNAME=[F] TYPE=[LONG]";
    QTest::newRow("fields before any file get file 0; a field on the last line is lost")
        << lines({kRecord, field("A", "LONG"), "", field("B", "LONG")})
        << "Fields 1: FIELDNAME=[A] TYPE=[LONG]";
    // The relation line is read as a field with the Customer line as its attributes, then Invoice
    // as a field with the first END as its attributes. No relation is begun.
    QTest::newRow("relations header inside a record block is passed over")
        << lines({kRecord, field("F", "LONG"), "", "[RELATIONS]",
                  "    RELATION,ONE:MANY,UPDATE(CASCADE),DELETE(RESTRICT)", "Customer FILE(CUS:Key)",
                  "Invoice RELATED_FILE(INV:CustKey)", kEnd, kEnd, kEnd})
        << "Fields 1: FIELDNAME=[F] TYPE=[LONG]\n"
           "Fields 2: FIELDNAME=[    RELATION,ONE:MANY,UPDAT] TYPE=[E(CASCADE),DELETE(RE]\n"
           "Fields 3: FIELDNAME=[Invoice RELATED_FILE(INV:Cu] TYPE=[stKey)]";

    // Keys.
    QTest::newRow("key without flags is unique and case-sensitive; components in order")
        << lines({"C FILE,DRIVER('X')", "ByName KEY(CUS:Last,CUS:First,CUS:Middle)", "",
                  "ByCity KEY(CUS:City),DUP,NOCASE", ""})
        << "Files 1: NAME=[C] DRIVER=[X]\n"
           "KeyFields 1: KEYID=1 ORDER=1 FIELDNAME=[CUS:Last]\n"
           "KeyFields 2: KEYID=1 ORDER=2 FIELDNAME=[CUS:First]\n"
           "KeyFields 3: KEYID=1 ORDER=3 FIELDNAME=[CUS:Middle]\n"
           "Keys 1: FILEID=1 KEYNAME=[ByName] TYPE=[KEY] UNIQUE=[U] CASESENSITIVE=[C]\n"
           "KeyFields 4: KEYID=2 ORDER=1 FIELDNAME=[CUS:City]\n"
           "Keys 2: FILEID=1 KEYNAME=[ByCity] TYPE=[KEY]";
    // OPT gives EXCLUDENULLS. AUTO comes from the line after the key, which is why the key record
    // has to wait for that line.
    QTest::newRow("optional primary index, auto from column 5")
        << lines({"KeyId INDEX(CUS:Id),OPT,PRIMARY", at({{5, ",AUTO"}})})
        << "KeyFields 1: KEYID=1 ORDER=1 FIELDNAME=[CUS:Id]\n"
           "Keys 1: KEYNAME=[KeyId] TYPE=[INDEX] AUTONUMBER=[A] UNIQUE=[U] CASESENSITIVE=[C] "
           "EXCLUDENULLS=[E] PRIMARY=[P]";
    // ,NOCASE starts in column 2, so the key stays case-sensitive, while ,DUP further on is seen
    // and takes UNIQUE away.
    QTest::newRow("flags before column 10 and auto before column 5 are not seen")
        << lines({"A,NOCASE KEY(A),DUP", at({{4, ",AUTO"}})})
        << "KeyFields 1: KEYID=1 ORDER=1 FIELDNAME=[A]\n"
           "Keys 1: KEYNAME=[A,NOCASE] TYPE=[KEY] CASESENSITIVE=[C]";
    QTest::newRow("empty component list gives no components")
        << lines({"Empty KEY(),DUP", ""}) << "Keys 1: KEYNAME=[Empty] TYPE=[KEY] CASESENSITIVE=[C]";
    // One blank after a comma stays as part of the name, as in " B". Two blanks give two empty
    // components, orders 3 and 4, so C becomes the fifth.
    QTest::newRow("blanks after commas: leading blanks, then empty components before the last")
        << lines({"K KEY(A, B,  C)", ""})
        << "KeyFields 1: KEYID=1 ORDER=1 FIELDNAME=[A]\n"
           "KeyFields 2: KEYID=1 ORDER=2 FIELDNAME=[ B]\n"
           "KeyFields 3: KEYID=1 ORDER=3\n"
           "KeyFields 4: KEYID=1 ORDER=4\n"
           "KeyFields 5: KEYID=1 ORDER=5 FIELDNAME=[C]\n"
           "Keys 1: KEYNAME=[K] TYPE=[KEY] UNIQUE=[U] CASESENSITIVE=[C]";
    QTest::newRow("three blanks after a comma end the components")
        << lines({"K KEY(A,   B,C)", ""})
        << "KeyFields 1: KEYID=1 ORDER=1 FIELDNAME=[A]\n"
           "Keys 1: KEYNAME=[K] TYPE=[KEY] UNIQUE=[U] CASESENSITIVE=[C]";
    // 95 letters, the comma and BCDE make 100 characters, so FGH is lost. The first component is
    // then cut to the 40 characters its field holds.
    QTest::newRow("component list cut at its 100th character")
        << lines({"K KEY(" + std::string(95, 'A') + ",BCDEFGH)", ""})
        << QString::fromStdString("KeyFields 1: KEYID=1 ORDER=1 FIELDNAME=[" + std::string(40, 'A')
                                  + "]\n"
                                    "KeyFields 2: KEYID=1 ORDER=2 FIELDNAME=[BCDE]\n"
                                    "Keys 1: KEYNAME=[K] TYPE=[KEY] UNIQUE=[U] CASESENSITIVE=[C]");
    QTest::newRow("100 characters without comma or blank are one component")
        << lines({"K KEY(" + std::string(105, 'Z') + ")", ""})
        << QString::fromStdString("KeyFields 1: KEYID=1 ORDER=1 FIELDNAME=[" + std::string(40, 'Z')
                                  + "]\n"
                                    "Keys 1: KEYNAME=[K] TYPE=[KEY] UNIQUE=[U] CASESENSITIVE=[C]");
    // Without a component list the index is handed over at once, so the ,AUTO line sets nothing.
    // It has still used key number 1, and Ix gets KEYID=2.
    QTest::newRow("dynamic index takes no attribute line and uses a key number")
        << lines({"Dyn INDEX", at({{5, ",AUTO"}}), "Ix INDEX(ORD:Date),NOCASE", ""})
        << "Keys 1: KEYNAME=[Dyn] TYPE=[DYNAMIC INDEX]\n"
           "KeyFields 1: KEYID=2 ORDER=1 FIELDNAME=[ORD:Date]\n"
           "Keys 2: KEYNAME=[Ix] TYPE=[INDEX] UNIQUE=[U]";
    // The key swallows the line that would have opened the block, so F is outside any block and
    // gives no record.
    QTest::newRow("record line after a key line is its attribute line")
        << lines({"K KEY(A)", kRecord, field("F", "LONG"), ""})
        << "KeyFields 1: KEYID=1 ORDER=1 FIELDNAME=[A]\n"
           "Keys 1: KEYNAME=[K] TYPE=[KEY] UNIQUE=[U] CASESENSITIVE=[C]";
    // The components have gone to the sink by the time the input ends; the key was waiting for its
    // attribute line and is never handed over.
    QTest::newRow("key on the last line leaves its components without the key")
        << lines({"K KEY(A,B)"})
        << "KeyFields 1: KEYID=1 ORDER=1 FIELDNAME=[A]\nKeyFields 2: KEYID=1 ORDER=2 FIELDNAME=[B]";

    // Relations.
    QTest::newRow("relation with rules, parent and indented child")
        << lines({"[RELATIONS]", "    RELATION,ONE:MANY,UPDATE(CASCADE),DELETE(RESTRICT)",
                  "Customer FILE(CUS:KeyNumber)", "  Orders RELATED_FILE(ORD:KeyCustomer)", kEnd, kEnd, kEnd})
        << "Relations 1: PARENTFILE=[Customer] CHILDFILE=[  Orders] PARENTKEY=[CUS:KeyNumber] "
           "CHILDKEY=[ORD:KeyCustomer] UPDATE=[C] DELETE=[R]";
    // The five-blank END is passed over, so the first relation needs all three that follow. The
    // second gets only two and is not handed over.
    QTest::newRow("short END is not counted; unclosed relation is lost")
        << lines({"[RELATIONS]", "    RELATION,MANY:ONE,UPDATE(RESTRICT)", "  Item RELATED_FILE(ITM:KeyOrder)",
                  "     END", kEnd, kEnd, kEnd, "    RELATION,UPDATE(CASCADE)", kEnd, kEnd})
        << "Relations 1: CHILDFILE=[  Item] CHILDKEY=[ITM:KeyOrder] UPDATE=[R]";
    QTest::newRow("an empty rule stores no letter")
        << lines({"[RELATIONS]", "    RELATION,ONE:MANY,UPDATE(),DELETE(CASCADE)", kEnd, kEnd, kEnd})
        << "Relations 1: DELETE=[C]";
    // The count starts again after the third END. The fourth counts for the second relation, which
    // needs only two more and no RELATION line of its own.
    QTest::newRow("a fourth END is the first of the next relation")
        << lines({"[RELATIONS]", "    RELATION,DELETE(CASCADE)", kEnd, kEnd, kEnd, kEnd, "Ord FILE(ORD:Key)",
                  kEnd, kEnd})
        << "Relations 1: DELETE=[C]\nRelations 2: PARENTFILE=[Ord] PARENTKEY=[ORD:Key]";
    QTest::newRow("file, key and record lines after the header are not recognised")
        << lines({"[RELATIONS]", "X FILE,DRIVER('D')", "K KEY(A)", "", kRecord, field("F", "LONG"), ""}) << "";
}

// Feeds the row's lines to the reader one at a time and compares all records as one text, so a
// missing, extra or reordered record fails the row as a wrong value does.
void tst_ClassicReader::readsLines()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);

    MemorySink sink;
    ClassicReader reader(sink);
    // split() keeps empty parts, which matters because blank lines close blocks and serve as
    // attribute lines.
    for (const QString &line : input.split(QLatin1Char('\n'))) {
        // A new record for each line, so nothing of a longer line can remain behind a shorter one.
        FixedText<300> record;
        record.assign(line.toStdString());
        reader.handleLine(record.view());
    }
    // Marks the end of input. A field, key or relation still incomplete here is not handed over,
    // as the rows that end early expect.
    reader.finish();

    QStringList actual;
    for (const std::string &record : sink.records)
        actual << QString::fromStdString(record);
    // With no records the joined text is empty and matches the rows that expect "".
    QCOMPARE(actual.join(QLatin1Char('\n')), expected);
}

// No application object is created; the test works on texts in memory and needs no event loop.
QTEST_APPLESS_MAIN(tst_ClassicReader)
#include "tst_classic_reader.moc"
