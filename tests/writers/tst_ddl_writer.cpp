// The SQL of a dictionary: golden files for both dialects on a classic and a later-layout
// dictionary and on one that holds every type keyword and every way a key or relation can fail
// to map; and the SQLite text of every dictionary fixture run by a real sqlite3.
#include "writers/ddl_writer.h"

#include "support/dictionary_fixture.h"
#include "support/test_support.h"

#include <QProcess>
#include <QStandardPaths>

#include <sstream>

using namespace schemix;
namespace fs = std::filesystem;

// Fixtures are turned into SQL by ddlOf, and the text is judged in two ways: against golden files,
// and by a real sqlite3 process through sqliteErrors, where an empty answer means success. Each
// slot ending in _data fills a table, and QtTest then runs the slot of the same name once for each
// row. The key rule rows go in after the generated tables, to see what the keys let in. The last
// test builds its dictionary in memory instead of importing one, because it needs names of exact
// lengths.
class tst_DdlWriter : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void matchesGolden_data();
    void matchesGolden();
    void sqliteLoadsIt_data();
    void sqliteLoadsIt();
    void sqliteKeyRulesHold_data();
    void sqliteKeyRulesHold();
    void longNamesStayDistinct();
};

namespace {

// What sqlite3 -bail says on stderr when it runs `sql` and then checks the foreign keys.
QByteArray sqliteErrors(const std::string &sql)
{
    // A missing tool is reported through the same return value as an SQL error, so sqliteLoadsIt
    // fails with this text instead of passing without having run anything.
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty())
        return "sqlite3 is not installed (scripts/setup installs it)";
    QProcess process;
    // The database lives in memory, so each call starts empty and leaves no file behind.
    process.start(sqlite3, {QStringLiteral("-bail"), QStringLiteral(":memory:")});
    if (!process.waitForStarted())
        return "sqlite3 does not start";
    process.write(QByteArray::fromStdString(sql));
    process.write("PRAGMA foreign_key_check;\n");
    // sqlite3 reads statements until its input ends. Without this close it would keep waiting and
    // the call below would run into its 60 second limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return "sqlite3 does not finish";
    const QByteArray errors = process.readAllStandardError();
    // Empty is returned only when stderr is empty and the exit code is zero. A silent failure gets
    // a text of its own so that it cannot pass for success.
    return errors.isEmpty() && process.exitCode() != 0 ? QByteArray("sqlite3 failed") : errors;
}

std::string ddlOf(const fs::path &txd, writers::SqlDialect dialect)
{
    test::ScratchDirectory scratch;
    const auto dictionary = test::importedDictionary(txd);
    // A failed import gives an empty string, which the callers check for before they look at the
    // SQL.
    if (!dictionary)
        return {};
    std::ostringstream out;
    writers::writeDdl(out, *dictionary, dialect);
    return out.str();
}

}  // namespace

void tst_DdlWriter::matchesGolden_data()
{
    // QFETCH finds these columns by name and type, and each row below must stream its values in
    // this order.
    QTest::addColumn<QString>("txd");
    QTest::addColumn<bool>("postgresql");
    QTest::addColumn<QString>("golden");
    const QString sample = QString::fromStdString(test::bundledSample().string());
    const QString later = QString::fromStdString(test::dataFile("import/later/order_entry.txd").string());
    const QString types = QString::fromStdString(test::dataFile("writers/every_type.txd").string());
    QTest::newRow("classic sample, sqlite") << sample << false << "bundled_sample.ddl-sqlite.expected";
    QTest::newRow("classic sample, postgresql") << sample << true << "bundled_sample.ddl-postgresql.expected";
    QTest::newRow("later layout, sqlite") << later << false << "order_entry.ddl-sqlite.expected";
    QTest::newRow("later layout, postgresql") << later << true << "order_entry.ddl-postgresql.expected";
    QTest::newRow("every type and failure, sqlite") << types << false << "every_type.ddl-sqlite.expected";
    QTest::newRow("every type and failure, postgresql")
        << types << true << "every_type.ddl-postgresql.expected";
    const QString rules = QString::fromStdString(test::dataFile("writers/key_rules.txd").string());
    QTest::newRow("key rules, sqlite") << rules << false << "key_rules.ddl-sqlite.expected";
    QTest::newRow("key rules, postgresql") << rules << true << "key_rules.ddl-postgresql.expected";
    const QString numbers = QString::fromStdString(test::dataFile("writers/mixed_numbers.txd").string());
    QTest::newRow("mixed number types, sqlite") << numbers << false << "mixed_numbers.ddl-sqlite.expected";
    QTest::newRow("mixed number types, postgresql")
        << numbers << true << "mixed_numbers.ddl-postgresql.expected";
    // Prefixes of three, four and five letters, two beginning alike: every key and relation
    // resolves, the same in both layouts.
    for (const char *layout : {"classic", "later"}) {
        const QString prefixes = QString::fromStdString(
            test::dataFile(std::string("import/") + layout + "/long_prefixes.txd").string());
        // The layout is part of the row name, as in "long prefixes, classic, sqlite", because both
        // layouts share one golden file and a failure must tell which of them differs.
        QTest::newRow(qPrintable(QStringLiteral("long prefixes, %1, sqlite").arg(QLatin1String(layout))))
            << prefixes << false << "long_prefixes.ddl-sqlite.expected";
        QTest::newRow(qPrintable(QStringLiteral("long prefixes, %1, postgresql").arg(QLatin1String(layout))))
            << prefixes << true << "long_prefixes.ddl-postgresql.expected";
    }
}

void tst_DdlWriter::matchesGolden()
{
    QFETCH(QString, txd);
    QFETCH(bool, postgresql);
    QFETCH(QString, golden);
    const std::string ddl = ddlOf(txd.toStdString(),
                                  postgresql ? writers::SqlDialect::PostgreSql : writers::SqlDialect::Sqlite);
    // Checked first, so that a failed import is not reported as a difference from the golden file.
    QVERIFY(!ddl.empty());
    QVERIFY(test::matchesGolden(ddl, golden.toStdString()));
}

void tst_DdlWriter::sqliteLoadsIt_data()
{
    QTest::addColumn<QString>("txd");
    for (const fs::path &txd : test::dictionaryFixtures())
        QTest::newRow(txd.filename().string().c_str()) << QString::fromStdString(txd.string());
}

// Every statement is run; sqlite3 -bail stops at the first error and says so on stderr.
void tst_DdlWriter::sqliteLoadsIt()
{
    QFETCH(QString, txd);
    const std::string ddl = ddlOf(txd.toStdString(), writers::SqlDialect::Sqlite);
    QVERIFY(!ddl.empty());
    const QByteArray errors = sqliteErrors(ddl);
    // The message shown on failure is what sqlite3 itself said.
    QVERIFY2(errors.isEmpty(), errors.constData());
}

void tst_DdlWriter::sqliteKeyRulesHold_data()
{
    // The text is appended to the script as it stands, so each row must hold complete statements
    // with their semicolons.
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("accepted");
    // The two rows differ in Code alone; Alias, TaxNo and Branch are the same empty values in
    // both. They go in together only if the keys on those columns leave empty values out.
    QTest::newRow("keys that exclude empty values take two empty rows")
        << "INSERT INTO \"Account\" (\"Code\", \"Alias\", \"TaxNo\", \"Branch\") VALUES ('c1', '', '', 0), ('c2', '', '', 0);"
        << true;
    // The codes e1 and e2 differ, so the refusal has to come from the repeated pair T-1 and 3.
    QTest::newRow("a partial key still refuses two equal values")
        << "INSERT INTO \"Account\" (\"Code\", \"TaxNo\", \"Branch\") VALUES ('e1', 'T-1', 3), ('e2', 'T-1', 3);"
        << false;
    QTest::newRow("a key that ignores case refuses the same code in capitals")
        << "INSERT INTO \"Account\" (\"Code\") VALUES ('ab1'), ('AB1');" << false;
    // Here too the codes differ, which leaves Smith against SMITH as the only clash.
    QTest::newRow("a partial key that ignores case refuses a name in capitals")
        << "INSERT INTO \"Account\" (\"Code\", \"Alias\") VALUES ('f1', 'Smith'), ('f2', 'SMITH');" << false;
    // Account 1 is there for the foreign key only when the autonumbered key numbered it.
    QTest::newRow("the autonumbered key numbers the rows for the foreign keys")
        << "INSERT INTO \"Account\" (\"Code\") VALUES ('ab1');"
           "INSERT INTO \"Ledger\" (\"AccCode\", \"AccNo\", \"Entry\") VALUES ('ab1', 1, 1);"
        << true;
    // SQLite compares a foreign key value by the collation of the parent column, so AB1 finds ab1
    // when Account.Code ignores case.
    QTest::newRow("a foreign key to a key that ignores case finds the code in capitals")
        << "INSERT INTO \"Account\" (\"Code\") VALUES ('ab1');"
           "INSERT INTO \"Ledger\" (\"AccCode\") VALUES ('AB1');"
        << true;
    QTest::newRow("a foreign key refuses a code that is not there")
        << "INSERT INTO \"Ledger\" (\"AccCode\") VALUES ('zz9');" << false;
}

// The SQLite text of the key rules fixture with rows added, foreign keys on: what the keys let in.
void tst_DdlWriter::sqliteKeyRulesHold()
{
    QFETCH(QString, rows);
    QFETCH(bool, accepted);
    const std::string ddl = ddlOf(test::dataFile("writers/key_rules.txd"), writers::SqlDialect::Sqlite);
    QVERIFY(!ddl.empty());
    const QByteArray errors = sqliteErrors("PRAGMA foreign_keys = ON;\n" + ddl + rows.toStdString() + "\n");
    QVERIFY2(errors.isEmpty() == accepted, errors.isEmpty() ? "accepted" : errors.constData());
}

// Index names longer than PostgreSQL keeps (63 bytes) are cut, and two that the cut would make
// the same stay apart.
void tst_DdlWriter::longNamesStayDistinct()
{
    model::Dictionary dictionary;
    model::File file;
    file.label = std::string(30, 'F');
    file.fields.push_back({1, "Id", "LONG", "", "", ""});
    // Each key name has 40 characters, so file label, underscore and key name make 30 + 1 + 40 =
    // 71, over the limit of 63. The names differ only in their last character, which the cut
    // removes.
    for (const char last : {'1', '2'})
        file.keys.push_back({0, std::string(39, 'K') + last, "KEY", {"Id"}, false, false, true, false, false});
    dictionary.files.push_back(file);
    // The names are resolved once the file is in the dictionary; push_back copied it, so later
    // changes to the local file would not count.
    dictionary.resolveNames();
    for (const auto dialect : {writers::SqlDialect::Sqlite, writers::SqlDialect::PostgreSql}) {
        std::ostringstream out;
        writers::writeDdl(out, dictionary, dialect);
        // 30 + 1 + 32 = 63, the longest name that fits.
        const std::string base = std::string(30, 'F') + "_" + std::string(32, 'K');
        QVERIFY(out.str().find("CREATE INDEX \"" + base + "\" ON") != std::string::npos);
        // The second index gives up two more characters for its suffix: 61 + 2 is again 63.
        QVERIFY(out.str().find("CREATE INDEX \"" + base.substr(0, 61) + "_2\" ON") != std::string::npos);
        if (dialect == writers::SqlDialect::Sqlite) {
            const QByteArray errors = sqliteErrors(out.str());
            QVERIFY2(errors.isEmpty(), errors.constData());
        }
    }
}

// The tests need no window system, so a QCoreApplication is enough. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_DdlWriter)
#include "tst_ddl_writer.moc"
