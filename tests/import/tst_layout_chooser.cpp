// The layout chooser on both sides of its rule. A small dictionary of three files written in each
// layout is the base: the classic one with single irregular lines of the kinds real exports have
// stays with the column rules, the later one in every shape the exports use goes to the
// declaration reader. Every dictionary kept under tests/data/import and the bundled sample are
// checked too.
#include "import/layout_chooser.h"
#include "import/txd_survey.h"
#include "support/test_support.h"
#include "support/txd_text.h"

#include <QDir>
#include <QtTest>

#include <string>

using namespace schemix;
using namespace schemix::import;

namespace {

// Carries the text over by its length, so line ends and blanks arrive in the lists exactly as the
// test support built them.
QByteArray bytes(const std::string &text) { return QByteArray::fromStdString(text); }

// The type starts in column 28 unless a row passes another; the row with a field typed one column
// to the left passes 27. The rows look a field line up by building it again with the same
// arguments, so both copies must come out equal byte for byte.
QByteArray field(const char *label, const char *type, int column = 28)
{
    return bytes(test::field(label, type, column));
}

// An attribute line of the column rules: the attributes from column 22.
QByteArray attributes(const char *text) { return bytes(test::at({{22, text}})); }

// Stands three times in kClassic, once for each file. replaced() changes the first alone, so a row
// that alters the Record line alters Depot's and leaves those of Crate and Truck in their columns.
const QByteArray kRecord = "Record                   RECORD";
// Ends all three record blocks of kClassic with the same text, so indexOf(kBlockEnd) finds the end
// of Depot's block.
const QByteArray kBlockEnd = "                         END";

// Three files with keys, fields and relations, as the column rules read them.
const QByteArrayList kClassic = {
    "[DICTIONARY]",
    "[FILES]",
    "Depot                FILE,DRIVER('DRVX'),NAME('depot.dat'),PRE(DEP),CREATE",
    "DepotNo              KEY(DEP:Number),NOCASE,OPT,PRIMARY",
    attributes(",AUTO"),
    "DepotName            KEY(DEP:Name),DUP,NOCASE",
    "",
    kRecord,
    field("DEP:Number", "SHORT"),
    attributes(",PICTURE(@n4),MESSAGE('Depot number')"),
    field("DEP:Name", "STRING(30)"),
    attributes(",PICTURE(@s30)"),
    field("DEP:Town", "STRING(20)"),
    attributes(",PICTURE(@s20),HELP('TOWN')"),
    kBlockEnd,
    "",
    "Crate                FILE,DRIVER('DRVX'),PRE(CRT),RECLAIM",
    "CrateNo              KEY(CRT:Depot,CRT:Number),OPT",
    "",
    kRecord,
    field("CRT:Depot", "SHORT"),
    attributes(",MESSAGE('Where it stands')"),
    field("CRT:Number", "LONG"),
    "",
    field("CRT:Weight", "DECIMAL(7,2)"),
    attributes(",PICTURE(@n9.2)"),
    kBlockEnd,
    "",
    "Truck                FILE,DRIVER('DRVX'),PRE(TRK),THREAD",
    "TruckNo              KEY(TRK:Plate),PRIMARY",
    "",
    "TruckDepot           KEY(TRK:Depot),DUP",
    "",
    kRecord,
    field("TRK:Plate", "STRING(10)"),
    "",
    field("TRK:Depot", "SHORT"),
    "",
    kBlockEnd,
    "",
    "[RELATIONS]",
    "              RELATION,ONE:MANY,UPDATE(CASCADE),DELETE(RESTRICT)",
    "Depot          FILE(DEP:DepotNo)",
    "Crate          RELATED_FILE(CRT:CrateNo)",
    "      END    ",
    "      END    ",
    "      END    ",
    "              RELATION,ONE:MANY",
    "Depot          FILE(DEP:DepotNo)",
    "Truck          RELATED_FILE(TRK:TruckDepot)",
    "      END    ",
    "      END    ",
    "      END    ",
};

// The same dictionary as the later exporters write it.
const QByteArrayList kLater = {
    "[VERSION2]",
    "[DICTIONARY]",
    "[FILES]",
    "[LONGDESC]",
    "!Where the crates stand.",
    "Depot FILE,DRIVER('DRVX'),NAME('depot.dat'),PRE(DEP),CREATE  !Depots",
    "!!> IDENT(1),USAGE(File)",
    "DepotNo KEY(DEP:Number),NOCASE,OPT,PRIMARY",
    "!!> IDENT(1),AUTO",
    "DepotName KEY(DEP:Name),DUP,NOCASE",
    "Record RECORD,PRE()",
    "Number SHORT",
    "!!> IDENT(2),PICTURE(@n4),MESSAGE('Depot number')",
    "Name STRING(30)",
    "!!> PICTURE(@s30)",
    "Town STRING(20)",
    "!!> PICTURE(@s20),HELP('TOWN')",
    "END",
    "END",
    "Crate FILE,DRIVER('DRVX'),PRE(CRT),RECLAIM",
    "CrateNo KEY(CRT:Depot,CRT:Number),OPT",
    "Record RECORD,PRE()",
    "Depot SHORT",
    "!!> MESSAGE('Where it stands')",
    "Number LONG",
    "Weight DECIMAL(7,2)",
    "!!> PICTURE(@n9.2)",
    "END",
    "END",
    "Truck FILE,DRIVER('DRVX'),PRE(TRK),THREAD",
    "TruckNo KEY(TRK:Plate),PRIMARY",
    "TruckDepot KEY(TRK:Depot),DUP",
    "Record RECORD,PRE()",
    "Plate STRING(10)",
    "Depot SHORT",
    "END",
    "END",
    "[RELATIONS]",
    "  RELATION,ONE:MANY,UPDATE(CASCADE),DELETE(RESTRICT)",
    "Depot FILE(DEP:DepotNo)",
    "Crate RELATED_FILE(CRT:CrateNo)",
    "  END",
    "  RELATION,ONE:MANY",
    "Depot FILE(DEP:DepotNo)",
    "Truck RELATED_FILE(TRK:TruckDepot)",
    "  END",
};

// The last line gets its line end too: "a" and "b" joined with "\r\n" give "a\r\nb\r\n". An empty
// list would still give one line end, so the row for the empty file passes a bare QByteArray.
QByteArray joined(const QByteArrayList &lines, const char *lineEnd = "\n")
{
    return lines.join(lineEnd) + lineEnd;
}

// `lines` with the first line that is `from` made `to`; every row names a line the base has.
QByteArrayList replaced(QByteArrayList lines, const QByteArray &from, const QByteArrayList &to)
{
    // Compares whole lines, blanks included, so part of a line finds nothing.
    const qsizetype at = lines.indexOf(from);
    // Ends the test program instead of returning the list as it was. Otherwise, after a change to
    // the base, a row could check the plain dictionary under the name of a variant and still pass.
    if (at < 0)
        qFatal("no line \"%s\" to replace", from.constData());
    // The new lines take the place of the old one in their own order: with the line found at 5,
    // two new ones land at 5 and 6 and the rest moves down by one. An empty `to` just removes the
    // line.
    lines.removeAt(at);
    for (qsizetype i = 0; i < to.size(); ++i)
        lines.insert(at + i, to[i]);
    return lines;
}

// `lines` with `more` inserted after the first line that is `after`.
QByteArrayList inserted(const QByteArrayList &lines, const QByteArray &after, const QByteArrayList &more)
{
    // Puts the line itself back in front of the new ones, and so shares the lookup of replaced():
    // the first match counts, and a missing line ends the program.
    return replaced(lines, after, QByteArrayList{after} + more);
}

// `lines` with every `from` in them made `to`.
QByteArrayList substituted(QByteArrayList lines, const QByteArray &from, const QByteArray &to)
{
    // Works inside the lines and on each occurrence, where replaced() swaps one whole line. The
    // comparison minds upper and lower case, and text that occurs nowhere leaves the list
    // unchanged.
    for (QByteArray &line : lines)
        line.replace(from, to);
    return lines;
}

// Sorting by name keeps the order of the test rows the same from run to run. QDir matches the
// pattern without regard to case unless told otherwise, and a folder that does not exist gives an
// empty list.
QStringList dictionaries(const QString &directory, const QString &pattern)
{
    QStringList paths;
    const QDir dir(directory);
    for (const QString &name : dir.entryList({pattern}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

}  // namespace

class tst_LayoutChooser : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each row of a data-driven test as well, so a warning counts
    // against the row that raised it.
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void choosesByContent_data();
    void choosesByContent();
    void choosesForKeptDictionaries_data();
    void choosesForKeptDictionaries();
    void unreadableFileIsClassic();
};

// Each row gives the text of a whole dictionary and whether the declaration reader should get it;
// false stands for the classic layout.
void tst_LayoutChooser::choosesByContent_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("declarations");

    QTest::newRow("classic: the base dictionary") << joined(kClassic) << false;
    QTest::newRow("classic: empty file") << QByteArray() << false;
    // Neither the [VERSION2] header nor a FILE line in the later style is enough: with no key and
    // no field after it, the choice stays classic. Compare the later row with fields only, which
    // has no version header.
    QTest::newRow("classic: one file line and nothing it declares")
        << joined({"[VERSION2]", "Solo FILE,DRIVER('DRVX'),PRE(SOL)", "END"}) << false;
    QTest::newRow("classic: CRLF line ends") << joined(kClassic, "\r\n") << false;

    // Classic files with one irregular line: the column rules read the rest of the file as ever.
    QTest::newRow("classic: the relations section named in other letters")
        << joined(replaced(kClassic, "[RELATIONS]", {"[Relations]"})) << false;
    QTest::newRow("classic: the files section named in small letters")
        << joined(replaced(kClassic, "[FILES]", {"[files]"})) << false;
    // The lines land between [DICTIONARY] and [FILES]. kLater has the same two headers, so they
    // must not settle the choice by themselves.
    QTest::newRow("classic: a version header and a subsection before the files")
        << joined(inserted(kClassic, "[DICTIONARY]", {"[VERSION2]", "[LONGDESC]", "!Depots and crates"}))
        << false;
    QTest::newRow("classic: a !!> list after a key's attribute line")
        << joined(inserted(kClassic, attributes(",AUTO"), {"!!> IDENT(2),USAGE(Key)"})) << false;
    // Index 2 is Depot's FILE line, after the two section headers. A line added above it in
    // kClassic would move this insertion elsewhere without any failure from the lookup.
    QTest::newRow("classic: a !!> list after a file line")
        << joined(inserted(kClassic, kClassic[2], {"!!> IDENT(1)"})) << false;
    QTest::newRow("classic: a long !!> list in a record block, read as a field")
        << joined(inserted(kClassic, attributes(",PICTURE(@s30)"),
                           {"!!> IDENT(7),PROMPT('&Name:'),HEADER('Name'),PICTURE(@s30)"}))
        << false;
    QTest::newRow("classic: a Record line one column to the right")
        << joined(replaced(kClassic, kRecord, {" " + kRecord})) << false;
    QTest::newRow("classic: a Record line with one blank too many")
        << joined(replaced(kClassic, kRecord, {"Record                    RECORD"})) << false;
    // The later row with fields only has exactly this Record line and expects the other answer, so
    // the spelling of one Record line cannot decide; the rest of the dictionary has to.
    QTest::newRow("classic: a Record line written with one blank")
        << joined(replaced(kClassic, kRecord, {"Record RECORD"})) << false;
    QTest::newRow("classic: a field typed one column to the left")
        << joined(replaced(kClassic, field("DEP:Name", "STRING(30)"), {field("DEP:Name", "STRING(30)", 27)}))
        << false;
    // The label is 27 characters long, which leaves no blank before a type in column 28.
    QTest::newRow("classic: a field label that runs into the type column")
        << joined(replaced(kClassic, field("DEP:Town", "STRING(20)"),
                           {field("DEP:TownWhereTheDepotStands", "STRING(20)")}))
        << false;
    // DepotName is followed by a blank line in the base already, so the memo ends up with a blank
    // line on both sides, and the Record line still follows a blank one.
    QTest::newRow("classic: a memo declared between the keys and the record")
        << joined(inserted(kClassic, "DepotName            KEY(DEP:Name),DUP,NOCASE", {"", "Notes MEMO(200)"}))
        << false;
    QByteArrayList unclosed = kClassic;
    // Removing that line puts Crate's FILE line directly under the END of Depot's block. The index
    // is looked up in the copy, so kClassic itself stays whole for the other rows.
    unclosed.removeAt(unclosed.indexOf(kBlockEnd) + 1);  // the blank line after the first block
    QTest::newRow("classic: a record block not closed by a blank line") << joined(unclosed) << false;

    // The later layout in the shapes the exports have.
    QTest::newRow("later: the base dictionary") << joined(kLater) << true;
    QTest::newRow("later: CRLF line ends") << joined(kLater, "\r\n") << true;
    QTest::newRow("later: lone CR line ends") << joined(kLater, "\r") << true;
    QTest::newRow("later: without the headers, subsections and !!> lists") << joined([] {
        QByteArrayList lines;
        // The test for "!" drops both the description lines and the !!> lists, while the "!Depots"
        // at the end of a FILE line stays. The headers [DICTIONARY], [FILES] and [RELATIONS] stay
        // too.
        for (const QByteArray &line : kLater)
            if (!line.startsWith("[V") && !line.startsWith("[L") && !line.startsWith("!"))
                lines << line;
        return lines;
    }()) << true;
    // Changes the Record line of all three files. The fields and keys keep the later form, and
    // they must outweigh Record lines that stand in the classic columns.
    QTest::newRow("later: Record lines in the classic columns")
        << joined(substituted(kLater, "Record RECORD,PRE()", kRecord)) << true;
    QTest::newRow("later: fields only, no keys and no relations")
        << joined({"[DICTIONARY]", "Depot FILE,DRIVER('DRVX'),PRE(DEP)", "Record RECORD", "Number SHORT",
                   "Name STRING(30)", "END", "END"})
        << true;
    // Only the prefixes are in capitals, so labels such as Depot and Crate are left alone.
    // PRE(DEP) becomes PRE(DEPO1) and DEP:Number becomes DEPO1:Number, while keys and relations
    // still name the same prefixes.
    QTest::newRow("later: prefixes of four and five letters")
        << joined(substituted(substituted(substituted(kLater, "DEP", "DEPO1"), "CRT", "CRAT"), "TRK", "TRUCK"))
        << true;
    // The tabs are put in first. Crate's FILE line holds no STRING, so it is unchanged and
    // replaced() still finds it; the second half of the declaration then starts with blanks
    // instead of a label.
    QTest::newRow("later: tabs after the labels, a declaration continued with |") << joined(
        replaced(substituted(kLater, " STRING", "\tSTRING"), "Crate FILE,DRIVER('DRVX'),PRE(CRT),RECLAIM",
                 {"Crate FILE,DRIVER('DRVX'), |", "     PRE(CRT),RECLAIM"})) << true;

    // Lines longer than the chooser's buffer, and a dictionary of more than a megabyte.
    QTest::newRow("classic: after a line longer than the buffer")
        << joined(QByteArrayList{QByteArray(300000, 'x')} + kClassic) << false;
    // The long line carries no sign of either layout, so the same answer as without it shows that
    // reading picks up again at the line that follows.
    QTest::newRow("later: after a line longer than the buffer")
        << joined(QByteArrayList{QByteArray(300000, 'x')} + kLater) << true;
    QByteArrayList manyFields = {"Big FILE,DRIVER('DRVX'),PRE(BIG)", "Record RECORD"};
    // Each turn adds two lines, a field and its list, to the two already there, so the loop ends
    // at 32000 lines with 15999 fields. The list's size goes into the label, which makes the
    // labels Amount2, Amount4 and so on, with no duplicates.
    while (manyFields.size() < 32000)
        manyFields << "Amount" + QByteArray::number(manyFields.size()) + " DECIMAL(9,2)"
                   << "!!> PICTURE(@n12.2),MESSAGE('An amount of money')";
    QTest::newRow("later: sixteen thousand fields") << joined(manyFields) << true;
}

void tst_LayoutChooser::choosesByContent()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, declarations);
    const Layout expected = declarations ? Layout::Declarations : Layout::Classic;
    // The length is passed along, so the text needs no closing zero byte and the empty row becomes
    // an empty view.
    QCOMPARE(chooseLayoutOfText(std::string_view(text.constData(), text.size())), expected);
    // The same bytes read from a file, through the chooser's own buffer.
    test::ScratchDirectory scratch;
    // A scratch directory is made for each row, so no row reads the file another one wrote.
    scratch.write("In.TXD", text.toStdString());
    QCOMPARE(chooseLayout(scratch.file("In.TXD").string()), expected);
    // The import's first pass chooses the same.
    QCOMPARE(surveyTxdFile(scratch.file("In.TXD").string()).layout, expected);
}

void tst_LayoutChooser::choosesForKeptDictionaries_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("declarations");
    // The folder or the ending of the file name states the expected layout: a dictionary added to
    // one of these places is checked without a change here, but it must lie in the right one.
    const QString data = QStringLiteral(SCHEMIX_TEST_DATA);
    QStringList classic = dictionaries(data + QStringLiteral("/import/classic"), QStringLiteral("*.txd"));
    classic << dictionaries(QStringLiteral(SCHEMIX_SOURCE_DIR "/samples"), QStringLiteral("*.TXD"));
    classic << dictionaries(data + QStringLiteral("/import/both"), QStringLiteral("*.classic.txd"));
    QStringList later = dictionaries(data + QStringLiteral("/import/later"), QStringLiteral("*.txd"));
    later << dictionaries(data + QStringLiteral("/import/both"), QStringLiteral("*.later.txd"));
    // Without rows the test would check nothing, so a wrong data path has to fail here.
    QVERIFY(!classic.isEmpty() && !later.isEmpty());
    for (const QString &path : classic)
        QTest::newRow(qPrintable(QStringLiteral("classic: ") + QFileInfo(path).fileName())) << path << false;
    for (const QString &path : later)
        QTest::newRow(qPrintable(QStringLiteral("later: ") + QFileInfo(path).fileName())) << path << true;
}

void tst_LayoutChooser::choosesForKeptDictionaries()
{
    QFETCH(QString, path);
    QFETCH(bool, declarations);
    // These dictionaries go through the chooser that takes a path; the rows of choosesByContent
    // cover the one for text in memory.
    QCOMPARE(chooseLayout(path.toStdString()), declarations ? Layout::Declarations : Layout::Classic);
}

// Covers a path that cannot be opened and a folder, which has no text to read. Both must return
// the classic layout like any other answer, so a caller cannot tell from it that the reading
// failed.
void tst_LayoutChooser::unreadableFileIsClassic()
{
    QCOMPARE(chooseLayout(SCHEMIX_TEST_DATA "/import/no such file.txd"), Layout::Classic);
    QCOMPARE(chooseLayout(SCHEMIX_TEST_DATA "/import"), Layout::Classic);
}

// Supplies a main() without a GUI, so the test needs no display. The moc file is included below
// because the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(tst_LayoutChooser)
#include "tst_layout_chooser.moc"
