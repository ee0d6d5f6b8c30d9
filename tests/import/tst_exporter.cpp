// The text forms of the tables: what the headless export prints and the golden tests compare.
// One small dictionary is imported, then each table is written and compared whole.
#include "import/exporter.h"
#include "import/import_process.h"
#include "store/globals.h"
#include "support/import_run.h"
#include "support/test_support.h"

#include <QtTest>

#include <sstream>

using namespace schemix;
using namespace schemix::import;

class tst_Exporter : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void initTestCase();
    void cleanupTestCase();
    void writesTables_data();
    void writesTables();

private:
    std::unique_ptr<test::ScratchDirectory> m_scratch;
};

// A field whose message holds a quote, a comma and a backslash, a tab in its help, a Windows-1252
// letter in its name, and a relation whose child file keeps its leading blanks.
void tst_Exporter::initTestCase()
{
    m_scratch = std::make_unique<test::ScratchDirectory>();
    initialiseGlobals();
    m_scratch->write("quotes.txd", "Note FILE,DRIVER('KSAM'),PRE(NOT)\n"
                                   "Record                   RECORD\n"
                                   "NOT:Caf\xe9                   STRING(5)\n"
                                   "                    ,MESSAGE('Say \"hi\", then \\ go'),HELP('a\tb')\n"
                                   "\n"
                                   "[RELATIONS]\n"
                                   "    RELATION,ONE:MANY,UPDATE(CASCADE)\n"
                                   "Note FILE(KeyNote)\n"
                                   "  Line RELATED_FILE(KeyLine)\n"
                                   "      END\n      END\n      END\n");
    QCOMPARE(test::importWhole("quotes.txd", Layout::Classic)->result(), 1);
}

void tst_Exporter::cleanupTestCase() { m_scratch.reset(); }

void tst_Exporter::writesTables_data()
{
    QTest::addColumn<QString>("table");  // empty: every table as JSON Lines
    QTest::addColumn<QString>("expected");

    // CSV has no escapes: the tab is written as its visible stand-in (JSON escapes it).
    QTest::newRow("csv quotes a value with a quote or comma, doubling its quotes")
        << "Fields"
        << QString::fromUtf8(
               "FIE:SYSID,FIE:FILEID,FIE:FIELDNAME,FIE:TYPE,FIE:SCREENPICTURE,FIE:MESSAGE,FIE:HELP\r\n"
               "1,1,NOT:Café,STRING(5),,\"Say \"\"hi\"\", then \\ go\",a␉b\r\n");
    QTest::newRow("csv keeps leading blanks and drops trailing ones")
        << "relations"
        << "REL:SYSID,REL:PARENTFILE,REL:CHILDFILE,REL:PARENTKEY,REL:CHILDKEY,REL:PARENTORDER,"
           "REL:CHILDORDER,REL:PARENTLEAF,REL:CHILDLEAF,REL:UPDATE,REL:DELETE\r\n"
           "1,Note,  Line,KeyNote,KeyLine,0,0,0,0,C,\r\n";
    QTest::newRow("json lines in table order with escapes and decoded text")
        << ""
        << QString::fromUtf8(
               "{\"table\":\"Files\",\"FIL:SYSID\":1,\"FIL:NAME\":\"Note\",\"FIL:PRE\":\"NOT\","
               "\"FIL:DRIVER\":\"KSAM\",\"FIL:CREATE\":\"\",\"FIL:RECLAIM\":\"\",\"FIL:THREADED\":\"\","
               "\"FIL:BINDABLE\":\"\",\"FIL:OEM\":\"\",\"FIL:PARENTFLAG\":0,\"FIL:CHILDFLAG\":0,"
               "\"FIL:FULLPATH\":\"\"}\n"
               "{\"table\":\"Fields\",\"FIE:SYSID\":1,\"FIE:FILEID\":1,\"FIE:FIELDNAME\":\"NOT:Café\","
               "\"FIE:TYPE\":\"STRING(5)\",\"FIE:SCREENPICTURE\":\"\","
               "\"FIE:MESSAGE\":\"Say \\\"hi\\\", then \\\\ go\",\"FIE:HELP\":\"a\\tb\"}\n"
               "{\"table\":\"Relations\",\"REL:SYSID\":1,\"REL:PARENTFILE\":\"Note\","
               "\"REL:CHILDFILE\":\"  Line\",\"REL:PARENTKEY\":\"KeyNote\",\"REL:CHILDKEY\":\"KeyLine\","
               "\"REL:PARENTORDER\":0,\"REL:CHILDORDER\":0,\"REL:PARENTLEAF\":0,\"REL:CHILDLEAF\":0,"
               "\"REL:UPDATE\":\"C\",\"REL:DELETE\":\"\"}\n");
}

void tst_Exporter::writesTables()
{
    QFETCH(QString, table);
    QFETCH(QString, expected);

    std::ostringstream out;
    std::string problem;
    if (table.isEmpty()) {
        QVERIFY2(exportJsonl(out, &problem), problem.c_str());
    } else {
        const auto which = tableFromName(table.toStdString());
        QVERIFY(which);
        QVERIFY2(exportCsv(out, *which, &problem), problem.c_str());
    }
    QCOMPARE(QString::fromStdString(out.str()), expected);
    QCOMPARE(FILESOPENCOUNT + FIELDSOPENCOUNT + KEYSOPENCOUNT + KEYFIELDSOPENCOUNT + RELATIONSOPENCOUNT, 0);
}

QTEST_GUILESS_MAIN(tst_Exporter)
#include "tst_exporter.moc"
