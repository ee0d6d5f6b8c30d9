// The declaration reader of the later TXD layouts. Each construct is a few lines against a sink
// that keeps the records in memory ("Table SYSID: FIELD=[value] ...", zero numbers and blank texts
// left out, texts as their bytes without trailing blanks), in the order the reader hands them
// over. Whole dictionaries are imported through the import process and compared, as exported, with
// the golden files in tests/data/import/later/.
#include "import/declaration_reader.h"
#include "import/exporter.h"
#include "import/import_to_end.h"
#include "store/table_def.h"
#include "support/import_run.h"
#include "support/memory_sink.h"
#include "support/test_support.h"

#include <QDir>
#include <QtTest>

#include <array>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace schemix;
using namespace schemix::import;

namespace {

// Also notes each record's serial number by table, and the file and AUTO flag of fields and keys.
class MemorySink : public test::MemorySink {
public:
    // The DictTable value is used directly as the index and is not range-checked, so the array
    // size has to cover the highest enumerator.
    std::array<std::vector<std::int64_t>, 5> sysids;  // by table, in the order handed over
    // These run parallel to sysids: entry i here belongs to the same record as entry i of the
    // Fields or Keys list, because kept appends to both in one call.
    std::vector<std::int64_t> fieldFiles, keyFiles;   // FILEID of each field and key
    std::vector<std::string> keyAuto;                 // KEY:AUTONUMBER of each key

private:
    // Copies what the tests need out of the raw record while the call lasts; the record pointer
    // itself is not stored. Columns are picked by position, so a change in column order of the
    // Fields or Keys table definition has to be followed here.
    void kept(DictTable which, const TableDef &table, const void *record) override
    {
        // Column 0 has to be the serial number in all five tables, since this line runs for each
        // record whatever its table.
        sysids[static_cast<int>(which)].push_back(intValue(table.columns[0], record));
        if (which == DictTable::Fields)
            fieldFiles.push_back(intValue(table.columns[1], record));
        if (which == DictTable::Keys) {
            keyFiles.push_back(intValue(table.columns[1], record));
            // An unset flag has to arrive as an empty string, because
            // readsHundredFilesWithoutBlankLines compares it with "". Column 4 follows SYSID,
            // FILEID, KEYNAME and TYPE.
            keyAuto.emplace_back(clipped(textValue(table.columns[4], record)));
        }
    }
};

// Feeds the text line by line as the import does: each line whole.
void readText(DeclarationReader &reader, const QByteArray &text)
{
    // The pieces own their bytes and live until finish has returned. A text that ends in a newline
    // yields one more, empty, line, and a carriage return stays at the end of its line.
    const QList<QByteArray> lines = text.split('\n');
    // The view is built with an explicit size, so a zero byte inside a line reaches the reader
    // instead of ending the line there.
    for (const QByteArray &line : lines)
        reader.handleLine(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    // Has to come after the last line: a declaration may still be waiting for a continuation or a
    // "!!>" list, and only this call tells the reader that none will follow.
    reader.finish();
}

// Puts a newline between records but none after the last. No records give an empty text, which
// compares equal to the null QByteArray() expected by the row on file lines after the relations
// header.
QByteArray joined(const std::vector<std::string> &records)
{
    std::string text;
    for (const std::string &record : records)
        text += (text.empty() ? "" : "\n") + record;
    return QByteArray::fromStdString(text);
}

// Takes C strings, so a zero byte would end a line early; input that needs one has to be built
// with an explicit size. The last line gets no newline.
QByteArray lines(std::initializer_list<const char *> list)
{
    QByteArrayList result;
    // Copies the bytes, so pointers taken with constData() from local arrays need to stay valid
    // only until this function returns.
    for (const char *line : list)
        result << QByteArray(line);
    return result.join('\n');
}

// The lines as the record of a file "Orders", closed by its two END lines.
QByteArray inRecord(std::initializer_list<const char *> list)
{
    // The first END closes the record and the second the file. Groups opened in the list therefore
    // have to bring their own END lines, or these two would close the wrong blocks.
    return "Orders FILE,DRIVER('X'),PRE(ORD)\nRecord                   RECORD\n" + lines(list)
           + "\n                         END\n                       END";
}

// What the FILE line of inRecord produces, always as the first record with number 1, since each
// row has a fresh reader. It ends in a newline, so it suits only rows that expect further records.
const QByteArray kOrders = "Files 1: NAME=[Orders] PRE=[ORD] DRIVER=[X]\n";

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot named like another with
// "_data" added supplies that test's rows and is not a test itself. The reader and sink are local
// to each test body, so no numbering or parsing state passes from one row to the next.
class tst_DeclarationReader : public QObject {
    Q_OBJECT
private slots:
    // Qt calls this before each data row as well as before each plain test, so the check on
    // warnings is set up anew every time.
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void readsConstructs_data();
    void readsConstructs();
    void importsGoldenFiles_data();
    void importsGoldenFiles();
    void cutsLinesAt64KiB();
    void readsHundredFilesWithoutBlankLines();
    void stopsWhenFieldNumbersRunOut();
    void survivesGarbage_data();
    void survivesGarbage();
    void survivesRandomLines();
};

// Each row pairs an input with the complete list of records it must give. Since unset columns are
// left out of the text, an unwanted flag or a surplus record shows up as extra text and fails the
// comparison, so many rows test mainly by what they do not list.
void tst_DeclarationReader::readsConstructs_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    // Files.
    QTest::newRow("file: label, prefix, driver, quoted full name, five flags; comment not read")
        << lines({"Customer FILE,DRIVER('DRVX'),NAME('cust.dat'),PRE(CUS),CREATE,RECLAIM,THREAD,"
                  "BINDABLE,OEM  !Customer's file, (all),NOCASE"})
        << QByteArray("Files 1: NAME=[Customer] PRE=[CUS] DRIVER=[DRVX] CREATE=[C] RECLAIM=[R] "
                      "THREADED=[T] BINDABLE=[B] OEM=[O] FULLPATH=['cust.dat']");
    // FULLPATH keeps the quotes of a quoted name while DRIVER loses them, so a bare LogPath can
    // still be told from a quoted one. The second FILE line also shows that a file needs no END
    // before the next one begins.
    QTest::newRow("driver options dropped, prefix cut to three, unquoted full name as written")
        << lines({"Cfg FILE,DRIVER('FLAT','/Q=1'),PRE(CFGX)", "Log FILE,NAME(LogPath),DRIVER('FLAT')"})
        << QByteArray("Files 1: NAME=[Cfg] PRE=[CFG] DRIVER=[FLAT]\n"
                      "Files 2: NAME=[Log] DRIVER=[FLAT] FULLPATH=[LogPath]");
    // Splitting at commas without regard to quotes would cut the name into three parts and set OEM
    // and THREADED from the last two.
    QTest::newRow("flag words inside the full name or the comment are no flags")
        << lines({"Arc FILE,DRIVER('X'),NAME('x,OEM,THREAD')  !,CREATE"})
        << QByteArray("Files 1: NAME=[Arc] DRIVER=[X] FULLPATH=['x,OEM,THREAD']");
    // The three lines must act as one declaration: OEM stands alone on the third, and a comment
    // follows the "|" on the second without breaking the join.
    QTest::newRow("declaration continued with | over three lines")
        << lines({"Product FILE,DRIVER('X'),|", "    NAME('p.dat'),PRE(PRO), |  !more to come", "    OEM"})
        << QByteArray("Files 1: NAME=[Product] PRE=[PRO] DRIVER=[X] OEM=[O] FULLPATH=['p.dat']");
    // Real getting number 1 shows that the alias not only leaves no record but uses up no serial
    // number either. Its record and field are passed over with it.
    QTest::newRow("aliases name no files")
        << lines({"[ALIASES]", "BillTo FILE,DRIVER('X'),PRE(BIL)", "Record RECORD", "X LONG", "  END", " END",
                  "[FILES]", "Real FILE,DRIVER('X')"})
        << QByteArray("Files 1: NAME=[Real] DRIVER=[X]");

    // Fields.
    QTest::newRow("type keeps its parameters and drops the attributes after it")
        << inRecord({"Total DECIMAL(11,2),NAME('ORDTOTAL')", "Code STRING(@P(###)P),OVER(x)",
                     "Count LONG,DIM(4)  !it's (not) a key", "When LIKE(ORD:Date)"})
        << kOrders
               + "Fields 1: FILEID=1 FIELDNAME=[Total] TYPE=[DECIMAL(11,2)]\n"
                 "Fields 2: FILEID=1 FIELDNAME=[Code] TYPE=[STRING(@P(###)P)]\n"
                 "Fields 3: FILEID=1 FIELDNAME=[Count] TYPE=[LONG]\n"
                 "Fields 4: FILEID=1 FIELDNAME=[When] TYPE=[LIKE(ORD:Date)]";
    // The list belongs to the declaration just before it, so a field's record cannot be complete
    // until the line after the field has been seen. IDENT, PROMPT and HEADER have no column in the
    // records and leave no trace.
    QTest::newRow("!!> list with and without a blank: picture, message, help; the rest passed over")
        << inRecord({"A LONG", "!!> IDENT(5),PROMPT('&A:'),PICTURE(@n7),MESSAGE('Number'),HELP('ANO')",
                     "B LONG", "!!>PICTURE(@s20),HEADER('B')"})
        << kOrders
               + "Fields 1: FILEID=1 FIELDNAME=[A] TYPE=[LONG] SCREENPICTURE=[@n7] "
                 "MESSAGE=[Number] HELP=[ANO]\n"
                 "Fields 2: FILEID=1 FIELDNAME=[B] TYPE=[LONG] SCREENPICTURE=[@s20]";
    // The doubled quote comes out as one, and commas or parentheses inside quotes separate
    // nothing. In the unquoted picture parentheses must be counted: the first ")" closes the inner
    // pair, the second ends the value, leaving @P(###)###P.
    QTest::newRow("doubled quote, parentheses and commas inside values")
        << inRecord({"C STRING(20)", "!!> MESSAGE('It''s (a, b)'),HELP('H(1)'),PICTURE(@P(###)###P)"})
        << kOrders
               + "Fields 1: FILEID=1 FIELDNAME=[C] TYPE=[STRING(20)] SCREENPICTURE=[@P(###)###P] "
                 "MESSAGE=[It's (a, b)] HELP=[H(1)]";
    {
        // Lines as long as real exports write them: a list whose PICTURE begins at column 513,
        // one whose picture runs across column 300, and a file line whose prefix and flag stand
        // past column 300. Values are still cut to their field widths.
        const QByteArray described = "!!> IDENT(3),DESCRIPTION('" + QByteArray(480, 'd') + "'),";
        // The described part is 26 + 480 + 3 = 509 bytes long, so three blanks are added and
        // PICTURE starts at byte 513. leftJustified does not shorten, so a longer description
        // would silently move that start.
        const QByteArray at513 = described.leftJustified(512, ' ') + "PICTURE(@n13),MESSAGE('Late')";
        // 12 bytes of opening, 274 letters, 3 closing bytes and "PICTURE(" make 297, so "@n1"
        // fills bytes 298 to 300 and "3" is byte 301. A reader that stopped at 300 would lose the
        // last digit of the picture.
        const QByteArray across300 = "!!> PROMPT('" + QByteArray(274, 'p') + "'),PICTURE(@n13)";  // @n1|3
        // The picture is 2 + 30 = 32 bytes and the column holds 20, so "@s" and 18 nines are
        // expected.
        const QByteArray widePicture = "!!> PICTURE(@s" + QByteArray(30, '9') + ")";
        // PRE begins at byte 332, after 28 bytes of opening, 300 letters and the three bytes that
        // close the name.
        const QByteArray longFile = "Wide FILE,DRIVER('X'),NAME('" + QByteArray(300, 'n')
                                    + "'),PRE(WID),CREATE";
        // The full name is stored with its opening quote, so 64 bytes hold that quote and 63
        // letters, and the closing quote falls to the cut. Prefix and CREATE must still be found
        // behind the long name, which shows that cutting happens on the stored value and not on
        // the line.
        QTest::newRow("lines past 300 bytes are read whole; values cut to their widths")
            << lines({longFile.constData(), "Record RECORD", "A LONG", at513.constData(), "B LONG",
                      across300.constData(), "C STRING(40)", widePicture.constData(), " END", "END"})
            << QByteArray("Files 1: NAME=[Wide] PRE=[WID] DRIVER=[X] CREATE=[C] FULLPATH=['"
                          + QByteArray(63, 'n')
                          + "]\n"
                            "Fields 1: FILEID=1 FIELDNAME=[A] TYPE=[LONG] SCREENPICTURE=[@n13] "
                            "MESSAGE=[Late]\n"
                            "Fields 2: FILEID=1 FIELDNAME=[B] TYPE=[LONG] SCREENPICTURE=[@n13]\n"
                            "Fields 3: FILEID=1 FIELDNAME=[C] TYPE=[STRING(40)] SCREENPICTURE=[@s"
                          + QByteArray(18, '9') + "]");
        // The 5000 letters alone exceed 4096 bytes, so no prefix of that size could contain the
        // PRE that follows on the next line.
        const QByteArray longName = "    NAME('" + QByteArray(5000, 'n') + "'), |";
        // PRE=[BIG] is the telling part: it can only be found if everything after the long name
        // was joined too. The name is cut to 64 bytes as in the row before.
        QTest::newRow("a declaration continued past 4 KB is joined whole")
            << lines({"Big FILE,DRIVER('X'),|", longName.constData(), "    PRE(BIG)"})
            << QByteArray("Files 1: NAME=[Big] PRE=[BIG] DRIVER=[X] FULLPATH=['" + QByteArray(63, 'n') + "]");
    }
    // E must keep waiting for its list across the empty line and the plain comment, while D is
    // finished by the declaration of E and must not receive the picture.
    QTest::newRow("field without !!> list; blank and comment lines before the next one's list")
        << inRecord({"D LONG", "E LONG", "", "! note", "!!> PICTURE(@n3)"})
        << kOrders
               + "Fields 1: FILEID=1 FIELDNAME=[D] TYPE=[LONG]\n"
                 "Fields 2: FILEID=1 FIELDNAME=[E] TYPE=[LONG] SCREENPICTURE=[@n3]";
    // The bracketed headings stand inside an open record and must not close it, or Number would no
    // longer be a field. Lines with a single "!" are comments even where they look like
    // declarations, unlike "!!>" lists.
    QTest::newRow("hidden control lines of subsections are no fields")
        << inRecord({"[SCREENCONTROLS]", "! PROMPT('&Number:'),USE(?ORD:Number:Prompt)",
                     "! ENTRY(@n7),USE(ORD:Number),RIGHT(1)", "[REPORTCONTROLS]",
                     "! STRING(@n7),USE(ORD:Number)", "Number LONG", "!!> PICTURE(@n7)"})
        << kOrders + "Fields 1: FILEID=1 FIELDNAME=[Number] TYPE=[LONG] SCREENPICTURE=[@n7]";
    // Each END closes the innermost open block: the indented one closes Inner, so City is still
    // read, and the one in column 1 closes Address, not the record, so After is still a field. The
    // records are flat and say nothing of nesting; only their order shows it.
    QTest::newRow("groups and members in declaration order; END in column 1 closes a group")
        << inRecord({"Address GROUP,PRE(ADR)", "Street STRING(40)", "Inner GROUP", "Zip STRING(5)", "  END",
                     "City STRING(20)", "END", "After LONG"})
        << kOrders
               + "Fields 1: FILEID=1 FIELDNAME=[Address] TYPE=[GROUP]\n"
                 "Fields 2: FILEID=1 FIELDNAME=[Street] TYPE=[STRING(40)]\n"
                 "Fields 3: FILEID=1 FIELDNAME=[Inner] TYPE=[GROUP]\n"
                 "Fields 4: FILEID=1 FIELDNAME=[Zip] TYPE=[STRING(5)]\n"
                 "Fields 5: FILEID=1 FIELDNAME=[City] TYPE=[STRING(20)]\n"
                 "Fields 6: FILEID=1 FIELDNAME=[After] TYPE=[LONG]";
    // MEMO and BLOB count as fields although no RECORD is open yet, and so take numbers 1 and 2
    // before No. The component record comes ahead of its key's record and already carries that
    // key's number.
    QTest::newRow("memo and blob between the keys and the record, numbered in declaration order")
        << lines({"Orders FILE,DRIVER('X'),PRE(ORD)", "ByNo KEY(ORD:No)", "Notes MEMO(2000)",
                  "!!> PICTURE(@s255)", "Photo BLOB,BINARY", "Record RECORD", "No LONG", "  END", " END"})
        << kOrders
               + "KeyFields 1: KEYID=1 ORDER=1 FIELDNAME=[ORD:No]\n"
                 "Keys 1: FILEID=1 KEYNAME=[ByNo] TYPE=[KEY] UNIQUE=[U] CASESENSITIVE=[C]\n"
                 "Fields 1: FILEID=1 FIELDNAME=[Notes] TYPE=[MEMO(2000)] SCREENPICTURE=[@s255]\n"
                 "Fields 2: FILEID=1 FIELDNAME=[Photo] TYPE=[BLOB]\n"
                 "Fields 3: FILEID=1 FIELDNAME=[No] TYPE=[LONG]";
    // A FILE line has to end whatever the file before left open. Field numbers run on through the
    // dictionary, so F2 is field 2 of file 2 and not a new number 1.
    QTest::newRow("files without blank line or END between them keep their own fields")
        << lines({"A FILE,DRIVER('X')", "Record RECORD", "F1 LONG", "B FILE,DRIVER('X')", "Record RECORD",
                  "F2 LONG", "   END", "  END"})
        << QByteArray("Files 1: NAME=[A] DRIVER=[X]\n"
                      "Fields 1: FILEID=1 FIELDNAME=[F1] TYPE=[LONG]\n"
                      "Files 2: NAME=[B] DRIVER=[X]\n"
                      "Fields 2: FILEID=2 FIELDNAME=[F2] TYPE=[LONG]");
    // Loose stands inside the file but before its RECORD, where a LONG is no field though a MEMO
    // would be. Once the second END has closed the file, neither a field nor a key is taken. The
    // file itself is read without a [FILES] header.
    QTest::newRow("declarations outside a file's record are no fields or keys")
        << lines({"[DICTIONARY]", "VERSION '1'", "Record RECORD", "X LONG", "K KEY(A)", "  END",
                  "A FILE,DRIVER('X')", "Loose LONG", "Record RECORD", "F1 LONG", "  END", " END",
                  "Stray LONG", "Key2 KEY(X)"})
        << QByteArray("Files 1: NAME=[A] DRIVER=[X]\n"
                      "Fields 1: FILEID=1 FIELDNAME=[F1] TYPE=[LONG]");
    // Only recognition ignores case; stored texts keep theirs, so the prefix stays "low" and the
    // type "long".
    QTest::newRow("keywords in any case")
        << lines({"Low file,driver('X'),pre(low)", "rec record", "Num long", "  end", "Big STRING(2)"})
        << QByteArray("Files 1: NAME=[Low] PRE=[low] DRIVER=[X]\n"
                      "Fields 1: FILEID=1 FIELDNAME=[Num] TYPE=[long]");
    // The widths are 30 bytes for the file name, 40 for field name and message and 20 for the
    // type: "STRING(@P(###) ###-#" is exactly 20. A hex escape takes in every hex digit after it,
    // so the character following one in these literals must not be 0-9 or a-f.
    QTest::newRow("texts cut to their widths, Windows-1252 bytes kept")
        << lines({"Caf\xe9_File_Name_Of_Thirty_Five_Chars FILE,DRIVER('X'),NAME('\x80.dat')", "Record RECORD",
                  "Label_Of_Forty_Five_Characters_Which_Is_Long STRING(@P(###) ###-####P)",
                  "!!> MESSAGE('A message of more than forty characters, \xe0 la fin')", "  END", " END"})
        << QByteArray("Files 1: NAME=[Caf\xe9_File_Name_Of_Thirty_Five_] DRIVER=[X] FULLPATH=['\x80.dat']\n"
                      "Fields 1: FILEID=1 FIELDNAME=[Label_Of_Forty_Five_Characters_Which_Is_] "
                      "TYPE=[STRING(@P(###) ###-#] "
                      "MESSAGE=[A message of more than forty characters,]");

    // Keys.
    QTest::newRow("key flags: none is unique and case sensitive; DUP, NOCASE, OPT, PRIMARY")
        << lines({"F FILE,DRIVER('X')", "K1 KEY(A)", "K2 KEY(B),DUP,NOCASE", "K3 KEY(C),NOCASE,OPT,PRIMARY",
                  "  END"})
        << QByteArray("Files 1: NAME=[F] DRIVER=[X]\n"
                      "KeyFields 1: KEYID=1 ORDER=1 FIELDNAME=[A]\n"
                      "Keys 1: FILEID=1 KEYNAME=[K1] TYPE=[KEY] UNIQUE=[U] CASESENSITIVE=[C]\n"
                      "KeyFields 2: KEYID=2 ORDER=1 FIELDNAME=[B]\n"
                      "Keys 2: FILEID=1 KEYNAME=[K2] TYPE=[KEY]\n"
                      "KeyFields 3: KEYID=3 ORDER=1 FIELDNAME=[C]\n"
                      "Keys 3: FILEID=1 KEYNAME=[K3] TYPE=[KEY] UNIQUE=[U] EXCLUDENULLS=[E] PRIMARY=[P]");
    // K3 checks two things: the word inside a quoted NAME does not count, and the AUTO found for
    // K2 is not carried over to the next key. DUP on K2 and K3 is why UNIQUE is absent there.
    QTest::newRow("AUTO only from the key's own !!> list")
        << lines({"F FILE,DRIVER('X')", "K1 KEY(A)", "!!> IDENT(1),AUTO", "K2 KEY(B),DUP", "!!>AUTO",
                  "K3 KEY(C),DUP,NAME('AUTO')", "!!> IDENT(3)", "  END"})
        << QByteArray("Files 1: NAME=[F] DRIVER=[X]\n"
                      "KeyFields 1: KEYID=1 ORDER=1 FIELDNAME=[A]\n"
                      "Keys 1: FILEID=1 KEYNAME=[K1] TYPE=[KEY] AUTONUMBER=[A] UNIQUE=[U] CASESENSITIVE=[C]\n"
                      "KeyFields 2: KEYID=2 ORDER=1 FIELDNAME=[B]\n"
                      "Keys 2: FILEID=1 KEYNAME=[K2] TYPE=[KEY] AUTONUMBER=[A] CASESENSITIVE=[C]\n"
                      "KeyFields 3: KEYID=3 ORDER=1 FIELDNAME=[C]\n"
                      "Keys 3: FILEID=1 KEYNAME=[K3] TYPE=[KEY] CASESENSITIVE=[C]");
    // The sign stays part of the name while the blanks around each part go. The comma before the
    // closing parenthesis leaves an empty part, which must not become a fourth component, so ORDER
    // ends at 3.
    QTest::newRow("components as written with order signs, blanks around them removed")
        << lines({"F FILE,DRIVER('X')", "K KEY(-ORD:Date, +ORD:No ,ORD:Line,),DUP", "  END"})
        << QByteArray("Files 1: NAME=[F] DRIVER=[X]\n"
                      "KeyFields 1: KEYID=1 ORDER=1 FIELDNAME=[-ORD:Date]\n"
                      "KeyFields 2: KEYID=1 ORDER=2 FIELDNAME=[+ORD:No]\n"
                      "KeyFields 3: KEYID=1 ORDER=3 FIELDNAME=[ORD:Line]\n"
                      "Keys 1: FILEID=1 KEYNAME=[K] TYPE=[KEY] CASESENSITIVE=[C]");
    // An INDEX without parentheses is the dynamic kind and has no flags at all, not even the
    // UNIQUE that I1 gets for lacking DUP. E1 has an empty list instead of none, so it stays an
    // ordinary KEY with no component records. Both still take a key number.
    QTest::newRow("INDEX, dynamic INDEX that keeps nothing of its list, empty component list")
        << lines({"F FILE,DRIVER('X')", "I1 INDEX(A,B),NOCASE", "D1 INDEX", "!!> AUTO", "E1 KEY(),DUP", "  END"})
        << QByteArray("Files 1: NAME=[F] DRIVER=[X]\n"
                      "KeyFields 1: KEYID=1 ORDER=1 FIELDNAME=[A]\n"
                      "KeyFields 2: KEYID=1 ORDER=2 FIELDNAME=[B]\n"
                      "Keys 1: FILEID=1 KEYNAME=[I1] TYPE=[INDEX] UNIQUE=[U]\n"
                      "Keys 2: FILEID=1 KEYNAME=[D1] TYPE=[DYNAMIC INDEX]\n"
                      "Keys 3: FILEID=1 KEYNAME=[E1] TYPE=[KEY] CASESENSITIVE=[C]");
    // Position decides: Late and Deep stand within the open record and leave nothing, not even a
    // used number, so After becomes key 1. It stands between the END of the record and that of the
    // file, where keys are still accepted.
    QTest::newRow("a key inside the record is neither key nor field; one after the record is a key")
        << lines({"Orders FILE,DRIVER('X'),PRE(ORD)", "Record RECORD", "No LONG", "Late KEY(ORD:No),DUP",
                  "Group GROUP", "Deep INDEX(ORD:No)", "  END", "Date LONG", "  END", "After KEY(ORD:Date)",
                  " END"})
        << kOrders
               + "Fields 1: FILEID=1 FIELDNAME=[No] TYPE=[LONG]\n"
                 "Fields 2: FILEID=1 FIELDNAME=[Group] TYPE=[GROUP]\n"
                 "Fields 3: FILEID=1 FIELDNAME=[Date] TYPE=[LONG]\n"
                 "KeyFields 1: KEYID=1 ORDER=1 FIELDNAME=[ORD:Date]\n"
                 "Keys 1: FILEID=1 KEYNAME=[After] TYPE=[KEY] UNIQUE=[U] CASESENSITIVE=[C]";

    // Relations.
    QTest::newRow("relations: two rules, one, none; files and keys as written; FIELD lines passed "
                  "over; MANY:ONE names its child on its FILE line")
        << lines({"[RELATIONS]",
                  "  RELATION,ONE:MANY,UPDATE(CASCADE),DELETE(RESTRICT)",
                  "Customer FILE(CUS:KeyNo)",
                  "Orders RELATED_FILE(ORD:KeyCust)",
                  "    FILE_TO_RELATED_KEY",
                  "      FIELD(CUS:No,ORD:Cust)",
                  "      FIELD(NOLINK,ORD:Date)",
                  "    END",
                  "    RELATED_FILE_TO_KEY",
                  "      FIELD(ORD:Cust,CUS:No)",
                  "    END",
                  "  END",
                  "  RELATION,MANY:ONE,DELETE('Clear')",
                  "Orders FILE(ORD:KeyCust)",
                  "Customer RELATED_FILE(CUS:KeyNo)",
                  "  END",
                  "  RELATION,ONE:MANY",
                  "Customer FILE(KeyCompany)",
                  "Orders RELATED_FILE(ByStatus)",
                  "  END"})
        << QByteArray("Relations 1: PARENTFILE=[Customer] CHILDFILE=[Orders] PARENTKEY=[CUS:KeyNo] "
                      "CHILDKEY=[ORD:KeyCust] UPDATE=[C] DELETE=[R]\n"
                      "Relations 2: PARENTFILE=[Customer] CHILDFILE=[Orders] PARENTKEY=[CUS:KeyNo] "
                      "CHILDKEY=[ORD:KeyCust] DELETE=[C]\n"
                      "Relations 3: PARENTFILE=[Customer] CHILDFILE=[Orders] PARENTKEY=[KeyCompany] "
                      "CHILDKEY=[ByStatus]");
    // With MANY:ONE the FILE line is the child side, so Lines and its key go to the CHILD columns.
    // The second relation must start afresh: without a kind its FILE line is the parent, and
    // neither the swap nor UPDATE is carried over.
    QTest::newRow("MANY:ONE in any case with indented sides; the relation after it has no kind")
        << lines({"[RELATIONS]", "  RELATION,many:one,UPDATE(RESTRICT)", "    Lines FILE(LIN:KeyOrder)",
                  "\tOrders\tRELATED_FILE(ORD:KeyNo)", "  END", "  RELATION", "A FILE(A:K)",
                  "B RELATED_FILE(B:K)", "  END"})
        << QByteArray("Relations 1: PARENTFILE=[Orders] CHILDFILE=[Lines] PARENTKEY=[ORD:KeyNo] "
                      "CHILDKEY=[LIN:KeyOrder] UPDATE=[R]\n"
                      "Relations 2: PARENTFILE=[A] CHILDFILE=[B] PARENTKEY=[A:K] CHILDKEY=[B:K]");
    // Only another RELATION or an END completes a relation. C and D have both sides but neither of
    // these after them, so finish must not hand them over.
    QTest::newRow("an open relation ends at the next RELATION; one open at the end is dropped")
        << lines({"[RELATIONS]", "  RELATION,UPDATE(RESTRICT)", "A FILE(A:K)", "B RELATED_FILE(B:K)",
                  "  RELATION", "C FILE(C:K)", "D RELATED_FILE(D:K)"})
        << QByteArray("Relations 1: PARENTFILE=[A] CHILDFILE=[B] PARENTKEY=[A:K] CHILDKEY=[B:K] "
                      "UPDATE=[R]");
    // Leading blanks and tabs are no part of the file name, and a tab separates the name from its
    // keyword as well as a blank does.
    QTest::newRow("parent and child lines written indented, with blanks or tabs")
        << lines({"[RELATIONS]", "  RELATION,ONE:MANY,UPDATE(CASCADE)", "    Customer FILE(CUS:KeyNo)",
                  "\t\tOrders\tRELATED_FILE(ORD:KeyCust)", "    Stray END", "  END"})
        << QByteArray("Relations 1: PARENTFILE=[Customer] CHILDFILE=[Orders] PARENTKEY=[CUS:KeyNo] "
                      "CHILDKEY=[ORD:KeyCust] UPDATE=[C]");
    // Once the relations part has begun, FILE with attributes instead of a key in parentheses
    // opens no file, and so the lines under it have no record to belong to.
    QTest::newRow("file lines after the relations header are no files")
        << lines({"[RELATIONS]", "Late FILE,DRIVER('X')", "Record RECORD", "X LONG"}) << QByteArray();
}

void tst_DeclarationReader::readsConstructs()
{
    // Qt looks the column up by this name at run time and checks the type, so name and type must
    // match the addColumn calls of the data slot.
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    // The reader is built on the sink, so the sink is declared first and destroyed last.
    MemorySink sink;
    DeclarationReader reader(sink);
    readText(reader, input);
    QCOMPARE(joined(sink.records), expected);
}

void tst_DeclarationReader::importsGoldenFiles_data()
{
    QTest::addColumn<QString>("txd");
    const QDir dir(QStringLiteral(SCHEMIX_TEST_DATA "/import/later"));
    // QDir matches name filters without regard to case unless told otherwise. Sorting by name
    // keeps the rows in the same order on each run.
    const QStringList cases = dir.entryList({QStringLiteral("*.txd")}, QDir::Files, QDir::Name);
    // A missing or empty directory gives an empty list and so no rows; without this check nothing
    // would be compared and no failure would say so.
    QVERIFY(!cases.isEmpty());
    for (const QString &name : cases)
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
}

// The program's own road: the chooser picks the reader, the import fills the store, the export
// writes it; the result must be the golden file beside the dictionary.
void tst_DeclarationReader::importsGoldenFiles()
{
    QFETCH(QString, txd);
    // Declared outside the inner block so that it is still there when the tables are exported,
    // after the process has gone.
    test::ScratchDirectory scratch;
    {
        // The block destroys the process before the export reads the tables, so whatever it still
        // holds is released by then.
        const auto process = test::importWhole(txd.toStdString());
        // Checked first because its text tells why an import went wrong, where the checks below
        // would only show that it did.
        QVERIFY2(process->problem().empty(), process->problem().c_str());
        // The golden file compares contents only; this makes sure that the chooser picked the
        // declaration reader to produce them.
        QCOMPARE(process->layoutUsed(), Layout::Declarations);
        QVERIFY(process->isCompleted());
    }
    // Removes the four characters of ".txd", so "orders.txd" is compared with "orders.expected" in
    // the same directory. A filter for a longer or shorter extension would need another count
    // here.
    const QString base = txd.left(txd.size() - 4);
    std::string why;
    QVERIFY2(test::matchesGoldenFile(test::exportedTables(),
                                     (base + QStringLiteral(".expected")).toStdString(), &why),
             why.c_str());
}

// A line is read whole up to 64 KiB, through the real import: what stands before the cut is read,
// what stands after it is not, and the next line is read as usual.
void tst_DeclarationReader::cutsLinesAt64KiB()
{
    // The dictionary is written through this object and then opened by its bare name, so it has to
    // exist before the import and outlast the export.
    test::ScratchDirectory scratch;
    std::string list = "!!> PROMPT('&A:'),";
    // Both resizes only pad, as the text is shorter each time. PICTURE starts at offset 60000 and
    // is over by 60013, well before the cut at 65536; MESSAGE starts at 66000, 464 bytes beyond
    // it.
    list.resize(60000, ' ');
    list += "PICTURE(@n9),";
    list.resize(66000, ' ');
    list += "MESSAGE('Past the cut')";
    // The second field and its list follow the long line to show that the rest of that line is
    // skipped up to its newline and not taken for lines of its own.
    scratch.write("Wide.TXD", "[FILES]\nT FILE,DRIVER('X')\nRecord RECORD\nA LONG\n" + list
                                  + "\nB LONG\n!!> PICTURE(@n3)\n END\nEND\n");
    {
        // Auto leaves the choice of reader to the program, which is why the layout used is checked
        // below.
        ImportProcess process(ImportOptions{"Wide.TXD", Layout::Auto});
        QCOMPARE(importToEnd(process), ImportEnd::Completed);
        QCOMPARE(process.layoutUsed(), Layout::Declarations);
        QCOMPARE(process.count(DictTable::Fields), 2);
    }
    std::ostringstream out;
    std::string problem;
    QVERIFY2(exportJsonl(out, &problem), problem.c_str());
    const std::string exported = out.str();
    // Picture and message are searched as one piece of text, so the empty message is known to be
    // that of A and not of some other field. This relies on the exporter writing the columns in
    // table order.
    QVERIFY2(exported.find("\"FIE:FIELDNAME\":\"A\",\"FIE:TYPE\":\"LONG\",\"FIE:SCREENPICTURE\":\"@n9\","
                           "\"FIE:MESSAGE\":\"\"")
                 != std::string::npos,
             exported.c_str());
    QVERIFY2(exported.find("\"FIE:FIELDNAME\":\"B\",\"FIE:TYPE\":\"LONG\",\"FIE:SCREENPICTURE\":\"@n3\"")
                 != std::string::npos,
             exported.c_str());
}

// A hundred files, none separated from the next by a blank line, each with a key that has a "!!>"
// list and one that has none, a memo, and a record with a group.
void tst_DeclarationReader::readsHundredFilesWithoutBlankLines()
{
    // Every name carries its file's number, so a record that ended up with a neighbour would be
    // recognisable. The apostrophe in each file's comment must not open a quoted text, and the
    // "!!>" list under the FILE line belongs to the file, not to a key.
    QByteArray text = "[DICTIONARY]\n[FILES]\n";
    for (int i = 1; i <= 100; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "File" + n + " FILE,DRIVER('DRVX'),PRE(F" + n + "),CREATE,THREAD  !File " + n
                + "'s\n"
                  "!!> IDENT("
                + n
                + ")\n"
                  "ByNumber"
                + n + " KEY(F" + n
                + ":Number),PRIMARY\n"
                  "!!> IDENT(1),AUTO\n"
                  "ByName"
                + n + " KEY(F" + n + ":Last,F" + n
                + ":First),DUP,NOCASE\n"
                  "Notes MEMO(500)\n"
                  "Record                   RECORD\n"
                  "Number LONG\n"
                  "!!> PICTURE(@n7)\n"
                  "Name GROUP\n"
                  "Last STRING(20)\n"
                  "First STRING(20)\n"
                  "                           END\n"
                  "                         END\n"
                  "                       END\n";
    }
    text += "[RELATIONS]\n";
    // File i is the parent of file i + 1, so a hundred files give 99 relations, each naming two
    // different files.
    for (int i = 1; i < 100; ++i) {
        const QByteArray parent = QByteArray::number(i), child = QByteArray::number(i + 1);
        text += "  RELATION,ONE:MANY,DELETE(RESTRICT)\n"
                "File"
                + parent + " FILE(F" + parent + ":ByNumber" + parent
                + ")\n"
                  "File"
                + child + " RELATED_FILE(F" + child + ":ByName" + child
                + ")\n"
                  "  END\n";
    }
    MemorySink sink;
    DeclarationReader reader(sink);
    readText(reader, text);

    const auto &sysids = sink.sysids;
    // The sizes are checked before the loops below index into the lists. Each file gives five
    // fields (Notes, Number, Name, Last, First), two keys and 1 + 2 key components, hence 500, 200
    // and 300.
    QCOMPARE(sysids[int(DictTable::Files)].size(), 100u);
    QCOMPARE(sysids[int(DictTable::Fields)].size(), 500u);
    QCOMPARE(sysids[int(DictTable::Keys)].size(), 200u);
    QCOMPARE(sysids[int(DictTable::KeyFields)].size(), 300u);
    QCOMPARE(sysids[int(DictTable::Relations)].size(), 99u);
    // Numbers must have no gaps or repeats in any table, though records of different tables are
    // handed over interleaved.
    for (const auto &numbers : sysids)
        for (std::size_t i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers[i], std::int64_t(i + 1));
    // Five fields to a file: indexes 0 to 4 belong to file 1, 5 to 9 to file 2, and 499 to file
    // 100.
    for (std::size_t i = 0; i < 500; ++i)
        QCOMPARE(sink.fieldFiles[i], std::int64_t(i / 5 + 1));
    // Keys come in pairs, so an even index is a ByNumber key with AUTO in its list and an odd one
    // a ByName key without a list, which must not inherit the flag.
    for (std::size_t i = 0; i < 200; ++i) {
        QCOMPARE(sink.keyFiles[i], std::int64_t(i / 2 + 1));
        QCOMPARE(sink.keyAuto[i], std::string(i % 2 == 0 ? "A" : ""));
    }
    QVERIFY(std::find(sink.records.begin(), sink.records.end(),
                      "Fields 500: FILEID=100 FIELDNAME=[First] TYPE=[STRING(20)]")
            != sink.records.end());
    // Relations stand last in the text, so the last record must be the one from file 99 to file
    // 100. The key names keep their prefix F100 in full, although a file's own prefix is cut to
    // three characters.
    QCOMPARE(sink.records.back(), std::string("Relations 99: PARENTFILE=[File99] CHILDFILE=[File100] "
                                              "PARENTKEY=[F99:ByNumber99] CHILDKEY=[F100:ByName100] "
                                              "DELETE=[R]"));
}

// Field 32768 cannot be numbered: the reader stops there, with the 32767 fields before it handed
// over and nothing read after it.
void tst_DeclarationReader::stopsWhenFieldNumbersRunOut()
{
    QByteArray text = "Big FILE,DRIVER('X')\nRecord RECORD\n";
    // Runs one past 32767, the largest signed 16-bit number, so exactly one field is left without
    // a number.
    for (int i = 1; i <= 32768; ++i)
        text += "F" + QByteArray::number(i) + " LONG\n";
    // Late is well formed and would become file 2 if the reader went on after the overflow.
    text += "  END\n END\nLate FILE,DRIVER('X')\n";
    MemorySink sink;
    DeclarationReader reader(sink);
    readText(reader, text);
    // The counters name the table that ran out, not merely that one did, so an overflow in another
    // table would fail here too.
    QCOMPARE(reader.counters().overflow(), std::optional<DictTable>(DictTable::Fields));
    // A failed QCOMPARE leaves the function, so this also keeps back() on the next line from being
    // called on an empty list.
    QCOMPARE(sink.sysids[int(DictTable::Fields)].size(), 32767u);
    QCOMPARE(sink.sysids[int(DictTable::Fields)].back(), std::int64_t(32767));
    QCOMPARE(sink.sysids[int(DictTable::Files)].size(), 1u);
}

void tst_DeclarationReader::survivesGarbage_data()
{
    QTest::addColumn<QByteArray>("garbage");
    // A quote left open must end with its line; if it ran on, it would swallow the header and file
    // that survivesGarbage adds.
    QTest::newRow("quote never closed") << lines({"A FILE,DRIVER('X,NAME('y", "B LONG,'"});
    QTest::newRow("parentheses never closed or closed too often")
        << lines({"A FILE,DRIVER((((((", "Record RECORD", "B STRING(((30", "C LONG)))),)", "!!> PICTURE(("});
    QTest::newRow("a line of nothing but parentheses") << QByteArray(300, '(');
    QTest::newRow("a line of nothing but quotes") << QByteArray(300, '\'');
    // Each marker stands alone without the text it normally introduces, and "[RELATIONS" lacks its
    // closing bracket.
    QTest::newRow("bare markers") << lines(
        {"!!>", "!", "[", "]", "|", ",", "(", ")", "END", ".", "!!>,,,(", "[RELATIONS"});
    // Each line asks for the next one to be joined, so the joined text would keep growing, and the
    // last line still has a continuation pending when the garbage ends.
    QTest::newRow("continuations that never end") << QByteArray("A FILE,DRIVER('X'),|\n").repeated(40);
    // END lines with nothing open must be passed over among relations and files alike, so that a
    // block opened later still needs its own END.
    QTest::newRow("more ENDs than blocks")
        << lines({"[RELATIONS]", "  END", "  END", "[FILES]", "  END", "A FILE,DRIVER('X')", "  END", "  END"});
    // There is a zero byte before PRE, so this cannot go through lines(). Passing sizeof minus one
    // keeps that byte and drops only the terminator of the literal.
    static const char controls[] = "A\x01\x02 FILE\x7f,DRIVER('\xff\xfe'),\x00PRE(\x80)\n\t\tRECORD\r\nB\tLONG";
    QTest::newRow("control bytes and bytes above 127") << QByteArray(controls, sizeof controls - 1);
}

// Whatever comes before, the reader is still whole: a section header and a file after it are read.
void tst_DeclarationReader::survivesGarbage()
{
    QFETCH(QByteArray, garbage);
    MemorySink sink;
    DeclarationReader reader(sink);
    // The added newlines leave at least one empty line before the header, so a continuation
    // pending at the end of the garbage meets that line first.
    readText(reader, garbage + "\n\n[FILES]\nGood FILE,DRIVER('X')");
    // Guards back() below, which is undefined on an empty list.
    QVERIFY(!sink.records.empty());
    // Compares only from the first colon on, because the garbage may have produced files of its
    // own, so the number given to Good differs from row to row.
    QCOMPARE(sink.records.back().substr(sink.records.back().find(':')),
             std::string(": NAME=[Good] DRIVER=[X]"));
}

// Lines made of random pieces of the syntax, of any length: nothing may crash or hang, and every
// table's serial numbers still come out 1, 2, 3 ... in order.
void tst_DeclarationReader::survivesRandomLines()
{
    static const char *const pieces[] = {"FILE",
                                         "RECORD",
                                         "GROUP",
                                         "END",
                                         "KEY",
                                         "INDEX",
                                         "MEMO",
                                         "BLOB",
                                         "RELATION",
                                         "FILE(",
                                         "RELATED_FILE(",
                                         "FILE_TO_RELATED_KEY",
                                         "LONG",
                                         "STRING(",
                                         "DRIVER(",
                                         "NAME(",
                                         "PRE(",
                                         "PICTURE(",
                                         "MESSAGE(",
                                         "AUTO",
                                         "DUP",
                                         "(",
                                         ")",
                                         "'",
                                         "''",
                                         ",",
                                         " ",
                                         "  ",
                                         "!",
                                         "!!>",
                                         "|",
                                         "[",
                                         "]",
                                         "[FILES]",
                                         "[RELATIONS]",
                                         "[ALIASES]",
                                         "\t",
                                         "\xe9",
                                         "x",
                                         "Label"};
    // The fixed seed makes each run feed the same lines, so a failure can be repeated. The
    // engine's sequence is laid down by the standard but the distributions are not, so another
    // standard library may give other lines.
    std::mt19937 random(20240601);
    // Both bounds are inclusive, hence the minus one for the last valid index of pieces. A count
    // of 0 gives an empty line.
    std::uniform_int_distribution<int> pieceCount(0, 40), piece(0, int(std::size(pieces)) - 1);
    // Drawn as int because the distribution does not accept character types; the value is cast to
    // char where it is used.
    std::uniform_int_distribution<int> byte(0, 255), chance(0, 9);
    MemorySink sink;
    DeclarationReader reader(sink);
    // One reader takes all the lines, so blocks, sections and continuations left open by one line
    // are carried into the next.
    for (int line = 0; line < 20000; ++line) {
        std::string text;
        // About one piece in ten is a single random byte, which can be zero or a newline, so the
        // reader also gets lines that contain a newline.
        for (int n = pieceCount(random); n > 0; --n)
            text += chance(random) == 0 ? std::string(1, static_cast<char>(byte(random)))
                                        : std::string(pieces[piece(random)]);
        // Of the lines longer than 300 bytes about four in five are cut there, often in the middle
        // of a piece; the rest go in at full length.
        if (text.size() > 300 && chance(random) < 8)
            text.resize(300);
        // The text is destroyed at the end of this pass, so anything the reader needs later, such
        // as the start of a continued declaration, has to be copied during the call.
        reader.handleLine(text);
    }
    reader.finish();
    for (const auto &numbers : sink.sysids)
        for (std::size_t i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers[i], std::int64_t(i + 1));
    // The loops above pass on empty lists; this makes sure that the random lines did produce
    // records to check.
    QVERIFY(!sink.records.empty());
}

// Runs the tests under a core application without a display. Because the Q_OBJECT class is defined
// in this source file, the generated moc source has to be included after it.
QTEST_GUILESS_MAIN(tst_DeclarationReader)
#include "tst_declaration_reader.moc"
