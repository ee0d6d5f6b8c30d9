// The PostgreSQL text of the DDL run by a real PostgreSQL 15 server of the test's own: every
// dictionary fixture and the largest generated dictionary load without an error, and the catalog
// then holds every table, key and foreign key the text declares; the rules of the keys (identity,
// ignoring case, empty values excluded) and the foreign keys between different number types hold
// on rows.
#include "writers/ddl_writer.h"

#include "support/dictionary_fixture.h"
#include "support/postgres_cluster.h"
#include "support/program_run.h"
#include "support/test_support.h"

#include <QRegularExpression>

#include <memory>
#include <sstream>

using namespace schemix;
namespace fs = std::filesystem;

// One server, started in initTestCase(), serves all test functions, and each dictionary is loaded
// into a database of its own through load(). When initTestCase() skips or fails, Qt Test runs none
// of the test functions, so they use m_cluster without checking it.
class tst_DdlPostgresql : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void loadsEveryFixture_data();
    void loadsEveryFixture();
    void loadsTheLargestDictionary();
    void keyRulesHoldOnRows_data();
    void keyRulesHoldOnRows();
    void mismatchedNumbersJoin();

private:
    // Both overloads give the reason for a false result as a qWarning, which
    // failOnUnexpectedWarnings() turns into a failure of the test function as well. This one
    // imports the TXD and passes its DDL to the other.
    bool load(const QString &database, const fs::path &txd);
    bool load(const QString &database, const std::string &ddl, std::size_t relations);
    std::unique_ptr<test::PostgresCluster> m_cluster;  // stopped by its destructor on every way out
    // Counts the fixture databases, to give each a name that is not yet taken on the shared
    // server.
    int m_databases = 0;
    bool m_keyRulesTried = false;  // the rows of keyRulesHoldOnRows share one database
    // The outcome of that one load, checked by every row, so a failed load fails them all instead
    // of running SQL on a half-filled database.
    bool m_keyRulesLoaded = false;
};

namespace {

// The DDL of one dictionary with the number of its relations, taken from the dictionary itself so
// that load() can tell when the text has lost one.
struct Loaded {
    std::string ddl;
    std::size_t relations = 0;
};

// Imports the TXD inside a scratch directory that lasts for this call only; what the caller gets
// is an independent copy of the text and the count. The result is nullopt when the import gives no
// dictionary.
std::optional<Loaded> postgresqlDdlOf(const fs::path &txd)
{
    test::ScratchDirectory scratch;
    const auto dictionary = test::importedDictionary(txd);
    if (!dictionary)
        return std::nullopt;
    std::ostringstream out;
    writers::writeDdl(out, *dictionary, writers::SqlDialect::PostgreSql);
    return Loaded{out.str(), dictionary->relations.size()};
}

// The SQL of the text without its comments (no identifier of the fixtures holds "--").
QString withoutComments(const std::string &ddl)
{
    QString sql;
    for (const QString &line : QString::fromStdString(ddl).split(QLatin1Char('\n'))) {
        const qsizetype comment = line.indexOf(QLatin1String("--"));
        sql += (comment < 0 ? line : line.left(comment)) + QLatin1Char('\n');
    }
    return sql;
}

// Turns the doubled quotes inside an SQL identifier back into single ones, as the catalog stores
// the name: A""B becomes A"B. The outer quotes are already gone, being outside the captured group.
QString unquoted(const QString &name)
{
    QString text = name;
    return text.replace(QLatin1String("\"\""), QLatin1String("\""));
}

// What the text declares, one line each as catalogContents() gives it.
QStringList declared(const std::string &ddl)
{
    // Comments go first, because one that mentions a constraint or a table in SQL form would be
    // counted as a declaration.
    const QString sql = withoutComments(ddl);
    // A name is a run of characters other than quotes, or of doubled quotes: "A""B" is captured
    // whole as A""B instead of ending at its second quote.
    const QString name = QStringLiteral("\"((?:[^\"]|\"\")+)\"");
    QStringList found;
    QRegularExpression tables(QStringLiteral("CREATE TABLE ") + name);
    for (const auto &match : tables.globalMatch(sql))
        found << QStringLiteral("table|") + unquoted(match.captured(1));
    // The three kinds become the letters that pg_constraint keeps in contype, so these lines can
    // be compared with the catalog's as plain text.
    QRegularExpression constraints(QStringLiteral("CONSTRAINT ") + name
                                   + QStringLiteral(" (PRIMARY KEY|UNIQUE|FOREIGN KEY)"));
    for (const auto &match : constraints.globalMatch(sql)) {
        const QString kind = match.captured(2) == QLatin1String("PRIMARY KEY") ? QStringLiteral("p")
                             : match.captured(2) == QLatin1String("UNIQUE")    ? QStringLiteral("u")
                                                                               : QStringLiteral("f");
        found << QStringLiteral("constraint|") + kind + QLatin1Char('|') + unquoted(match.captured(1));
    }
    // The optional group decides the letter: it is empty for a plain index, giving d, and filled
    // for a unique one, giving u. The name is group 2 in both cases.
    QRegularExpression indexes(QStringLiteral("CREATE (UNIQUE )?INDEX ") + name);
    for (const auto &match : indexes.globalMatch(sql))
        found << QStringLiteral("index|")
                     + (match.captured(1).isEmpty() ? QStringLiteral("d") : QStringLiteral("u"))
                     + QLatin1Char('|') + unquoted(match.captured(2));
    found.sort();
    return found;
}

// The tables, the key and foreign key constraints, and the indexes no constraint made, of the
// public schema.
const char kCatalogContents[] = R"(
SELECT 'table|' || relname FROM pg_class WHERE relnamespace = 'public'::regnamespace AND relkind = 'r'
UNION ALL
SELECT 'constraint|' || contype::text || '|' || conname FROM pg_constraint
 WHERE connamespace = 'public'::regnamespace AND contype IN ('p', 'u', 'f')
UNION ALL
SELECT 'index|' || CASE WHEN i.indisunique THEN 'u' ELSE 'd' END || '|' || c.relname
  FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid
 WHERE c.relnamespace = 'public'::regnamespace
   AND i.indexrelid NOT IN (SELECT conindid FROM pg_constraint WHERE contype IN ('p', 'u'))
ORDER BY 1;
)";

QStringList lines(const QByteArray &output)
{
    QStringList found = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorted again in spite of the query's ORDER BY: the server follows the collation of its
    // database, which can differ from the QString order that declared() uses, and load() compares
    // the lists position by position.
    found.sort();
    return found;
}

// The relations the text lists as no foreign key.
int relationsLeftOut(const std::string &ddl)
{
    const auto at = ddl.find("-- Relations that are no foreign key:\n");
    if (at == std::string::npos)
        return 0;
    int count = 0;
    // Each entry is found by the line end before it, and the heading's own line end serves the
    // first one. Going on from line + 1 keeps the search from finding the same entry again; two
    // entries under the heading give 2.
    for (std::size_t line = ddl.find("\n-- relation ", at); line != std::string::npos;
         line = ddl.find("\n-- relation ", line + 1))
        ++count;
    return count;
}

}  // namespace

void tst_DdlPostgresql::initTestCase()
{
    // A machine without the server skips the whole test, whereas a server that is installed but
    // does not start is a failure, reported with the cluster's own error text.
    if (!test::PostgresCluster::installed())
        QSKIP("PostgreSQL 15 is not installed (scripts/setup installs it)");
    m_cluster = std::make_unique<test::PostgresCluster>();
    QVERIFY2(m_cluster->started(), qPrintable(m_cluster->error()));
}

// Stops the server as soon as the tests are done. After a skip the pointer is still empty, and
// reset() then does nothing.
void tst_DdlPostgresql::cleanupTestCase() { m_cluster.reset(); }

bool tst_DdlPostgresql::load(const QString &database, const fs::path &txd)
{
    const auto loaded = postgresqlDdlOf(txd);
    if (!loaded) {
        qWarning("%s does not import", txd.string().c_str());
        return false;
    }
    return load(database, loaded->ddl, loaded->relations);
}

// Loads `ddl` into a new database; then checks the catalog against it and that each of the
// dictionary's relations is a foreign key or listed as none.
bool tst_DdlPostgresql::load(const QString &database, const std::string &ddl, std::size_t relations)
{
    QByteArray errors;
    // The || stops at the first failure, so the SQL is not run without its database and errors
    // belongs to the command that failed.
    if (!m_cluster->createDatabase(database, &errors)
        || !m_cluster->run(database, QByteArray::fromStdString(ddl), &errors)) {
        qWarning("%s", errors.constData());
        return false;
    }
    QByteArray catalog;
    // Reads back what the server really holds: a text that loads without an error does not yet
    // prove that every object was recognised by name and kind.
    if (!m_cluster->run(database, kCatalogContents, &errors, &catalog)) {
        qWarning("%s", errors.constData());
        return false;
    }
    const QStringList expected = declared(ddl);
    const QStringList found = lines(catalog);
    // Both lists are sorted, so they are equal only with the same entries in the same number. The
    // loops below do not decide anything; they report what either side has beyond the other.
    if (found != expected) {
        for (const QString &line : expected)
            if (!found.contains(line))
                qWarning("declared, not in the catalog: %s", qPrintable(line));
        for (const QString &line : found)
            if (!expected.contains(line))
                qWarning("in the catalog, not declared: %s", qPrintable(line));
        return false;
    }
    // At this point found equals the declared list, so this counts the foreign keys of the text
    // and of the catalog alike.
    const int foreignKeys = static_cast<int>(
        found.filter(QRegularExpression(QStringLiteral("^constraint\\|f\\|"))).size());
    // Accounts for each relation, so none can disappear silently: of 10 relations, 9 foreign keys
    // and 1 listed entry pass, while 8 and 1 do not.
    if (foreignKeys + relationsLeftOut(ddl) != static_cast<int>(relations)) {
        qWarning("%d foreign keys and %d relations left out of %zu", foreignKeys, relationsLeftOut(ddl),
                 relations);
        return false;
    }
    return true;
}

void tst_DdlPostgresql::loadsEveryFixture_data()
{
    QTest::addColumn<QString>("txd");
    // One row for each fixture, named after its file, so that a failure points to the dictionary
    // and a single one can be run by name.
    for (const fs::path &txd : test::dictionaryFixtures())
        QTest::newRow(txd.filename().string().c_str()) << QString::fromStdString(txd.string());
}

void tst_DdlPostgresql::loadsEveryFixture()
{
    QFETCH(QString, txd);
    // The counter is raised before use, giving fixture_1, fixture_2 and so on. With two arguments
    // the call picks the overload that imports a TXD file.
    QVERIFY(load(QStringLiteral("fixture_%1").arg(++m_databases), txd.toStdString()));
}

// 3,276 files of 10 fields, as the share benchmark generates it, through the commands a user
// runs; every relation joins two autonumbered keys and becomes a foreign key.
void tst_DdlPostgresql::loadsTheLargestDictionary()
{
    test::ScratchDirectory scratch;
    const QString txd = QString::fromStdString(scratch.file("largest.TXD").string());
    // 32,760 fields at 10 a file make the 3,276 files. The generator runs as a separate program,
    // and its standard output is needed below for the number of relations.
    const test::ProgramRun generated = test::runProgram(
        QStringLiteral("python3"),
        {QStringLiteral(SCHEMIX_SOURCE_DIR "/bench/generate_txd.py"), QStringLiteral("--fields"),
         QStringLiteral("32760"), QStringLiteral("--fields-per-file"), QStringLiteral("10"),
         QStringLiteral("--output"), txd},
        scratch.path());
    QVERIFY2(generated.exitCode == 0, generated.err.constData());
    // The expected number comes from the generator, not from the DDL under test, so a relation
    // dropped on import or while writing shows up in load().
    const QRegularExpressionMatch relations =
        QRegularExpression(QStringLiteral("Relations: (\\d+)")).match(QString::fromUtf8(generated.out));
    QVERIFY(relations.hasMatch());
    const test::ProgramRun imported = test::runCli({QStringLiteral("import"), txd}, scratch.path());
    QVERIFY2(imported.exitCode == 0, imported.err.constData());
    // This command is given no file name: it works on what the import, a process of its own, left
    // in the same scratch directory, so both must run there and in this order.
    const test::ProgramRun ddl = test::runCli(test::words("ddl --dialect postgresql"), scratch.path());
    QVERIFY2(ddl.exitCode == 0, ddl.err.constData());
    QVERIFY(load(QStringLiteral("largest"), ddl.out.toStdString(), relations.captured(1).toULongLong()));
    // load() also accepts relations that the text lists as left out; this dictionary may have none
    // of those.
    QCOMPARE(relationsLeftOut(ddl.out.toStdString()), 0);
}

void tst_DdlPostgresql::keyRulesHoldOnRows_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("output");
    // In this order, on one database: each row builds on those before it.
    QTest::newRow("an autonumbered key numbers the rows")
        << "INSERT INTO \"Account\" (\"Code\") VALUES ('ab1'), ('ab2') RETURNING \"AccNo\";" << true
        << "1\n2\n";
    // 'ab1' is there from the first row and differs in case only, so the key must compare without
    // regard to case to refuse this.
    QTest::newRow("a key that ignores case refuses the same code in capitals")
        << "INSERT INTO \"Account\" (\"Code\") VALUES ('AB1');" << false << "";
    // The two rows agree in Alias, TaxNo and Branch, so a key that covered empty values would
    // refuse the second. Their codes differ because Code has a unique key without such an
    // exception.
    QTest::newRow("keys that exclude empty values take two empty rows")
        << "INSERT INTO \"Account\" (\"Code\", \"Alias\", \"TaxNo\", \"Branch\") VALUES ('c1', '', '', 0), ('c2', '', '', 0);"
        << true << "";
    QTest::newRow("empty dates are NULL, and excluded too")
        << "INSERT INTO \"Account\" (\"Code\", \"Opened\") VALUES ('d1', NULL), ('d2', NULL);" << true << "";
    // TaxNo and Branch are both filled, so these rows fall under the key. They share one INSERT,
    // and the refusal takes back the first of them too.
    QTest::newRow("a partial key still refuses two equal values")
        << "INSERT INTO \"Account\" (\"Code\", \"TaxNo\", \"Branch\") VALUES ('e1', 'T-1', 3), ('e2', 'T-1', 3);"
        << false << "";
    // The codes are new and differ, which leaves Alias as the value that collides.
    QTest::newRow("a partial key that ignores case refuses a name in capitals")
        << "INSERT INTO \"Account\" (\"Code\", \"Alias\") VALUES ('f1', 'Smith'), ('f2', 'SMITH');" << false
        << "";
    // Relies on the account 'ab1' with AccNo 1 from the first row. Numbers used up by refused
    // inserts are not given back, so later rows should not count on a particular AccNo.
    QTest::newRow("a foreign key refers to a key that ignores case")
        << "INSERT INTO \"Ledger\" (\"AccCode\", \"AccNo\", \"Entry\") VALUES ('ab1', 1, 1) RETURNING \"LedNo\";"
        << true << "1\n";
    // The unique key would treat 'AB1' as 'ab1', but the foreign key finds no parent spelled this
    // way.
    QTest::newRow("and compares its letters as written, as its comment says")
        << "INSERT INTO \"Ledger\" (\"AccCode\") VALUES ('AB1');" << false << "";
    QTest::newRow("and refuses a code that is not there")
        << "INSERT INTO \"Ledger\" (\"AccCode\") VALUES ('zz9');" << false << "";
    // Three queries print one after another: the columns that are GENERATED BY DEFAULT AS
    // IDENTITY, the number of indexes with expressions and the number of partial indexes. The
    // counts take in the whole database, so a key added to key_rules.txd can change them.
    QTest::newRow("the identity and expression indexes stand in the catalog")
        << "SELECT string_agg(attrelid::regclass || '.' || quote_ident(attname), ',' ORDER BY 1) FROM pg_attribute"
           " WHERE attidentity = 'd';"
           "SELECT count(*) FROM pg_index WHERE indexprs IS NOT NULL;"
           "SELECT count(*) FROM pg_index WHERE indpred IS NOT NULL;"
        << true << "\"Account\".\"AccNo\",\"Ledger\".\"LedNo\",\"Tally\".\"Count\"\n5\n5\n";
}

void tst_DdlPostgresql::keyRulesHoldOnRows()
{
    QFETCH(QString, sql);
    QFETCH(bool, accepted);
    QFETCH(QString, output);
    // The first row to run loads the database. The flag is set before the attempt, so after a
    // failed load the later rows do not try again and stumble over a database name that is already
    // taken.
    if (!m_keyRulesTried) {
        m_keyRulesTried = true;
        m_keyRulesLoaded = load(QStringLiteral("key_rules"), test::dataFile("writers/key_rules.txd"));
    }
    QVERIFY(m_keyRulesLoaded);
    QByteArray errors;
    QByteArray printed;
    const bool ran = m_cluster->run(QStringLiteral("key_rules"), sql.toUtf8(), &errors, &printed);
    // A row fails when the outcome is not the expected one, in either direction: the message is
    // "accepted" for SQL that should have been refused, otherwise psql's own error.
    QVERIFY2(ran == accepted, ran ? "accepted" : errors.constData());
    // Output is compared for accepted SQL alone; the empty text in the refused rows is a filler.
    if (ran)
        QCOMPARE(QString::fromUtf8(printed), output);
}

// Children of DECIMAL and REAL columns that refer to whole numbers take the parent's type, also
// down a chain of two relations; an array and a single number stay apart, with a comment.
void tst_DdlPostgresql::mismatchedNumbersJoin()
{
    // Loading is already half of the test, as the server refuses a foreign key between columns
    // whose types it cannot compare.
    QVERIFY(load(QStringLiteral("mixed_numbers"), test::dataFile("writers/mixed_numbers.txd")));
    QByteArray errors;
    QByteArray printed;
    // format_type() adds the modifier to the type, as in numeric(5,2), so lengths and decimals are
    // checked too. The condition attnum > 0 leaves out the system columns each table has.
    QVERIFY2(m_cluster->run(
                 QStringLiteral("mixed_numbers"),
                 "SELECT attrelid::regclass || '.' || quote_ident(attname) || ' ' || format_type(atttypid, atttypmod)"
                 "  FROM pg_attribute WHERE attrelid IN ('\"Child\"'::regclass, '\"GrandChild\"'::regclass)"
                 "   AND attnum > 0 ORDER BY attrelid, attnum;\n"
                 "SELECT count(*) FROM pg_constraint WHERE contype = 'f';\n",
                 &errors, &printed),
             errors.constData());
    // The chain shows in the two ChiNo columns, both integer. The final 9 is the second query's
    // answer, the number of foreign keys.
    QCOMPARE(QString::fromUtf8(printed), QStringLiteral("\"Child\".\"ChiNo\" integer\n"
                                                        "\"Child\".\"Amount\" integer\n"
                                                        "\"Child\".\"Rate\" numeric(5,2)\n"
                                                        "\"Child\".\"Small\" smallint\n"
                                                        "\"Child\".\"Both\" integer\n"
                                                        "\"Child\".\"Name\" character varying(21)\n"
                                                        "\"Child\".\"Slots\" integer\n"
                                                        "\"GrandChild\".\"GraNo\" integer\n"
                                                        "\"GrandChild\".\"ChiNo\" integer\n"
                                                        "9\n"));
    // The value 7 passes down the chain, parent first: in another order the server would refuse a
    // row whose parent is not there yet.
    QVERIFY2(m_cluster->run(QStringLiteral("mixed_numbers"),
                            "INSERT INTO \"Parent\" (\"ParNo\") VALUES (7);"
                            "INSERT INTO \"Child\" (\"ChiNo\") VALUES (7);"
                            "INSERT INTO \"GrandChild\" (\"GraNo\", \"ChiNo\") VALUES (1, 7);",
                            &errors),
             errors.constData());
    // No Parent has the number 8, so the refusal shows that the constraint is enforced on values
    // and not merely present in the catalog.
    QVERIFY(!m_cluster->run(QStringLiteral("mixed_numbers"), "INSERT INTO \"Child\" (\"ChiNo\") VALUES (8);",
                            &errors));
}

// The guiless main creates a QCoreApplication, so the test needs no display. The .moc include
// after it is required because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_DdlPostgresql)
#include "tst_ddl_postgresql.moc"
