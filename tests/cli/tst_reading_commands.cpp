// The commands that read a store (export in both formats, ddl, doc, diagram, find), as a user
// runs them on stores that another tool changed or that were damaged: each checks the store
// before it writes anything and then reads one state of it, and none leaves a file beside it.
#include "support/program_run.h"
#include "support/test_support.h"
#include "support/txd_text.h"

#include <QProcess>
#include <QTest>
#include <QThread>

#include <filesystem>
#include <fstream>

#include <sqlite3.h>

using schemix::test::cliProgram;
using schemix::test::ProgramRun;
using schemix::test::runCli;
using schemix::test::ScratchDirectory;
using schemix::test::words;
namespace fs = std::filesystem;

namespace {

QString sample() { return QStringLiteral(SCHEMIX_SOURCE_DIR "/samples/Test.TXD"); }

// Runs `sql` on the store file at `path` through a connection of its own, as another tool would.
bool sqlOn(const fs::path &path, const char *sql)
{
    sqlite3 *db = nullptr;
    bool done = sqlite3_open(path.c_str(), &db) == SQLITE_OK
                && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

long long numberOn(const fs::path &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// Overwrites the middle of one page of the file with bytes no b-tree holds.
void spoilPage(const fs::path &path, long long page)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp((page - 1) * 4096 + 1024);
    file << std::string(2048, 'x');
}

// The store's files beside it: the journal, a write-ahead log and its shared memory.
QStringList filesBeside(const fs::path &store)
{
    QStringList found;
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        if (fs::exists(store.string() + suffix))
            found << QString::fromUtf8(suffix);
    return found;
}

int linesOf(const QByteArray &text) { return static_cast<int>(text.count('\n')); }

// "export" in a directory, its output piped to a slow reader: the reader takes one byte into the
// file "first", waits there until the file "go" exists, then reads the rest into "rest". The
// export, its pipe full, is held in the middle of its reading, in its read transaction. Its
// messages go to the file "err".
class HeldExport {
public:
    explicit HeldExport(const ScratchDirectory &scratch) : m_scratch(scratch)
    {
        process.setWorkingDirectory(QString::fromStdString(scratch.path().string()));
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("\"$0\" export 2>err | { dd bs=1 count=1 of=first 2>/dev/null; "
                                      "while [ ! -e go ]; do sleep 0.05; done; cat; } > rest"),
                       cliProgram()});
    }

    // True once the first byte has been read (within 30 seconds): the export has checked the
    // store and is reading it.
    bool held()
    {
        const fs::path first = m_scratch.file("first");
        if (!process.waitForStarted())
            return false;
        for (int i = 0; i < 600 && !(fs::exists(first) && fs::file_size(first) == 1); ++i)
            QThread::msleep(50);
        return fs::exists(first) && fs::file_size(first) == 1;
    }

    // Lets the reader go on; true once the export has ended.
    bool finish()
    {
        std::ofstream(m_scratch.file("go")).close();
        return process.waitForFinished(60000);
    }

    // What the reader got, the first byte and the rest.
    QByteArray output() const
    {
        return QByteArray::fromStdString(schemix::test::readFile(m_scratch.file("first"))
                                         + schemix::test::readFile(m_scratch.file("rest")));
    }

    QProcess process;

private:
    const ScratchDirectory &m_scratch;
};

}  // namespace

class tst_ReadingCommands : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void damagedStoreIsRefusedBeforeAnyOutput_data();
    void damagedStoreIsRefusedBeforeAnyOutput();
    void storeInWriteAheadLogModeIsReadWithoutFilesBesideIt_data();
    void storeInWriteAheadLogModeIsReadWithoutFilesBesideIt();
    void exportHeldOpenWhileAnImportTriesIsOneDictionary();
    void exportOfAStoreInWriteAheadLogModeWrittenMeanwhileFails();
};

void tst_ReadingCommands::damagedStoreIsRefusedBeforeAnyOutput_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QByteArray>("error");

    const QList<std::pair<const char *, QStringList>> commands = {
        {"export", words("export")},
        {"export csv", words("export --format csv --table Fields")},
        {"ddl", words("ddl --dialect sqlite")},
        {"doc", words("doc --format html --out pages")},
        {"diagram", words("diagram --format dot")},
        {"find", words("find id")},
    };
    const QList<std::pair<const char *, std::pair<const char *, const char *>>> damages = {
        // Another program's columns: read as they are named, a missing one would be no string.
        {"foreign columns", {"columns", "Invalid Record Declaration (47)"}},
        {"a page overwritten", {"page", "Invalid Key File (46)"}},
        {"an index dropped", {"index", "Invalid Key File (46)"}},
        {"a log beside a store in write-ahead-log mode", {"log", "write-ahead-log mode"}},
    };
    for (const auto &[damageName, damage] : damages)
        for (const auto &[commandName, command] : commands)
            QTest::addRow("%s: %s", damageName, commandName)
                << command << (QByteArray(commandName) == "find" ? 2 : 1) << QString::fromUtf8(damage.first)
                << QByteArray(damage.second);
}

void tst_ReadingCommands::damagedStoreIsRefusedBeforeAnyOutput()
{
    QFETCH(QStringList, command);
    QFETCH(int, exitCode);
    QFETCH(QString, damage);
    QFETCH(QByteArray, error);
    ScratchDirectory scratch;
    QCOMPARE(runCli(words("import") << sample(), scratch.path()).exitCode, 0);
    const fs::path store = scratch.file("Schemix.sqlite");
    if (damage == u"columns") {
        QVERIFY(sqlOn(store, "ALTER TABLE Fields RENAME COLUMN FIELDNAME TO LABEL"));
    } else if (damage == u"page") {
        const long long page = numberOn(store,
                                        "SELECT rootpage FROM sqlite_master WHERE name = 'Fields_FIELDNAMEKEY'");
        QVERIFY(page > 1);
        spoilPage(store, page);
    } else if (damage == u"index") {
        QVERIFY(sqlOn(store, "DROP INDEX Fields_FIELDNAMEKEY"));
    } else {
        QVERIFY(sqlOn(store, "PRAGMA journal_mode=WAL"));
        std::ofstream(store.string() + "-wal");  // as another program's open log leaves it
    }
    const std::string before = schemix::test::readFile(store);

    const ProgramRun run = runCli(command, scratch.path());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.out.isEmpty(), run.out.left(200).constData());
    QVERIFY2(run.err.contains(error), run.err.constData());
    QVERIFY(!fs::exists(scratch.file("pages")));
    QVERIFY(schemix::test::readFile(store) == before);
}

void tst_ReadingCommands::storeInWriteAheadLogModeIsReadWithoutFilesBesideIt_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("export") << words("export");
    QTest::newRow("export csv") << words("export --format csv --table Keys");
    QTest::newRow("ddl") << words("ddl --dialect postgresql");
    QTest::newRow("diagram") << words("diagram --format mermaid");
    QTest::newRow("find") << words("find id");
}

// Another tool switched the store to write-ahead logging and closed it: the commands read it
// as it is and make no log or shared-memory file beside it.
void tst_ReadingCommands::storeInWriteAheadLogModeIsReadWithoutFilesBesideIt()
{
    QFETCH(QStringList, command);
    ScratchDirectory scratch;
    QCOMPARE(runCli(words("import") << sample(), scratch.path()).exitCode, 0);
    const ProgramRun expected = runCli(command, scratch.path());
    QCOMPARE(expected.exitCode, 0);
    const fs::path store = scratch.file("Schemix.sqlite");
    QVERIFY(sqlOn(store, "PRAGMA journal_mode=WAL"));
    QCOMPARE(filesBeside(store), QStringList());

    const ProgramRun run = runCli(command, scratch.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, expected.out);
    QCOMPARE(filesBeside(store), QStringList());
}

// An export blocked by a slow reader of its output holds its read transaction: an import in
// another process meanwhile is refused with the lock's message, and the export gives the whole
// dictionary it began with.
void tst_ReadingCommands::exportHeldOpenWhileAnImportTriesIsOneDictionary()
{
    ScratchDirectory scratch;
    scratch.write("big.txd", schemix::test::classicDictionary(6000, true));
    scratch.write("small.txd", schemix::test::classicDictionary(3));
    QCOMPARE(runCli(words("import big.txd"), scratch.path()).exitCode, 0);
    const ProgramRun whole = runCli(words("export"), scratch.path());
    QCOMPARE(whole.exitCode, 0);
    QVERIFY(whole.out.size() > 4 * 65536);  // far more than a pipe holds

    HeldExport exporter(scratch);
    QVERIFY(exporter.held());

    const ProgramRun import = runCli(words("import small.txd"), scratch.path());
    QVERIFY(exporter.finish());
    QCOMPARE(exporter.process.exitCode(), 0);

    QCOMPARE(import.exitCode, 3);  // the store's warning ended it; nothing changed
    QVERIFY2(import.err.contains("File Is Locked (32)"), import.err.constData());
    const QByteArray exported = exporter.output();
    QCOMPARE(linesOf(exported), linesOf(whole.out));
    QVERIFY(exported == whole.out);
    // Once the export has ended, the import goes through.
    QCOMPARE(runCli(words("import small.txd"), scratch.path()).exitCode, 0);
}

// A store in write-ahead-log mode is read immutable, and then nothing keeps another program
// out: when one writes the store while an export is held on a slow reader, the export fails
// with that reason, and nothing it wrote comes from the store as it was changed.
void tst_ReadingCommands::exportOfAStoreInWriteAheadLogModeWrittenMeanwhileFails()
{
    ScratchDirectory scratch;
    scratch.write("big.txd", schemix::test::classicDictionary(6000, true));
    QCOMPARE(runCli(words("import big.txd"), scratch.path()).exitCode, 0);
    const fs::path store = scratch.file("Schemix.sqlite");
    QVERIFY(sqlOn(store, "PRAGMA journal_mode=WAL"));

    HeldExport exporter(scratch);
    QVERIFY(exporter.held());

    // Another tool's write: into the log, then into the file as its last connection closes.
    QVERIFY(sqlOn(store, "UPDATE Files SET NAME = 'CHANGED'; UPDATE Keys SET KEYNAME = 'CHANGED'"));
    QCOMPARE(filesBeside(store), QStringList());
    QVERIFY(exporter.finish());

    const QByteArray err = QByteArray::fromStdString(schemix::test::readFile(scratch.file("err")));
    QVERIFY2(err.contains("Schemix.sqlite was changed by another program while it was read"), err.constData());
    const QByteArray exported = exporter.output();
    QVERIFY(!exported.isEmpty());
    QVERIFY(!exported.contains("CHANGED"));
    QCOMPARE(filesBeside(store), QStringList());
}

QTEST_GUILESS_MAIN(tst_ReadingCommands)
#include "tst_reading_commands.moc"
