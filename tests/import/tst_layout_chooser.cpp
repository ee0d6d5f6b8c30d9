// The layout chooser on both sides of its rule: files in the classic layout, with the edge cases
// the column rules allow, stay with the column rules; files that hold what the classic layout
// never has go to the declaration reader. Every dictionary kept under tests/data and the bundled
// sample are checked too.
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

QByteArray field(const char *label, const char *type, int column = 28)
{
    return QByteArray::fromStdString(schemix::test::field(label, type, column));
}

QByteArray lines(std::initializer_list<QByteArray> list, const char *lineEnd = "\n")
{
    QByteArrayList result(list);
    return result.join(lineEnd);
}

const QByteArray kRecord = "Record                   RECORD";
const QByteArray kFile = "Orders               FILE,DRIVER('DRVX'),PRE(ORD)";
const QByteArray kKey = "KeyNo                KEY(ORD:No),PRIMARY";
const QByteArray kAttributes = "                     ,PICTURE(@n7)";
const QByteArray kEnd = "                         END";

QStringList dictionaries(const QString &directory, const QString &pattern)
{
    QStringList paths;
    const QDir dir(directory);
    for (const QString &name : dir.entryList({pattern}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

} // namespace

class tst_LayoutChooser : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void choosesByContent_data();
    void choosesByContent();
    void choosesForKeptDictionaries_data();
    void choosesForKeptDictionaries();
    void unreadableFileIsClassic();
};

void tst_LayoutChooser::choosesByContent_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("declarations");

    // Classic: whatever the column rules read, with their edge cases.
    QTest::newRow("classic: headers, file, keys, record block, relations")
        << lines({"[DICTIONARY]", "[FILES]", kFile, kKey, "                     ,AUTO", "", kRecord,
                  field("ORD:No", "LONG"), kAttributes, kEnd, "", "[RELATIONS]",
                  "              RELATION,ONE:MANY,UPDATE(CASCADE)",
                  "Orders          FILE(ORD:KeyNo)", "Lines          RELATED_FILE(LIN:KeyOrder)",
                  "      END    ", "      END    ", "      END    "})
        << false;
    QTest::newRow("classic: empty file") << QByteArray() << false;
    QTest::newRow("classic: headers with text after them")
        << lines({"[DICTIONARY] x", "[FILES]x", "[RELATIONS] trailing"}) << false;
    QTest::newRow("classic: type at column 28 is the classic column")
        << lines({kRecord, field("Company", "STRING(30)"), kAttributes}) << false;
    QTest::newRow("classic: label longer than 27 spills into the type column")
        << lines({kRecord, field("A_Label_Of_More_Than_27_Chars", "LONG", 31), kAttributes}) << false;
    QTest::newRow("classic: MEMO typed at column 28 inside a record block")
        << lines({kRecord, field("Notes", "MEMO(200)"), kAttributes}) << false;
    QTest::newRow("classic: relations read as record-block lines after a header inside a block")
        << lines({kRecord, field("ORD:No", "LONG"), kAttributes, "[RELATIONS]",
                  "              RELATION,ONE:MANY", "Orders FILE(ORD:KeyNo)",
                  "Lines RELATED_FILE(LIN:KeyOrder)"})
        << false;
    QTest::newRow("classic: short declaration as a field's attribute line")
        << lines({kRecord, field("ORD:No", "LONG"), "Misc STRING(20),PICTURE(@s20)"}) << false;
    QTest::newRow("classic: Record line as a key's attribute line opens no block")
        << lines({kFile, kKey, kRecord, "Count LONG"}) << false;
    QTest::newRow("classic: Record line as a field's attribute line stays in the block")
        << lines({kRecord, field("ORD:No", "LONG"), kRecord, field("ORD:Date", "LONG"), kAttributes})
        << false;
    QTest::newRow("classic: indented lines in a block are passed over")
        << lines({kRecord, "  Inner GROUP", "     Zip STRING(5)", kEnd}) << false;
    QTest::newRow("classic: a block closed by a blank line, then a short line outside it")
        << lines({kRecord, field("ORD:No", "LONG"), kAttributes, "", "Count LONG"}) << false;
    QTest::newRow("classic: Record line with attributes; \"!!\" comments and \"!!>\" past the start")
        << lines({kFile, kRecord + ",PRE()", field("ORD:No", "LONG"), "                     ,PICTURE(@n7) !!> x",
                  "", "!! note", "!!note >"})
        << false;
    QTest::newRow("classic: a !!> list as a key's attribute line, read by the column rules alike")
        << lines({"[DICTIONARY]", kFile, "KeyNo KEY(ORD:No)", "!!> IDENT(1),AUTO"}) << false;
    QTest::newRow("classic: a !!> list as a field's attribute line")
        << lines({kRecord, field("ORD:No", "LONG"), "!!> PICTURE(@n7)"}) << false;
    // The classic arrangement with a "!!> IDENT(n)" after each file line: the column rules pass
    // over those lines.
    const QByteArray kFlaggedFile = "Lines                FILE,DRIVER('DRVX'),PRE(LIN),CREATE,THREAD";
    QTest::newRow("classic: a !!> list after each file line, keys, fields and relations as classic")
        << lines({"[DICTIONARY]", "[FILES]", kFile, "!!> IDENT(1)", kKey, "                     ,AUTO",
                  kRecord, field("ORD:No", "LONG"), kAttributes, kEnd, "", kFlaggedFile,
                  "!!> IDENT(2),USAGE(File)", "KeyOrder             KEY(LIN:Order),DUP,NOCASE", "",
                  kRecord, field("LIN:Order", "LONG"), "", kEnd, "", "[RELATIONS]",
                  "              RELATION,ONE:MANY", "Orders          FILE(ORD:KeyNo)",
                  "Lines          RELATED_FILE(LIN:KeyOrder)", "      END    ", "      END    ",
                  "      END    "})
        << false;
    QTest::newRow("classic: a !!> list after a file line, indented, CRLF line ends")
        << lines({kFile, "  \t!!>IDENT(1)", kRecord, field("ORD:No", "LONG"), kAttributes}, "\r\n")
        << false;
    QTest::newRow("classic: a !!> list after a file line and nothing else")
        << lines({kFile, "!!> IDENT(1)"}) << false;

    // Declarations: what the classic layout never has.
    QTest::newRow("later: a header line before the dictionary")
        << lines({"[VERSION2]", "[DICTIONARY]", "[FILES]"}) << true;
    QTest::newRow("later: a subsection") << lines({"[FILES]", "[LONGDESC]", "!A note"}) << true;
    QTest::newRow("later: aliases") << lines({"[FILES]", "[ALIASES]"}) << true;
    QTest::newRow("later: field type at column 27 inside a record block")
        << lines({kRecord, field("Company", "STRING(30)", 27)}) << true;
    QTest::newRow("later: field declaration with one blank, after a classic field")
        << lines({kRecord, field("ORD:No", "LONG"), kAttributes, "City STRING(20)"}) << true;
    QTest::newRow("later: group member right after a group, no attribute lines")
        << lines({kRecord, "Address GROUP", "Street STRING(40)"}) << true;
    QTest::newRow("later: MEMO declared between the keys and the record")
        << lines({kFile, kKey, "                     ,AUTO", "Notes MEMO(2000)"}) << true;
    QTest::newRow("later: BLOB right after a key, where the key's attribute line would be")
        << lines({kFile, kKey, "Photo BLOB,BINARY"}) << true;
    QTest::newRow("later: a !!> list after a key's attribute line")
        << lines({kFile, kKey, "                     ,AUTO", "!!> IDENT(2)"}) << true;
    QTest::newRow("later: an indented !!> list after a field's attribute line")
        << lines({kRecord, field("ORD:No", "LONG"), kAttributes, "\t  !!>PICTURE(@n7)"}) << true;
    QTest::newRow("later: a second !!> list after a file line's own")
        << lines({kFile, "!!> IDENT(1)", "!!> USAGE(File)"}) << true;
    QTest::newRow("later: a !!> list right after a Record line")
        << lines({kFile, kRecord, "!!> IDENT(1)", field("ORD:No", "LONG"), kAttributes}) << true;
    QTest::newRow("later: RECORD after one blank") << lines({kFile, "Record RECORD", "No LONG"}) << true;
    QTest::newRow("later: RECORD after a tab, with a prefix")
        << lines({kFile, "Rec\tRECORD,PRE()", "No\tLONG"}) << true;
    QTest::newRow("later: CRLF line ends")
        << lines({kRecord, "Company STRING(30)  !Company's name"}, "\r\n") << true;
    QTest::newRow("later: lone CR line ends") << lines({kRecord, "City STRING(20)"}, "\r") << true;
    // Lines longer than the chooser looks ahead for a line end, with each kind of line end.
    const QByteArray longLine(1500, 'x');
    const QByteArray longIndented = QByteArray(21, ' ') + longLine;  // passed over in a block
    for (const char *end : {"\n", "\r", "\r\n"}) {
        const QByteArray name = QByteArray(end).replace('\r', "CR").replace('\n', "LF");
        QTest::newRow(("classic: long lines ending in " + name).constData())
            << lines({longLine, kRecord, field("ORD:No", "LONG"), kAttributes, longLine}, end) << false;
        QTest::newRow(("later: a declaration after a long line ending in " + name).constData())
            << lines({longLine, kRecord, longIndented, "City STRING(20)"}, end) << true;
    }
    // Files larger than the chooser's buffer: evidence after a megabyte, after a line longer than
    // the buffer, and a CRLF whose CR ends one read and whose LF begins the next (a file line and
    // its "!!>" list stay next to each other).
    QByteArray classicBlocks;
    while (classicBlocks.size() < (1 << 20))
        classicBlocks += lines({kFile, kRecord, field("ORD:No", "LONG"), kAttributes, kEnd, "", ""});
    QTest::newRow("classic: a megabyte of classic lines") << classicBlocks << false;
    QTest::newRow("later: a declaration after a megabyte of classic lines")
        << classicBlocks + lines({kRecord, "City STRING(20)"}) << true;
    QTest::newRow("later: a declaration after a line longer than the buffer")
        << lines({QByteArray(300000, 'x'), kRecord, "City STRING(20)"}) << true;
    const QByteArray fileLineEndingAtRead = kFile.leftJustified(256 * 1024 - 1, ' ');
    QTest::newRow("classic: a file line's CRLF split between two reads, its !!> list after it")
        << lines({fileLineEndingAtRead, "!!> IDENT(1)", kRecord, field("ORD:No", "LONG"), kAttributes}, "\r\n")
        << false;
}

void tst_LayoutChooser::choosesByContent()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, declarations);
    const Layout expected = declarations ? Layout::Declarations : Layout::Classic;
    QCOMPARE(chooseLayoutOfText(std::string_view(text.constData(), text.size())), expected);
    // The same bytes read from a file, through the chooser's own buffer.
    test::ScratchDirectory scratch;
    scratch.write("In.TXD", text.toStdString());
    QCOMPARE(chooseLayout(scratch.file("In.TXD").string()), expected);
    // The import's first pass, which also runs the readers until each has made a record, chooses
    // the same.
    QCOMPARE(surveyTxdFile(scratch.file("In.TXD").string()).layout, expected);
}

void tst_LayoutChooser::choosesForKeptDictionaries_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("declarations");
    const QString data = QStringLiteral(SCHEMIX_TEST_DATA);
    QStringList classic = dictionaries(data + QStringLiteral("/import/classic"), QStringLiteral("*.txd"));
    classic << dictionaries(QStringLiteral(SCHEMIX_SOURCE_DIR "/samples"), QStringLiteral("*.TXD"));
    const QStringList later = dictionaries(data + QStringLiteral("/import/later"), QStringLiteral("*.txd"));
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
    QCOMPARE(chooseLayout(path.toStdString()), declarations ? Layout::Declarations : Layout::Classic);
}

void tst_LayoutChooser::unreadableFileIsClassic()
{
    QCOMPARE(chooseLayout(SCHEMIX_TEST_DATA "/import/no such file.txd"), Layout::Classic);
    QCOMPARE(chooseLayout(SCHEMIX_TEST_DATA "/import"), Layout::Classic);
}

QTEST_GUILESS_MAIN(tst_LayoutChooser)
#include "tst_layout_chooser.moc"
