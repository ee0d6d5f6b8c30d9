// The guard of every opening: what ENSUREOPEN does for each way an opening can fail, the exact
// warnings it shows, and the open-count protocol built on it.
#include "store/dict_tables.h"
#include "store/ensure_open.h"
#include "store/globals.h"
#include "store/table.h"
#include "support/store_probe.h"
#include "support/test_support.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtTest>

#include <deque>
#include <fstream>

using namespace schemix;
using namespace schemix::store;
using runtime::Icon;
using test::closeEveryTable;
using test::sqlOnStore;

namespace {

// The first column of the first row, or -1.
long long sqlNumber(const std::string &sql)
{
    // All three start out empty so that the clean-up below works wherever the chain of calls
    // stops: SQLite accepts a null statement and a null connection there.
    sqlite3 *db = nullptr;
    long long value = -1;
    sqlite3_stmt *statement = nullptr;
    // Opened for reading, so asking for a number can neither create the store nor change it. Each
    // step runs only if the one before it succeeded.
    if (sqlite3_open_v2(storeFileName().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    // The statement goes before its connection: sqlite3_close refuses while a statement is still
    // alive. The connection is closed even after a failed opening, which can still leave one to
    // release.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// Runs ENSUREOPEN and reports the exit message when it ended the program ("" when it returned).
std::string ensureOpen(StoreFile &file, bool shared = true, int mode = AccessMode::SharedReadWrite)
{
    try {
        ENSUREOPEN(file, shared, mode);
    } catch (const runtime::ProgramHalted &halted) {
        // The end of the program arrives as an exception, which lets a test look at the message
        // and carry on.
        return halted.exitMessage;
    }
    return {};
}

// Another program holding the store exclusively: a child process that opens Files with mode
// 18 and keeps it until the test lets it go.
class ExclusiveHolder {
public:
    ExclusiveHolder()
    {
        // One pipe tells the parent that the child has tried its opening, the other tells the
        // child to stop.
        int ready[2], release[2];
        // On this way out m_child stays -1 and m_holding false, so the destructor has nothing to
        // wait for.
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        // If fork fails it gives -1: the child's branch is skipped, the read below finds a pipe
        // with no writer left, and holding() answers false.
        m_child = fork();
        // The child closes the ends it does not use. Its copy of release[1] matters most: while
        // that stayed open, the child's read would never see the end of the pipe after the parent
        // let go.
        if (m_child == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // The answer is sent whether or not the opening worked, so the parent is not left
            // waiting. The child then blocks on the other pipe and so keeps the store open.
            char byte = Files().open(AccessMode::ExclusiveReadWrite) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &byte, 1);
            (void)!read(release[0], &byte, 1);
            // Leaves without running exit handlers or flushing buffers inherited from the test
            // program, whose output could otherwise appear twice.
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char byte = 0;
        // Blocks until the child has tried its opening, so the store is already held when the
        // constructor returns. A child that died early gives no byte and counts as not holding.
        m_holding = read(ready[0], &byte, 1) == 1 && byte == 'y';
        ::close(ready[0]);
    }
    ~ExclusiveHolder()
    {
        // Skipped for the -1 of a failed pipe or fork, which waitpid would take to mean any child.
        if (m_child > 0) {
            ::close(m_release);
            // Closing the pipe wakes the child, and waiting for its end makes sure that its hold
            // on the store is gone before the next test.
            waitpid(m_child, nullptr, 0);
        }
    }
    bool holding() const { return m_holding; }

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_holding = false;
};

// A file whose openings, creation and rebuild answer with scripted codes, and which records what
// it was asked to do ("open 66", "create", "build").
class ScriptedFile : public StoreFile {
public:
    int open(int accessMode) override
    {
        calls << QStringLiteral("open %1").arg(accessMode);
        // Openings beyond the script succeed, so a row needs to list no more codes than it cares
        // about.
        const int code = opens.empty() ? 0 : opens.front();
        if (!opens.empty())
            opens.pop_front();
        // "Already open" is an error code but leaves the file open, as the guard expects when it
        // lets code 52 pass.
        m_open = code == 0 || code == ErrorCode::AlreadyOpen;
        return answer(code);
    }
    // Creating does not open the file: the guard has to open it again afterwards, and the recorded
    // calls show whether it did.
    int create() override
    {
        calls << QStringLiteral("create");
        return answer(createCode);
    }
    int build() override
    {
        calls << QStringLiteral("build");
        return answer(buildCode);
    }
    // Not recorded among the calls, since the rows are about opening, creating and building.
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    std::string displayName() const override { return "Probe"; }

    // Used up from the front, one code for each opening.
    std::deque<int> opens;
    int createCode = 0, buildCode = 0;
    QStringList calls;

private:
    // Leaves the last error as a real file would: the guard's warnings take their code and text
    // from there, not just from the returned number.
    int answer(int code)
    {
        // Cleared on success, so that an earlier failure cannot turn up in a later warning.
        if (code == 0)
            clearLastError(displayName());
        else
            fail(code, displayName());
        return code;
    }
    bool m_open = false;
};

}  // namespace

// Scripted files go through the guard first, to pin down the calls and messages for each error
// code. Real stores in scratch directories follow: missing, damaged, locked, unwritable or of
// another kind. Message boxes are caught by ScriptedPrompts, which records them and supplies the
// answers, and the end of the program is caught as an exception by ensureOpen() or the test
// itself.
class tst_EnsureOpen : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        schemix::test::failOnUnexpectedWarnings();
        // Globals such as the open counts and the TXD file's name outlive a test function, so they
        // are set up again for each one.
        initialiseGlobals();
    }
    // QtTest calls this after each test function and data row, also when a check failed halfway,
    // so a file left open does not reach the next one.
    void cleanup()
    {
        closeEveryTable();
        TXD().close();
    }

    void warningTexts_data();
    void warningTexts();
    void everyOpeningOutcome_data();
    void everyOpeningOutcome();
    void firstRunCreatesTheStoreSilently();
    void damagedKeysAskOnce_data();
    void damagedKeysAskOnce();
    void damagedIndexPagesAreRebuilt_data();
    void damagedIndexPagesAreRebuilt();
    void wholeFileCheckedAhead_data();
    void wholeFileCheckedAhead();
    void otherColumnsEndWithInvalidFile();
    void storeHeldByAnotherProgram();
    void directoryThisUserMayNotWrite();
    void storeFileOfAnotherKind_data();
    void storeFileOfAnotherKind();
    void missingTxdIsNotCreated_data();
    void missingTxdIsNotCreated();
    void fullLengthTxdNameIsShownWhole();
    void openCountsShareOneOpen();
};

void tst_EnsureOpen::warningTexts_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("driverText");  // shown for code 90
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("exitMessage");
    const QByteArray end = ".  Press OK to end this application.";
    const QByteArray driverText = "disk I/O error   ";
    // The driver text is set here too but must not show: for codes other than 90 the text belongs
    // to the code itself.
    QTest::newRow("1") << 1 << 47 << driverText << QByteArray("Invalid File")
                       << "Error: (Invalid Record Declaration (47)) accessing Schemix\\!Keys" + end
                       << QByteArray("Invalid File!");
    QTest::newRow("3") << 3 << 5 << driverText << QByteArray("Key Rebuild Error")
                       << "Error: (Access Denied (5)) repairing key for Schemix\\!Keys" + end
                       << QByteArray("Error Rebuilding Key!");
    // For code 90 the driver's text and its number, 1290, take the place of the general ones. The
    // blanks at the end of the driver text are gone.
    QTest::newRow("4, driver text and code for 90")
        << 4 << 90 << driverText << QByteArray("File Creation Error")
        << "Error: (disk I/O error (1290)) creating Schemix\\!Keys" + end
        << QByteArray("File Creation Error!");
    // The cut is made after the number is added: 160 letters and " (1290)" come down to 150
    // letters, and the number falls away with the rest.
    QTest::newRow("4, error text cut to 150 characters")
        << 4 << 90 << QByteArray(160, 'x') << QByteArray("File Creation Error")
        << "Error: (" + QByteArray(150, 'x') + ") creating Schemix\\!Keys" + end
        << QByteArray("File Creation Error!");
    QTest::newRow("5, no blank after file:")
        << 5 << 2 << driverText << QByteArray("File Creation Error")
        << "Error: (File Not Found (2)) opening created file:Schemix\\!Keys" + end
        << QByteArray("File Creation Error!");
    // This warning does not end the program, so the exit message is empty and the text does not
    // announce an end.
    QTest::newRow("30 returns OK")
        << 30 << 32 << driverText << QByteArray("File Access Error")
        << QByteArray("File (Schemix\\!Keys) could not be opened.  Error: File Is Locked (32).")
        << QByteArray();
}

void tst_EnsureOpen::warningTexts()
{
    QFETCH(int, number);
    QFETCH(int, code);
    QFETCH(QByteArray, driverText);
    QFETCH(QByteArray, caption);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, exitMessage);
    // Sets the last error, from which SHOWWARNING takes its text. 1290 is the driver's own code
    // and shows only beside code 90.
    fail(code, "Schemix\\!Keys", 1290, driverText.toStdString());
    // Has to exist before the warning is shown, so that the box is recorded and answered here. No
    // answer is scripted: OK comes back by itself.
    test::ScriptedPrompts prompts;
    std::string exited;
    int pressed = 0;
    try {
        pressed = SHOWWARNING(static_cast<Warning>(number),
                              "Schemix\\!Keys     ");  // trailing blanks are not shown
    } catch (const runtime::ProgramHalted &halted) {
        // Stays empty when the warning returns, which is how the row for 30 differs from the
        // others.
        exited = halted.exitMessage;
    }
    QCOMPARE(prompts.shown.size(), std::size_t(1));
    QCOMPARE(prompts.shown[0].caption, caption.toStdString());
    QCOMPARE(prompts.shown[0].icon, Icon::Information);
    QCOMPARE(prompts.shown[0].text, text.toStdString());
    QCOMPARE(prompts.shown[0].buttons, int(runtime::Button::Ok));
    QCOMPARE(prompts.shown[0].defaultButton, int(runtime::Button::Ok));
    QCOMPARE(exited, exitMessage.toStdString());
    // A button comes back only from a warning that returns; after the others, pressed still has
    // its first value.
    if (exitMessage.isEmpty())
        QCOMPARE(pressed, int(runtime::Button::Ok));
}

void tst_EnsureOpen::everyOpeningOutcome_data()
{
    QTest::addColumn<bool>("shared");
    QTest::addColumn<QList<int>>("opens");  // the codes of the successive openings
    QTest::addColumn<int>("createCode");
    QTest::addColumn<int>("buildCode");
    QTest::addColumn<int>("answer");  // to the rebuild question, when there is one
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("texts");  // of the warnings shown, in order
    QTest::addColumn<QString>("exitMessage");
    const auto list = [](std::initializer_list<std::string> items) {
        QStringList strings;
        for (const std::string &item : items)
            strings << QString::fromStdString(item);
        return strings;
    };
    // Puts the values in the order in which the columns were added. QtTest matches them by
    // position, so a new column needs its place in both.
    const auto row = [](const char *name, bool shared, const QList<int> &opens, int createCode, int buildCode,
                        int answer, const QStringList &calls, const QStringList &texts,
                        const char *exitMessage) {
        QTest::newRow(name) << shared << opens << createCode << buildCode << answer << calls << texts
                            << QString::fromUtf8(exitMessage);
    };
    const int yes = runtime::Button::Yes, no = runtime::Button::No;
    const std::string end = ".  Press OK to end this application.";
    const std::string rebuild = "Probe key file is invalid.  Do you want to rebuild the key?";
    // 66 is the shared mode. The test always passes mode 18 as well, so these rows also show that
    // a shared opening ignores the mode it is given.
    const QStringList open = list({"open 66"});
    row("0 returns", true, {0}, 0, 0, yes, open, {}, "");
    // An already open file needs no further step: one opening, no message.
    row("52 returns", true, {52}, 0, 0, yes, open, {}, "");
    row("2 creates and opens again", true, {2, 0}, 0, 0, yes, list({"open 66", "create", "open 66"}), {}, "");
    // The code in the message is 5, from the failed creation, and not the 2 that led to it.
    row("2, creating fails: warning 4", true, {2}, 5, 0, yes, list({"open 66", "create"}),
        list({"Error: (Access Denied (5)) creating Probe" + end}), "File Creation Error!");
    // The second opening is not retried, whatever its code: the file is there now, so the failure
    // is reported as one of creation.
    row("2, the created file does not open: warning 5", true, {2, 32}, 0, 0, yes,
        list({"open 66", "create", "open 66"}),
        list({"Error: (File Is Locked (32)) opening created file:Probe" + end}), "File Creation Error!");
    row("46, Yes rebuilds and opens again", true, {46, 0}, 0, 0, yes, list({"open 66", "build", "open 66"}),
        list({rebuild}), "");
    // Declining ends the program with no further warning: the question is the one box shown.
    row("46, No ends the program", true, {46}, 0, 0, no, open, list({rebuild}), "Invalid Key!");
    row("46, the rebuild fails: warning 3", true, {46}, 0, 5, yes, list({"open 66", "build"}),
        list({rebuild, "Error: (Access Denied (5)) repairing key for Probe" + end}), "Error Rebuilding Key!");
    // Warning 30 returns, as its own test shows, so the guard itself ends the program afterwards
    // with "Disk Error".
    row("46, opening after the rebuild fails: warning 30", true, {46, 32}, 0, 0, yes,
        list({"open 66", "build", "open 66"}),
        list({rebuild, "File (Probe) could not be opened.  Error: File Is Locked (32)."}), "Disk Error");
    // Damage met again after a rebuild is not asked about a second time, which keeps the guard
    // from going round for ever.
    row("46, opening after the rebuild meets 46 again: warning 30", true, {46, 46}, 0, 0, yes,
        list({"open 66", "build", "open 66"}),
        list({rebuild, "File (Probe) could not be opened.  Error: Invalid Key File (46)."}), "Disk Error");
    // With shared off, the mode passed in, 18, is used, and the second opening must not fall back
    // to 66.
    row("own mode, also for the opening after the rebuild", false, {46, 0}, 0, 0, yes,
        list({"open 18", "build", "open 18"}), list({rebuild}), "");
    row("47: warning 1", true, {47}, 0, 0, yes, open,
        list({"Error: (Invalid Record Declaration (47)) accessing Probe" + end}), "Invalid File!");
    row("any other code: warning 30", true, {5}, 0, 0, yes, open,
        list({"File (Probe) could not be opened.  Error: Access Denied (5)."}), "Disk Error");
}

void tst_EnsureOpen::everyOpeningOutcome()
{
    QFETCH(bool, shared);
    QFETCH(QList<int>, opens);
    QFETCH(int, createCode);
    QFETCH(int, buildCode);
    QFETCH(int, answer);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, texts);
    QFETCH(QString, exitMessage);
    ScriptedFile file;
    file.opens.assign(opens.begin(), opens.end());
    file.createCode = createCode;
    file.buildCode = buildCode;
    test::ScriptedPrompts prompts;
    // Only code 46 at the first opening leads to the question, so only those rows need an answer.
    // Plain warnings are acknowledged with OK unscripted.
    if (opens.first() == ErrorCode::BadKeys)
        prompts.answers = {answer};
    // The mode is always the exclusive one, so that "open 66" or "open 18" in the calls tells
    // whether shared was heeded.
    QCOMPARE(QString::fromStdString(ensureOpen(file, shared, AccessMode::ExclusiveReadWrite)), exitMessage);
    QCOMPARE(file.calls, calls);
    QStringList shown;
    for (const runtime::MessageBox &box : prompts.shown)
        shown << QString::fromStdString(box.text);
    QCOMPARE(shown, texts);
    // The file must be open exactly when the guard returned, and closed when it ended the program.
    QCOMPARE(file.isOpen(), exitMessage.isEmpty());
}

void tst_EnsureOpen::firstRunCreatesTheStoreSilently()
{
    test::ScratchDirectory dir;
    test::ScriptedPrompts prompts;
    // No store exists yet, so the opening fails, the guard creates the store and opens it again.
    // None of this is worth a message.
    QCOMPARE(ensureOpen(Files()), std::string());
    QVERIFY(Files().isOpen());
    QVERIFY(std::filesystem::exists(dir.file("Schemix.sqlite")));
    QCOMPARE(Files().recordCount(), 0);
    QVERIFY(prompts.shown.empty());
    QCOMPARE(ensureOpen(Files()), std::string());  // already open: nothing more happens
    QVERIFY(prompts.shown.empty());
}

void tst_EnsureOpen::damagedKeysAskOnce_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("exitMessage");
    QTest::newRow("Yes rebuilds and opens") << int(runtime::Button::Yes) << QString();
    QTest::newRow("No ends the program") << int(runtime::Button::No) << QStringLiteral("Invalid Key!");
}

void tst_EnsureOpen::damagedKeysAskOnce()
{
    QFETCH(int, answer);
    QFETCH(QString, exitMessage);
    test::ScratchDirectory dir;
    QCOMPARE(Keys().create(), 0);
    // A missing index is one of the forms of damage that an opening answers with the question
    // about the key.
    sqlOnStore("DROP INDEX Keys_KEYNAMEKEY");
    test::ScriptedPrompts prompts;
    prompts.answers = {answer};
    QCOMPARE(QString::fromStdString(ensureOpen(Keys())), exitMessage);
    // One box and no more: neither a successful rebuild nor a refusal adds another.
    QCOMPARE(prompts.shown.size(), std::size_t(1));
    const runtime::MessageBox &box = prompts.shown.front();
    QCOMPARE(box.caption, std::string("Invalid Key"));
    QCOMPARE(box.icon, Icon::Exclamation);
    QCOMPARE(box.text, std::string("Schemix\\!Keys key file is invalid.  Do you want to rebuild the key?"));
    QCOMPARE(box.buttons, runtime::Button::Yes | runtime::Button::No);
    QCOMPARE(box.defaultButton, int(runtime::Button::Yes));
    QCOMPARE(Keys().isOpen(), exitMessage.isEmpty());
}

void tst_EnsureOpen::damagedIndexPagesAreRebuilt_data()
{
    QTest::addColumn<bool>("damagedTable");  // the table's pages too: the key cannot be made again
    QTest::newRow("rebuilt") << false;
    QTest::newRow("a rebuild that fails keeps the schema") << true;
}

void tst_EnsureOpen::damagedIndexPagesAreRebuilt()
{
    QFETCH(bool, damagedTable);
    test::ScratchDirectory dir;
    QCOMPARE(Files().create(), 0);
    QCOMPARE(Files().open(AccessMode::ExclusiveReadWrite), 0);
    for (std::int16_t id = 1; id <= 2000; ++id) {  // enough for an index of several levels
        clearRecord(FIL);
        FIL.SYSID = id;
        // Names run from FILE9999 down to FILE8000 while the numbers run up, so the index is in
        // the opposite order to the records. All have four digits, so they sort as text the way
        // they do as numbers.
        FIL.NAME = "FILE" + std::to_string(10000 - id);
        QCOMPARE(Files().add(), 0);
    }
    // The store is closed before other connections read it and its bytes are overwritten.
    Files().close();
    // The whole schema as one text, sorted by name so that two readings can be compared directly.
    const std::string schemaBefore = sqlOnStore(
        "SELECT group_concat(name || ' ' || sql, '; ') FROM (SELECT name, sql FROM sqlite_master ORDER BY name)");
    // Overwrite the child page numbers and cell pointers of the name index's root page: the
    // index can no longer even be dropped.
    const long long root = sqlNumber("SELECT rootpage FROM sqlite_master WHERE name = 'Files_FILENAMEKEY'");
    const long long tableRoot = sqlNumber("SELECT rootpage FROM sqlite_master WHERE name = 'Files'");
    const long long pageSize = sqlNumber("PRAGMA page_size");
    // sqlNumber gives -1 on failure, which would otherwise turn into a wrong place to write.
    QVERIFY(root > 0 && tableRoot > 0 && pageSize > 0);
    {
        // Opened for reading and writing so that the contents are kept. The block closes it again,
        // which gets the bytes into the file before the store is opened.
        std::fstream file(dir.file("Schemix.sqlite"), std::ios::in | std::ios::out | std::ios::binary);
        const std::string garbage(64, '\xFF');
        // The list always has two pages: with the table left whole, the index page is simply
        // written twice.
        for (long long page : {root, damagedTable ? tableRoot : root}) {
            // Pages count from 1, so with pages of 4096 bytes page 5 begins at 16384 and writing
            // starts at 16392. The first 8 bytes, which hold the page's type and cell count, are
            // left alone.
            file.seekp((page - 1) * pageSize + 8);
            file.write(garbage.data(), std::streamsize(garbage.size()));
        }
    }
    test::ScriptedPrompts prompts;
    // Yes to the rebuild question, OK to the warning that follows if the rebuild fails. Where it
    // succeeds the second answer is not used.
    prompts.answers = {runtime::Button::Yes, runtime::Button::Ok};
    if (damagedTable) {
        // The names for a new index come from the table, so with the table's pages damaged as well
        // the rebuild cannot finish.
        QCOMPARE(ensureOpen(Files()), std::string("Error Rebuilding Key!"));
        QCOMPARE(prompts.shown.size(), std::size_t(2));
        QCOMPARE(prompts.shown[1].caption, std::string("Key Rebuild Error"));
        // Closed before another connection looks at the schema.
        Files().close();
        // The damaged key is still declared as it was: nothing of the schema was taken away.
        QCOMPARE(sqlOnStore("SELECT group_concat(name || ' ' || sql, '; ') FROM (SELECT name, sql "
                            "FROM sqlite_master ORDER BY name)"),
                 schemaBefore);
        return;
    }
    QCOMPARE(ensureOpen(Files()), std::string());
    QCOMPARE(prompts.shown.size(), std::size_t(1));
    QCOMPARE(prompts.shown[0].caption, std::string("Invalid Key"));
    QVERIFY(Files().isOpen());
    // The rebuild may cost no records: all 2000 are still there.
    QCOMPARE(Files().recordCount(), 2000);
    clearRecord(FIL);
    // FILE8000 was given to record 2000, since 10000 - 2000 is 8000. Asking in lower case also
    // shows that the new index still ignores case.
    FIL.NAME = "file8000";  // the lowest name, found through the rebuilt index
    QCOMPARE(Files().fetch(*Files().def().key("FIL:FILENAMEKEY")), 0);
    QCOMPARE(FIL.SYSID, std::int16_t(2000));
}

void tst_EnsureOpen::wholeFileCheckedAhead_data()
{
    QTest::addColumn<bool>("damagedBefore");  // before the check ahead
    QTest::addColumn<bool>("damagedAfter");   // after it, and written to by another program
    QTest::newRow("sound, nothing written since") << false << false;
    QTest::newRow("damaged before: the opening tells") << true << false;
    QTest::newRow("damaged and written to since: the opening checks again") << false << true;
}

// The whole-file check made ahead of an opening tells nothing itself; the opening passes over it
// only for the file it checked.
void tst_EnsureOpen::wholeFileCheckedAhead()
{
    QFETCH(bool, damagedBefore);
    QFETCH(bool, damagedAfter);
    test::ScratchDirectory dir;
    QCOMPARE(Files().create(), 0);
    QCOMPARE(Files().open(AccessMode::ExclusiveReadWrite), 0);
    for (std::int16_t id = 1; id <= 2000; ++id) {  // an index of several levels
        clearRecord(FIL);
        FIL.SYSID = id;
        FIL.NAME = "FILE" + std::to_string(10000 - id);
        QCOMPARE(Files().add(), 0);
    }
    Files().close();
    const long long root = sqlNumber("SELECT rootpage FROM sqlite_master WHERE name = 'Files_FILENAMEKEY'");
    const long long pageSize = sqlNumber("PRAGMA page_size");
    // Damages the index as in the test above, but as a step that can be run either before or after
    // the check ahead.
    const auto damage = [&] {
        std::fstream file(dir.file("Schemix.sqlite"), std::ios::in | std::ios::out | std::ios::binary);
        const std::string garbage(64, '\xFF');
        file.seekp((root - 1) * pageSize + 8);
        file.write(garbage.data(), std::streamsize(garbage.size()));
    };
    if (damagedBefore)
        damage();
    // Plants a name in the last error. If the check ahead touched that error, the name or the code
    // below would differ.
    store::clearLastError("before");
    // Kept in a variable so that the result of the check stays alive until the opening has been
    // tried.
    const std::shared_ptr<const void> checked = store::checkStoreAhead();
    // There is a result for the damaged store as well: finding damage is not a failure of the
    // check, and telling of it is left to the opening.
    QVERIFY(checked);
    QCOMPARE(store::lastError().code, 0);
    QCOMPARE(store::lastError().fileName, std::string("before"));
    if (damagedAfter) {
        // Overwriting bytes goes past SQLite, so a commit comes first as a change made in SQLite's
        // own way. After it the earlier check no longer speaks for this file.
        sqlOnStore("CREATE TABLE Other (x)");  // another program's commit
        damage();
    }
    test::ScriptedPrompts prompts;
    prompts.answers = {runtime::Button::Yes};
    QCOMPARE(ensureOpen(Files()), std::string());
    const bool warned = damagedBefore || damagedAfter;
    // Damage from before the check must not get lost, and damage from after it must not be covered
    // by it. In both cases there is one question.
    QCOMPARE(prompts.shown.size(), std::size_t(warned ? 1 : 0));
    if (warned)
        QCOMPARE(prompts.shown[0].caption, std::string("Invalid Key"));
    QCOMPARE(Files().recordCount(), 2000);
}

void tst_EnsureOpen::otherColumnsEndWithInvalidFile()
{
    test::ScratchDirectory dir;
    sqlOnStore("");
    QCOMPARE(Files().create(), 0);
    // A table of the right name with too few columns. Rebuilding a key would not help, so the
    // guard asks nothing and ends the program.
    sqlOnStore("DROP TABLE Files; CREATE TABLE Files(SYSID INTEGER PRIMARY KEY, NAME TEXT)");
    test::ScriptedPrompts prompts;
    QCOMPARE(ensureOpen(Files(), false, AccessMode::ExclusiveReadWrite), std::string("Invalid File!"));
    QCOMPARE(prompts.shown.size(), std::size_t(1));
    QCOMPARE(prompts.shown[0].caption, std::string("Invalid File"));
    QCOMPARE(prompts.shown[0].icon, Icon::Information);
    QCOMPARE(prompts.shown[0].text,
             std::string("Error: (Invalid Record Declaration (47)) accessing Schemix\\!Files.  "
                         "Press OK to end this application."));
    QCOMPARE(prompts.shown[0].buttons, int(runtime::Button::Ok));
}

void tst_EnsureOpen::storeHeldByAnotherProgram()
{
    test::ScratchDirectory dir;
    // The store has to exist first: a plain opening, as the child makes it, does not create one.
    QCOMPARE(Files().create(), 0);
    // Lives until the end of the function, so the store is let go even when a check below leaves
    // early.
    ExclusiveHolder other;
    QVERIFY(other.holding());
    test::ScriptedPrompts prompts;
    // A lock is neither waited out by asking nor treated as damage: it falls under "any other
    // code".
    QCOMPARE(ensureOpen(Files()), std::string("Disk Error"));
    QCOMPARE(prompts.shown.size(), std::size_t(1));
    QCOMPARE(prompts.shown[0].caption, std::string("File Access Error"));
    QCOMPARE(prompts.shown[0].icon, Icon::Information);
    QCOMPARE(prompts.shown[0].text,
             std::string("File (Schemix\\!Files) could not be opened.  Error: File Is Locked (32)."));
    QCOMPARE(prompts.shown[0].buttons, int(runtime::Button::Ok));
    QCOMPARE(prompts.shown[0].defaultButton, int(runtime::Button::Ok));
}

// Creating the store where this user may not write is an access failure, not "File Not Found".
// The tests run as root, who may write anything: the opening runs in a child as an ordinary user.
void tst_EnsureOpen::directoryThisUserMayNotWrite()
{
    test::ScratchDirectory dir;
    // Reading and entering stay allowed but nobody may write, so looking for the store works and
    // creating it does not.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read
                                                 | std::filesystem::perms::owner_exec
                                                 | std::filesystem::perms::others_read
                                                 | std::filesystem::perms::others_exec);
    // A process that gives up root cannot take it back, so the change of user is made in a child
    // and the test program keeps its rights.
    const pid_t child = fork();
    if (child == 0) {
        // The group is changed before the user, because afterwards the right to do so is gone.
        // Exit code 2 marks a failed change, apart from a wrong outcome. A run that is not root
        // skips the change.
        if (geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
            _exit(2);
        test::ScriptedPrompts prompts;
        const std::string exitMessage = ensureOpen(Files());
        // Judged here with a plain condition, since a QtTest check that failed in the child would
        // not be counted by the parent.
        const bool told = prompts.shown.size() == 1
                          && prompts.shown[0].text
                                 == "Error: (Access Denied (5)) creating Schemix\\!Files.  Press OK to end this "
                                    "application.";
        // The child must not return into the test program, or the remaining tests would run twice.
        // The exit code carries its verdict.
        _exit(told && exitMessage == "File Creation Error!" ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // Rights are given back before the checks on the child's outcome, which may leave the function
    // early.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    // An exit code has meaning only if the child ended by itself and was not killed by a signal.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY(!std::filesystem::exists(dir.file("Schemix.sqlite")));
}

void tst_EnsureOpen::storeFileOfAnotherKind_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // SQLite alone would take an empty file for a new database, so this row shows that the store's
    // opening has a stricter check.
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("text file") << QByteArray("CUSTOMER FILE,PRE(CUS)\r\n");
}

void tst_EnsureOpen::storeFileOfAnotherKind()
{
    QFETCH(QByteArray, bytes);
    test::ScratchDirectory dir;
    dir.write("Schemix.sqlite", bytes.toStdString());
    test::ScriptedPrompts prompts;
    // The file exists, so the guard does not try to create the store over it and ends with warning
    // 30.
    QCOMPARE(ensureOpen(Fields()), std::string("Disk Error"));
    QCOMPARE(prompts.shown.size(), std::size_t(1));
    QCOMPARE(prompts.shown[0].text,
             std::string("File (Schemix\\!Fields) could not be opened.  Error: Not A Store File (36)."));
    QCOMPARE(test::readFile(dir.file("Schemix.sqlite")), bytes.toStdString());  // left untouched
}

void tst_EnsureOpen::missingTxdIsNotCreated_data()
{
    QTest::addColumn<QByteArray>("name");   // the bytes of TXDFILENAME
    QTest::addColumn<QByteArray>("shown");  // UTF-8
    QTest::newRow("plain name") << QByteArray("Missing.TXD") << QByteArray("Missing.TXD");
    // The byte E9 followed by a full stop is not valid UTF-8, so the name is read as Windows-1252.
    // C3 A9 in the next row is valid and passes as it is.
    QTest::newRow("Windows-1252 name is decoded") << QByteArray("Caf\xE9.TXD") << QByteArray("Caf\xC3\xA9.TXD");
    QTest::newRow("UTF-8 name stays") << QByteArray("Caf\xC3\xA9.TXD") << QByteArray("Caf\xC3\xA9.TXD");
}

void tst_EnsureOpen::missingTxdIsNotCreated()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, shown);
    test::ScratchDirectory dir;
    TXDFILENAME = name.toStdString();
    test::ScriptedPrompts prompts;
    // The TXD is something to be read. Its opening fails as not found, its creation is then
    // refused with code 5, and that gives warning 4.
    QCOMPARE(ensureOpen(TXD()), std::string("File Creation Error!"));
    QCOMPARE(prompts.shown.size(), std::size_t(1));
    QCOMPARE(prompts.shown[0].caption, std::string("File Creation Error"));
    QCOMPARE(prompts.shown[0].text, "Error: (Access Denied (5)) creating " + shown.toStdString()
                                        + ".  Press OK to end this application.");
    QVERIFY(std::filesystem::is_empty(dir.path()));  // nothing was created
}

void tst_EnsureOpen::fullLengthTxdNameIsShownWhole()
{
    test::ScratchDirectory dir;
    std::filesystem::create_directory(dir.file("d"));
    // 2 characters for "d/", 58 of filling and 4 for ".TXD" make 64. The filling leaves no blanks
    // to trim, so a name cut short would show in the message.
    const std::string name = "d/" + std::string(58, 'x') + ".TXD";  // 64 characters
    // Since something of that name exists, the guard gets another error than "not found" and does
    // not try to create it.
    std::filesystem::create_directory(dir.file(name));              // a directory cannot be read
    TXDFILENAME = name;
    test::ScriptedPrompts prompts;
    QCOMPARE(ensureOpen(TXD()), std::string("Disk Error"));
    QCOMPARE(prompts.shown.size(), std::size_t(1));
    // The system's own text and number are expected, taken from strerror so that the check does
    // not depend on their wording.
    QCOMPARE(prompts.shown[0].text, "File (" + name + ") could not be opened.  Error: " + std::strerror(EISDIR)
                                        + " (" + std::to_string(EISDIR) + ").");
}

void tst_EnsureOpen::openCountsShareOneOpen()
{
    test::ScratchDirectory dir;
    test::ScriptedPrompts prompts;
    openCounted(Files(), FILESOPENCOUNT, true);
    // The second call finds the file in use and just raises the count to 2.
    openCounted(Files(), FILESOPENCOUNT, true);
    QCOMPARE(FILESOPENCOUNT, 2);
    QVERIFY(Files().isOpen());
    // The count goes from 2 to 1, and the file stays open for the remaining user.
    closeCounted(Files(), FILESOPENCOUNT);
    QVERIFY(Files().isOpen());
    // The last user leaves: the count reaches 0 and the file is closed.
    closeCounted(Files(), FILESOPENCOUNT);
    QCOMPARE(FILESOPENCOUNT, 0);
    QVERIFY(!Files().isOpen());
    closeCounted(Files(), FILESOPENCOUNT);  // a stray close does not go below 0
    QCOMPARE(FILESOPENCOUNT, 0);
    QVERIFY(prompts.shown.empty());
}

// Runs without an application object, so nothing tested here can count on one.
QTEST_APPLESS_MAIN(tst_EnsureOpen)
#include "tst_ensure_open.moc"
