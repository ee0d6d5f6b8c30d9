// Faults and bad luck during an import and an export, as a user meets them: the program killed at
// any moment, a store that cannot grow, a store this user may not write, a TXD file that shrinks
// while it is read, another program writing during an import, and an export of a damaged store.
// Each case checks what the user is told and that the store still holds a whole dictionary:
// the one from before, unless the import committed.
#include "cli/cli_arguments.h"
#include "cli/cli_commands.h"
#include "import/import_process.h"
#include "store/globals.h"
#include "store/table.h"
#include "support/failing_sync_vfs.h"
#include "support/import_run.h"
#include "support/program_run.h"
#include "support/store_probe.h"
#include "support/test_support.h"
#include "support/txd_text.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <filesystem>
#include <optional>
#include <random>

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace schemix;
using namespace schemix::import;
using schemix::test::cliProgram;
using schemix::test::ProgramRun;
using schemix::test::runProgram;
using schemix::test::ScratchDirectory;
using schemix::test::sqlOnStore;
namespace fs = std::filesystem;

namespace {

constexpr int kOldFields = 12;
constexpr int kNewFields = 30000;
const std::string kOldDictionary = "Big:" + std::to_string(kOldFields);
const std::string kNewDictionary = "Big:" + std::to_string(kNewFields);

// The dictionary the store of the current directory holds, as "<file names>:<fields>". Opening
// it for writing first rolls back what a killed import left in its journal, as any writer does.
std::string storedDictionary()
{
    return sqlOnStore("SELECT coalesce((SELECT group_concat(NAME) FROM Files), '') || ':' "
                      "|| (SELECT count(*) FROM Fields)");
}

std::string storeBytes() { return test::readFile(store::storeFileName()); }

// Standard output and standard error of this process, written to files while it lives, for a
// command run in the test's own process.
class CapturedOutput {
public:
    explicit CapturedOutput(const fs::path &folder)
        : m_out(folder / "captured.out"), m_err(folder / "captured.err")
    {
        std::fflush(stdout);
        std::fflush(stderr);
        m_savedOut = ::dup(STDOUT_FILENO);
        m_savedErr = ::dup(STDERR_FILENO);
        redirect(STDOUT_FILENO, m_out);
        redirect(STDERR_FILENO, m_err);
    }
    ~CapturedOutput() { restore(); }
    CapturedOutput(const CapturedOutput &) = delete;
    CapturedOutput &operator=(const CapturedOutput &) = delete;

    // Ends the capture; what was written is then out() and err().
    void restore()
    {
        if (m_savedOut < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_savedOut, STDOUT_FILENO);
        ::dup2(m_savedErr, STDERR_FILENO);
        ::close(m_savedOut);
        ::close(m_savedErr);
        m_savedOut = m_savedErr = -1;
    }
    QString out() const { return QString::fromStdString(test::readFile(m_out)); }
    QString err() const { return QString::fromStdString(test::readFile(m_err)); }

private:
    static void redirect(int descriptor, const fs::path &file)
    {
        const int opened = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(opened, descriptor);
        ::close(opened);
    }
    fs::path m_out, m_err;
    int m_savedOut = -1, m_savedErr = -1;
};

// Runs "import `txd`" in `directory` under a limit of `limit` bytes on the size of any file it
// writes, as a shell's "ulimit -f" leaves it: SIGXFSZ would end the process, unless the program
// sees to it that the write past the limit fails with EFBIG instead.
ProgramRun importUnderFileSizeLimit(const fs::path &directory, const char *txd, rlim_t limit)
{
    QProcess cli;
    cli.setWorkingDirectory(QString::fromStdString(directory.string()));
    cli.setChildProcessModifier([limit] {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit fileSize{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
    });
    cli.start(cliProgram(), {QStringLiteral("import"), QString::fromLatin1(txd)});
    return schemix::test::finishedRun(cli);
}

// Starts "import new.TXD" in `directory` and ends it with SIGKILL after `ms` milliseconds, unless it
// has ended by then; false when the program did not start.
bool importKilledAfter(const fs::path &directory, int ms)
{
    QProcess cli;
    cli.setWorkingDirectory(QString::fromStdString(directory.string()));
    cli.start(cliProgram(), {QStringLiteral("import"), QStringLiteral("new.TXD")});
    if (!cli.waitForStarted())
        return false;
    QThread::msleep(static_cast<unsigned long>(ms));
    if (cli.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(cli.processId()), SIGKILL);
    cli.waitForFinished();
    return true;
}

}  // namespace

class tst_FailureSafety : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void killAtAnyMomentKeepsOneWholeDictionary();
    void storeThatCannotGrowKeepsTheOldDictionary();
    void rollbackThatCannotWriteSaysSo();
    void failedFirstImportLeavesNoStore();
    void killedFirstImportStandsInNoWay();
    void storeThisUserMayNotWriteIsRefused_data();
    void storeThisUserMayNotWriteIsRefused();
    void fileThatShrinksIsRolledBack();
    void commitThatReportsAnErrorIsToldTruly_data();
    void commitThatReportsAnErrorIsToldTruly();
    void commandLineSaysWhenACommitCannotBeReadBack();
    void interruptBeforeTheFirstRecordKeepsTheOldDictionary();
    void importEndedEarly_data();
    void importEndedEarly();
    void otherWritersAreShutOutBetweenSlices();
    void exportOnlyReads_data();
    void exportOnlyReads();
    void rebuildQuestionWithoutATerminal_data();
    void rebuildQuestionWithoutATerminal();
    void storeDamagedBeyondAKeyRebuildSaysWhatMendsIt();

private:
    std::unique_ptr<test::StoreSession> m_session;
    ScratchDirectory *m_scratch = nullptr;  // the session's
};

void tst_FailureSafety::init()
{
    test::failOnUnexpectedWarnings();
    m_session = std::make_unique<test::StoreSession>();
    m_scratch = &m_session->directory();
    m_scratch->write("old.TXD", test::classicDictionary(kOldFields));
    m_scratch->write("new.TXD", test::classicDictionary(kNewFields));
    QVERIFY(test::importWhole("old.TXD")->isCommitted());
    store::closeAllStores();
    QCOMPARE(storedDictionary(), kOldDictionary);
}

void tst_FailureSafety::cleanup() { m_session.reset(); }

void tst_FailureSafety::killAtAnyMomentKeepsOneWholeDictionary()
{
    const std::string oldStore = storeBytes();
    QElapsedTimer clock;  // only to spread the kills over a whole import
    clock.start();
    QCOMPARE(runProgram(cliProgram(), {QStringLiteral("import"), QStringLiteral("new.TXD")}, m_scratch->path())
                 .exitCode,
             0);
    const int wholeImportMs = std::max<int>(20, static_cast<int>(clock.elapsed()));

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(0, wholeImportMs + wholeImportMs / 5);
    int oldKept = 0, newKept = 0;
    for (int kill = 0; kill < 10; ++kill) {
        fs::remove(m_scratch->file(store::storeFileName() + "-journal"));
        m_scratch->write(store::storeFileName(), oldStore);
        const int after = moment(random);
        QVERIFY(importKilledAfter(m_scratch->path(), after));

        const std::string held = storedDictionary();
        const QByteArray where = QByteArray("seed ") + QByteArray::number(seed) + " kill after "
                                 + QByteArray::number(after) + " ms: " + QByteArray::fromStdString(held);
        QVERIFY2(held == kOldDictionary || held == kNewDictionary, where.constData());
        QVERIFY2(sqlOnStore("PRAGMA integrity_check") == "ok", where.constData());
        QVERIFY2(test::missingIndexes().isEmpty(), where.constData());
        ++(held == kOldDictionary ? oldKept : newKept);
    }
    qInfo("old dictionary kept %d times, new one %d times", oldKept, newKept);
}

void tst_FailureSafety::storeThatCannotGrowKeepsTheOldDictionary()
{
    const std::string before = storeBytes();
    const rlim_t limit = before.size() + 64 * 1024;  // far too little for the new dictionary
    const ProgramRun run = importUnderFileSizeLimit(m_scratch->path(), "new.TXD", limit);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("The import failed while") && run.err.contains("File too large"),
             run.err.constData());
    QVERIFY(run.err.contains("the dictionary is unchanged"));
    QVERIFY(!run.out.contains("Process Completed"));
    QCOMPARE(storedDictionary(), kOldDictionary);
}

// Under a file-size limit smaller than the store, the rollback cannot write the old pages back
// past the limit either: the journal stays hot, holding the old dictionary, and the message says
// so and what puts it back.
void tst_FailureSafety::rollbackThatCannotWriteSaysSo()
{
    // A store that once held a larger dictionary keeps its pages, most of them free now and many
    // past the limit below: the commit writes some of them and fails, and putting them back fails.
    QVERIFY(test::importWhole("new.TXD")->isCommitted());
    QVERIFY(test::importWhole("old.TXD")->isCommitted());
    store::closeAllStores();
    const rlim_t limit = storeBytes().size() / 3;
    const ProgramRun run = importUnderFileSizeLimit(m_scratch->path(), "new.TXD", limit);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("Nothing was imported; the dictionary is unchanged."), run.err.constData());
    const std::string journal = test::readFile(store::storeFileName() + "-journal");
    const bool hot = journal.size() >= 8 && journal.compare(0, 8, "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7") == 0;
    QVERIFY(hot);
    QVERIFY2(run.err.contains("keeps the dictionary from before"), run.err.constData());
    QCOMPARE(storedDictionary(), kOldDictionary);  // a writer opening the store puts it back
}

// A directory without a store, a disk with room for an empty store but not for the dictionary:
// the directory is left as it was.
void tst_FailureSafety::failedFirstImportLeavesNoStore()
{
    store::closeAllStores();
    fs::remove(store::storeFileName());
    static constexpr rlim_t limit = 200 * 1024;
    const ProgramRun run = importUnderFileSizeLimit(m_scratch->path(), "new.TXD", limit);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("File too large"), run.err.constData());
    QVERIFY(!fs::exists(store::storeFileName()));
    QVERIFY(!fs::exists(store::storeFileName() + "-journal"));
}

// A first import makes the store's tables in its own transaction: a kill at any moment leaves no
// store, the empty file SQLite opened, or the whole dictionary, and the next import goes ahead.
void tst_FailureSafety::killedFirstImportStandsInNoWay()
{
    store::closeAllStores();
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(0, 400);
    int none = 0, empty = 0, whole = 0;
    for (int kill = 0; kill < 8; ++kill) {
        fs::remove(m_scratch->file(store::storeFileName()));
        fs::remove(m_scratch->file(store::storeFileName() + "-journal"));
        const int after = moment(random);
        QVERIFY(importKilledAfter(m_scratch->path(), after));
        const QByteArray where = QByteArray("seed ") + QByteArray::number(seed) + " kill after "
                                 + QByteArray::number(after) + " ms";
        const fs::path store = m_scratch->file(store::storeFileName());
        const bool there = fs::exists(store);
        // Killed in the middle of its commit, the import leaves pages in the file and the journal
        // beside it that takes them back: the first opening rolls the file back to empty.
        const bool rolledBack = there && fs::exists(m_scratch->file(store::storeFileName() + "-journal"));
        ++(!there ? none : fs::file_size(store) == 0 || rolledBack ? empty : whole);
        if (there && fs::file_size(store) > 0 && !rolledBack)
            QVERIFY2(storedDictionary() == kNewDictionary, where.constData());
        QVERIFY2(
            runProgram(cliProgram(), {QStringLiteral("import"), QStringLiteral("old.TXD")}, m_scratch->path()).exitCode
                == 0,
            where.constData());
        QVERIFY2(storedDictionary() == kOldDictionary, where.constData());
    }
    qInfo("the kill left no store %d times, an empty file %d times, the dictionary %d times", none, empty,
          whole);
}

void tst_FailureSafety::storeThisUserMayNotWriteIsRefused_data()
{
    QTest::addColumn<bool>("storeThere");
    QTest::addColumn<bool>("storeWritable");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("store file not writable") << true << false << QByteArray("may not be written");
    QTest::newRow("directory not writable: no journal") << true << true << QByteArray("holds the journal");
    QTest::newRow("directory not writable: no store can be created")
        << false << false << QByteArray("cannot be created in");
}

// The tests run as root, who may write anything: the import runs as an ordinary user.
void tst_FailureSafety::storeThisUserMayNotWriteIsRefused()
{
    QFETCH(bool, storeThere);
    QFETCH(bool, storeWritable);
    QFETCH(QByteArray, reason);
    QString program = cliProgram();
    QStringList arguments = {QStringLiteral("import"), QStringLiteral("old.TXD")};
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("setpriv (util-linux) is needed to run the import as an ordinary user");
        arguments.prepend(cliProgram());
        arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups")}
                    + arguments;
        program = setpriv;
    }
    using fs::perms;
    // Everyone may read the directory and the TXD file, nobody but the owner may write there.
    fs::permissions(m_scratch->path(), perms::owner_all | perms::group_read | perms::group_exec
                                           | perms::others_read | perms::others_exec);
    if (!storeThere)
        fs::remove(m_scratch->file(store::storeFileName()));
    else
        fs::permissions(m_scratch->file(store::storeFileName()),
                        storeWritable
                            ? perms::all & ~(perms::owner_exec | perms::group_exec | perms::others_exec)
                            : perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
    const std::string before = storeThere ? storeBytes() : std::string();

    const ProgramRun run = runProgram(program, arguments, m_scratch->path());
    QCOMPARE(run.exitCode, 1);
    const QByteArray storePath = QByteArray::fromStdString(m_scratch->file(store::storeFileName()).string());
    QVERIFY2(run.err.contains(storePath) && run.err.contains(reason) && run.err.contains("Permission denied"),
             run.err.constData());
    QVERIFY(!run.out.contains("Process Completed"));
    if (storeThere)
        QVERIFY(storeBytes() == before);
    else
        QVERIFY(!fs::exists(m_scratch->file(store::storeFileName())));
    QVERIFY(!fs::exists(m_scratch->file(store::storeFileName() + "-journal")));
}

// Ctrl+C while the file is first looked through to choose its reader, before a record was read:
// there is nothing to keep, and the old dictionary stays (cancelling would commit the emptied
// tables).
void tst_FailureSafety::interruptBeforeTheFirstRecordKeepsTheOldDictionary()
{
    // A dictionary with a sparse tail of 8 GiB: the first pass over it takes a while, the file
    // hardly any room.
    const fs::path txd = m_scratch->file("long.TXD");
    m_scratch->write("long.TXD", test::classicDictionary(kOldFields + 1));
    fs::resize_file(txd, std::uintmax_t(8) << 30);
    QProcess cli;
    cli.setWorkingDirectory(QString::fromStdString(m_scratch->path().string()));
    cli.start(cliProgram(), {QStringLiteral("import"), QStringLiteral("long.TXD")});
    QVERIFY(cli.waitForStarted());
    // The file is open: the first pass has begun.
    const fs::path descriptors = "/proc/" + std::to_string(cli.processId()) + "/fd";
    const auto holdsTxdOpen = [&] {
        std::error_code error;
        for (const auto &entry : fs::directory_iterator(descriptors, error))
            if (fs::read_symlink(entry.path(), error) == fs::canonical(txd))
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(holdsTxdOpen(), 20000);
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    const ProgramRun run = schemix::test::finishedRun(cli);
    QCOMPARE(run.exitCode, 130);
    QVERIFY2(run.err.contains("before it read a record; the dictionary is unchanged"), run.err.constData());
    QCOMPARE(storedDictionary(), kOldDictionary);
}

void tst_FailureSafety::fileThatShrinksIsRolledBack()
{
    ImportProcess process({"new.TXD", Layout::Classic});
    QVERIFY(process.start());
    QVERIFY(process.readFirstLine());
    for (int slice = 0; slice < 5; ++slice)
        QCOMPARE(process.runSlice(), SliceOutcome::Running);
    fs::resize_file(m_scratch->file("new.TXD"), fs::file_size(m_scratch->file("new.TXD")) / 3);
    SliceOutcome outcome;
    while ((outcome = process.runSlice()) == SliceOutcome::Running) {}
    QCOMPARE(outcome, SliceOutcome::Completed);  // the reading ends where the file now ends
    process.finish();
    QVERIFY(process.hasFailed());
    QVERIFY(!process.isCommitted());
    QCOMPARE(process.result(), 2);
    QCOMPARE(RESPONSECODE, 2);
    QCOMPARE(process.percentageText(), std::string("Import Failed"));
    QVERIFY2(process.problem().find("shrank while it was read") != std::string::npos,
             process.problem().c_str());
    store::closeAllStores();
    QCOMPARE(storedDictionary(), kOldDictionary);
}

// The commit reports an error: before the new dictionary reached the file, or after (the
// journal's last sync). The message says what the store holds, read back afterwards; when the
// store cannot be opened again to read it back, that it cannot be told.
void tst_FailureSafety::commitThatReportsAnErrorIsToldTruly_data()
{
    using Sync = test::FailingJournalSync;
    QTest::addColumn<int>("when");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<std::string>("holds");
    QTest::newRow("the journal's sync before the data")
        << int(Sync::When::BeforeTheData) << true << QStringLiteral("unchanged") << kOldDictionary;
    QTest::newRow("the journal's sync after the data")
        << int(Sync::When::AfterTheData) << true << QStringLiteral("committed") << kNewDictionary;
    // Nothing was written to the file yet: there is nothing to read back.
    QTest::newRow("before the data, then no read-back")
        << int(Sync::When::BeforeTheData) << false << QStringLiteral("unchanged") << kOldDictionary;
    QTest::newRow("after the data, then no read-back")
        << int(Sync::When::AfterTheData) << false << QStringLiteral("unknown") << kNewDictionary;
}

void tst_FailureSafety::commitThatReportsAnErrorIsToldTruly()
{
    using Sync = test::FailingJournalSync;
    QFETCH(int, when);
    QFETCH(bool, readable);
    QFETCH(QString, outcome);
    QFETCH(std::string, holds);
    const bool kept = outcome == u"committed";
    const bool unknown = outcome == u"unknown";
    // The store's connection opens on the failing file system; it goes before the store is
    // looked at.
    std::optional<Sync> failingSync(std::in_place, static_cast<Sync::When>(when),
                                    readable ? Sync::Afterwards::Readable : Sync::Afterwards::Unreadable);
    ImportProcess process({"new.TXD", Layout::Classic});
    QCOMPARE(test::runSlices(process), SliceOutcome::Completed);
    failingSync->arm();
    process.finish();
    QVERIFY(failingSync->hasFailed());
    failingSync.reset();
    QCOMPARE(process.outcomeUnknown(), unknown);
    QCOMPARE(process.hasFailed(), !kept && !unknown);
    QCOMPARE(process.isCommitted(), kept);
    QCOMPARE(process.committedWithError(), kept);
    QCOMPARE(process.result(), kept ? 1 : 2);
    const QString told = QString::fromStdString(process.problem());
    if (kept) {
        QVERIFY2(told.startsWith(u"The import was committed, but the store reported an error while "
                                 "finishing it: "),
                 qPrintable(told));
        QCOMPARE(process.percentageText(), std::string("Process Completed"));
    } else if (unknown) {
        QVERIFY2(told.startsWith(u"The store reported an error while committing the import: "),
                 qPrintable(told));
        QVERIFY2(told.endsWith(u"could not be read back: import the file again."), qPrintable(told));
        QCOMPARE(process.percentageText(), std::string("Import Failed"));
    } else {
        QVERIFY2(told.endsWith(u"Nothing was imported; the dictionary is unchanged."), qPrintable(told));
        QCOMPARE(process.percentageText(), std::string("Import Failed"));
    }
    store::closeAllStores();
    QCOMPARE(storedDictionary(), holds);
}

// The command line after a commit that reported an error once the new dictionary had reached
// the file, when the store can then no longer be opened to read back what it holds: it says that
// it cannot tell (exit status 6) and claims neither outcome.
void tst_FailureSafety::commandLineSaysWhenACommitCannotBeReadBack()
{
    using Sync = test::FailingJournalSync;
    const std::vector<std::string_view> words = {"import", "new.TXD"};
    const auto parsed = cli::parseArguments(words);
    QVERIFY2(parsed.arguments, parsed.error.c_str());
    int status = -1;
    CapturedOutput output(m_scratch->path());
    {
        // Armed from the start: no file of the store is synced before the commit.
        Sync failingSync(Sync::When::AfterTheData, Sync::Afterwards::Unreadable);
        failingSync.arm();
        status = cli::runImport(*parsed.arguments);
        output.restore();
        QVERIFY(failingSync.hasFailed());
    }
    QCOMPARE(status, cli::ExitStatus::OutcomeUnknown);
    const QString err = output.err();
    QVERIFY2(err.contains(u"schemix-cli: The store reported an error while committing the import: "),
             qPrintable(err));
    QVERIFY2(err.contains(u"could not be read back: import the file again."), qPrintable(err));
    QVERIFY2(!err.contains(u"unchanged") && !err.contains(u"was committed"), qPrintable(err));
    QVERIFY2(!output.out().contains(u"Process Completed"), qPrintable(output.out()));
    store::closeAllStores();
    QCOMPARE(storedDictionary(), kNewDictionary);
}

void tst_FailureSafety::importEndedEarly_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel commits what was read") << "cancel";
    QTest::newRow("the program ends (frame closed): nothing kept") << "program ends";
    QTest::newRow("an import nobody finishes keeps nothing") << "destroyed";
}

void tst_FailureSafety::importEndedEarly()
{
    QFETCH(QString, how);
    std::int32_t read = 0;
    {
        ImportProcess process({"new.TXD", Layout::Classic});
        QCOMPARE(test::runSlices(process, 5), SliceOutcome::Running);
        read = process.count(DictTable::Fields);
        if (how == QLatin1String("cancel")) {
            process.cancel();
            process.finish();
            QVERIFY(process.isCommitted());
        } else if (how == QLatin1String("program ends")) {
            ImportProcess::abandonRunning();
            QVERIFY(process.isFinished() && process.hasFailed());
            QVERIFY(process.problem().find("the dictionary is unchanged") != std::string::npos);
        }
        QCOMPARE(process.result(), 2);
    }
    QVERIFY(!ImportProcess::isAnyRunning());
    store::closeAllStores();
    QVERIFY(read > 0 && read < kNewFields);
    QCOMPARE(storedDictionary(),
             how == QLatin1String("cancel") ? "Big:" + std::to_string(read) : kOldDictionary);
}

void tst_FailureSafety::otherWritersAreShutOutBetweenSlices()
{
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    ImportProcess process({"new.TXD", Layout::Classic});
    QVERIFY(process.start());
    QVERIFY(process.readFirstLine());
    for (int slice = 0; slice < 5; ++slice)
        QCOMPARE(process.runSlice(), SliceOutcome::Running);

    // Paused between two slices, as the progress window is between two ticks.
    if (!sqlite3.isEmpty()) {
        const ProgramRun outside =
            runProgram(sqlite3,
                       {QString::fromStdString(store::storeFileName()),
                        QStringLiteral("INSERT INTO Files (SYSID, NAME) VALUES (32000, 'Outside')")},
                       m_scratch->path());
        QVERIFY(outside.exitCode != 0);
        QVERIFY2(outside.err.contains("locked"), outside.err.constData());
    }
    const ProgramRun second = runProgram(cliProgram(), {QStringLiteral("import"), QStringLiteral("old.TXD")},
                                         m_scratch->path());
    QCOMPARE(second.exitCode, 3);
    QVERIFY2(second.err.contains("could not be opened") && second.err.contains("File Is Locked")
                 && second.err.contains("Disk Error"),
             second.err.constData());
    const ProgramRun exported = runProgram(cliProgram(), {QStringLiteral("export")}, m_scratch->path());
    QCOMPARE(exported.exitCode, 1);
    QVERIFY(exported.err.contains("could not be opened"));

    // The running import goes on unharmed.
    while (process.runSlice() == SliceOutcome::Running) {}
    process.finish();
    QVERIFY2(process.isCommitted(), process.problem().c_str());
    QCOMPARE(process.count(DictTable::Fields), kNewFields);
    store::closeAllStores();
    QCOMPARE(storedDictionary(), kNewDictionary);
    QCOMPARE(sqlOnStore("SELECT count(*) FROM Files WHERE NAME = 'Outside'"), std::string("0"));
}

void tst_FailureSafety::exportOnlyReads_data()
{
    QTest::addColumn<QByteArray>("damage");  // SQL run on the store after the import
    QTest::addColumn<bool>("foreignFile");   // a database of another program instead of the store
    QTest::newRow("dropped index is not rebuilt") << QByteArray("DROP INDEX Keys_KEYNAMEKEY") << false;
    QTest::newRow("missing table is not created") << QByteArray("DROP TABLE Relations") << false;
    QTest::newRow("other columns are not changed")
        << QByteArray("ALTER TABLE Files ADD COLUMN extra TEXT") << false;
    QTest::newRow("a foreign database gets no tables") << QByteArray("CREATE TABLE Notes (line TEXT)") << true;
}

void tst_FailureSafety::exportOnlyReads()
{
    QFETCH(QByteArray, damage);
    QFETCH(bool, foreignFile);
    if (foreignFile) {
        fs::remove(m_scratch->file(store::storeFileName()));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(store::storeFileName().c_str(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, damage.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    } else {
        sqlOnStore(damage.toStdString());
    }
    const std::string before = storeBytes();

    const ProgramRun run = runProgram(cliProgram(), {QStringLiteral("export")}, m_scratch->path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("could not be opened.  Error: "), run.err.constData());
    QVERIFY(storeBytes() == before);
    // Nothing beside the store either: no journal, no second file.
    QCOMPARE(std::distance(fs::directory_iterator(m_scratch->path()), fs::directory_iterator()), 3);
}

void tst_FailureSafety::rebuildQuestionWithoutATerminal_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("answered No, nothing changes") << false;
    QTest::newRow("--yes agrees to the rebuild") << true;
}

void tst_FailureSafety::rebuildQuestionWithoutATerminal()
{
    QFETCH(bool, yes);
    sqlOnStore("DROP INDEX Fields_FIELDNAMEKEY");
    const std::string before = storeBytes();
    QStringList arguments = {QStringLiteral("import"), QStringLiteral("new.TXD")};
    if (yes)
        arguments << QStringLiteral("--yes");
    const ProgramRun run = runProgram(cliProgram(), arguments, m_scratch->path());  // standard input is a pipe
    QVERIFY2(run.err.contains("key file is invalid.  Do you want to rebuild the key?"), run.err.constData());
    if (yes) {
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains("Process Completed"));
        QCOMPARE(storedDictionary(), kNewDictionary);
        QCOMPARE(test::missingIndexes(), QStringList());
    } else {
        QCOMPARE(run.exitCode, 3);
        QVERIFY(run.err.contains("Invalid Key!"));
        QVERIFY(storeBytes() == before);
    }
}

// A store whose pages two b-trees claim: the rebuilt keys leave the table as damaged as it was,
// and the message says that only a new store file mends it.
void tst_FailureSafety::storeDamagedBeyondAKeyRebuildSaysWhatMendsIt()
{
    store::closeAllStores();
    fs::copy_file(SCHEMIX_TEST_DATA "/fuzz/store_checks/cross-linked-page.sqlite",
                  m_scratch->path() / store::storeFileName(), fs::copy_options::overwrite_existing);
    const ProgramRun run = runProgram(cliProgram(),
                                      {QStringLiteral("import"), QStringLiteral("new.TXD"),
                                       QStringLiteral("--yes")},
                                      m_scratch->path());
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains("Disk Error\nThe store file Schemix.sqlite is damaged beyond what a key rebuild "
                              "mends: move it away and import the TXD file again."),
             run.err.constData());
    QVERIFY(!run.out.contains("Process Completed"));
}

QTEST_GUILESS_MAIN(tst_FailureSafety)
#include "tst_failure_safety.moc"
