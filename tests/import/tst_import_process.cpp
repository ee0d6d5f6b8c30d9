// Whole imports into a store in a scratch directory: the golden dictionaries, the slices and their
// progress texts, the ends of an import (complete, empty file, cancel, overflow) and the checks
// made before anything is emptied.
#include "import/exporter.h"
#include "import/import_process.h"
#include "store/dict_tables.h"
#include "store/globals.h"
#include "store/table.h"
#include "support/import_run.h"
#include "support/store_probe.h"
#include "support/test_support.h"
#include "support/txd_text.h"

#include <QtTest>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace schemix;
using namespace schemix::import;
namespace fs = std::filesystem;
using test::classicDictionary;
using test::exportedTables;
using test::importWhole;

namespace {

// Every .txd in this folder becomes a row of goldenDictionaries and needs an .expected of the same
// stem beside it. one_line.txd has a second use: several tests import it first, so the store holds
// a known dictionary before the step under test.
const fs::path kClassicData = fs::path(SCHEMIX_TEST_DATA) / "import" / "classic";
// Dictionaries written in both layouts, NAME.classic.txd and NAME.later.txd, and the one store
// both give, NAME.expected.
const fs::path kBothLayoutsData = fs::path(SCHEMIX_TEST_DATA) / "import" / "both";

}  // namespace

// Qt Test runs init and cleanup around each data row as well as each plain test, so every row
// starts in a new session and no slot relies on what an earlier one stored. A test that needs
// previous content imports it itself.
class tst_ImportProcess : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void goldenDictionaries_data();
    void goldenDictionaries();
    void bothLayoutsGiveOneStore_data();
    void bothLayoutsGiveOneStore();
    void progressFollowsBytesInSlices();
    void oneLineFileCompletes();
    void finishingBeforeTheEndIsNoCompletion();
    void autoLayoutChoosesTheReader_data();
    void autoLayoutChoosesTheReader();
    void fileChangedOrUnreadableAfterTheSurveyKeepsTheStore_data();
    void fileChangedOrUnreadableAfterTheSurveyKeepsTheStore();
    void cancelBeforeTheFirstRecordKeepsTheStore();
    void cancelKeepsRecordsSoFar_data();
    void cancelKeepsRecordsSoFar();
    void secondImportReplacesFirst();
    void importRewritesItsOwnTablesWhateverTheyHold_data();
    void importRewritesItsOwnTablesWhateverTheyHold();
    void unreadableFileTouchesNothing_data();
    void unreadableFileTouchesNothing();
    void fileThatIsNoDictionaryTouchesNothing_data();
    void fileThatIsNoDictionaryTouchesNothing();
    void secondConcurrentImportIsRefused();
    void tableOpenInAnotherDirectoryIsRefused();
    void overflowStopsAtTheLimit();

private:
    // Held by pointer so that init can make a session and cleanup can end it for each row. Tests
    // write files through its directory and then name them relatively, as in "progress.txd", which
    // works while that directory is the current one.
    std::unique_ptr<test::StoreSession> m_session;
};

void tst_ImportProcess::init()
{
    schemix::test::failOnUnexpectedWarnings();
    m_session = std::make_unique<test::StoreSession>();
}

void tst_ImportProcess::cleanup()
{
    // No import shows a message box: its problems are returned, not shown.
    QVERIFY(m_session->prompts().shown.empty());
    // One sum covers the six open counts. A table that an import opened and did not close again
    // leaves the sum above zero, and the test that caused it fails here instead of disturbing a
    // later one.
    QCOMPARE(FILESOPENCOUNT + FIELDSOPENCOUNT + KEYSOPENCOUNT + KEYFIELDSOPENCOUNT + RELATIONSOPENCOUNT
                 + TXDOPENCOUNT,
             0);
    // The processes are local to the tests and gone by now, so a claim still standing here would
    // refuse the start of every import in the tests that follow.
    QVERIFY(!ImportProcess::isAnyRunning());
    m_session.reset();
}

void tst_ImportProcess::goldenDictionaries_data()
{
    QTest::addColumn<QString>("txd");
    QTest::addColumn<QString>("expected");
    // The directory is walked in no set order, which is harmless because the rows do not depend on
    // each other. A .txd added to the folder is picked up without a change here, and fails until
    // its .expected file exists.
    for (const auto &entry : fs::directory_iterator(kClassicData)) {
        if (entry.path().extension() != ".txd")
            continue;
        fs::path expected = entry.path();
        expected.replace_extension(".expected");
        QTest::newRow(entry.path().stem().c_str())
            << QString::fromStdString(entry.path().string()) << QString::fromStdString(expected.string());
    }
    // This dictionary lies in the samples folder, where the loop does not look, while its expected
    // text is kept with the others. The row is therefore added by hand.
    QTest::newRow("bundled sample") << QStringLiteral(SCHEMIX_SOURCE_DIR "/samples/Test.TXD")
                                    << QString::fromStdString(
                                           (kClassicData / "bundled_sample.expected").string());
}

void tst_ImportProcess::goldenDictionaries()
{
    QFETCH(QString, txd);
    QFETCH(QString, expected);

    const auto process = importWhole(txd.toStdString());
    // The problem text is checked before the result, so a refused import fails with its own
    // message and not with a bare difference between two numbers.
    QVERIFY2(process->problem().empty(), process->problem().c_str());
    QCOMPARE(process->layoutUsed(), Layout::Classic);
    QCOMPARE(process->result(), 1);
    // The global carries the same code as result() once an import that had started is finished: 1
    // for completed here, 2 for one that ended early in the tests below.
    QCOMPARE(RESPONSECODE, 1);

    std::string why;
    // The exported text of the tables is compared with the file as a whole, so a record too many,
    // a missing one or a changed value all fail. On a difference, `why` carries the explanation
    // into the failure message.
    QVERIFY2(test::matchesGoldenFile(exportedTables(), expected.toStdString(), &why), why.c_str());
}

void tst_ImportProcess::bothLayoutsGiveOneStore_data()
{
    QTest::addColumn<QString>("txd");
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("requested");  // the layout given, or chosen by the pass before the import
    QTest::addColumn<QString>("expected");
    for (const auto &entry : fs::directory_iterator(kBothLayoutsData)) {
        if (entry.path().extension() != ".expected")
            continue;
        // The loop goes by the .expected files. Each gives four rows: two layouts, each once
        // requested and once left to the import to choose. Both .txd files must exist for every
        // NAME.
        const std::string name = entry.path().stem().string();
        const QString expected = QString::fromStdString(entry.path().string());
        for (const auto &[suffix, layout] :
             {std::pair{".classic.txd", Layout::Classic}, std::pair{".later.txd", Layout::Declarations}}) {
            const fs::path txd = kBothLayoutsData / (name + suffix);
            for (const bool requested : {false, true})
                QTest::newRow((txd.filename().string() + (requested ? ", requested" : ", chosen")).c_str())
                    << QString::fromStdString(txd.string()) << int(layout) << requested << expected;
        }
    }
}

// The flag words and the type words mean the same to both readers: the store is the same, byte
// for byte, whichever layout the dictionary is written in. A chosen layout's records come from the
// pass that chose it, a requested one's from the import's own reading: the same again.
void tst_ImportProcess::bothLayoutsGiveOneStore()
{
    QFETCH(QString, txd);
    QFETCH(int, layout);
    QFETCH(bool, requested);
    QFETCH(QString, expected);

    // With Auto the test does not pass on which layout the file has, so the comparison of
    // layoutUsed() below checks the choice itself. With a requested layout it checks that the
    // request was kept.
    const auto process = importWhole(txd.toStdString(), requested ? Layout(layout) : Layout::Auto);
    QVERIFY2(process->problem().empty(), process->problem().c_str());
    QCOMPARE(int(process->layoutUsed()), layout);
    QCOMPARE(process->result(), 1);
    std::string why;
    QVERIFY2(test::matchesGoldenFile(exportedTables(), expected.toStdString(), &why), why.c_str());
}

// 105 + 1200 + 1195 bytes: the first line is 4.2 % of the file, and every later line fills a
// slice on its own, so each slice ends after one line.
void tst_ImportProcess::progressFollowsBytesInSlices()
{
    // "A FILE,DRIVER('KSAM')" has 21 characters; 83 spaces and the line end bring it to 105 bytes,
    // and 105 of 2500 is the 4.2 % expected below.
    const std::string first = "A FILE,DRIVER('KSAM')" + std::string(83, ' ') + "\n";
    const std::string text = first + std::string(1199, 'x') + "\n" + std::string(1194, 'y') + "\n";
    // The percentages below are worked out from these lengths, so a change to one of the lines
    // fails here first, with a plain number.
    QCOMPARE(text.size(), std::size_t(2500));
    m_session->directory().write("progress.txd", text);

    ImportProcess process({"progress.txd", Layout::Classic});
    QVERIFY(process.start());
    QCOMPARE(process.totalBytes(), 2500);
    QCOMPARE(process.percentageText(), std::string("0.0% Completed"));
    QVERIFY(process.readFirstLine());
    // Reading a line moves the progress before the line is handled. The starting text has no
    // padding, but from here on the number fills five characters: "  4.2", " 52.2", "100.0".
    QCOMPARE(process.percentageText(), std::string("  4.2% Completed"));
    // A slice handles the line already held and then reads the next. This one deals with the 105
    // bytes and reads 1200 more: 1305 of 2500 is 52.2 %.
    QCOMPARE(process.runSlice(), SliceOutcome::Running);
    QCOMPARE(process.percentageText(), std::string(" 52.2% Completed"));
    QCOMPARE(process.runSlice(), SliceOutcome::Running);
    QCOMPARE(process.percentageText(), std::string("100.0% Completed"));
    QCOMPARE(process.percentage(), 100.0);
    // All bytes are read, yet the last line is still waiting to be handled. The result stays 2
    // until a further slice has handled it, met the end of the file, and finish() has run.
    QCOMPARE(process.result(), 2);
    QCOMPARE(process.runSlice(), SliceOutcome::Completed);
    QCOMPARE(process.percentageText(), std::string("Process Completed"));
    QCOMPARE(process.bytesRead(), 2500);
    process.finish();
    QCOMPARE(process.result(), 1);
    QCOMPARE(process.count(DictTable::Files), 1);
}

void tst_ImportProcess::oneLineFileCompletes()
{
    m_session->directory().write("one.txd", "Solo FILE,DRIVER('KSAM')");  // no line end either
    ImportProcess process({"one.txd", Layout::Auto});
    QVERIFY(process.start());
    // The layout is known as soon as start() returns, because the choice is made by a pass over
    // the file before the import reads its own first line.
    QCOMPARE(process.layoutUsed(), Layout::Classic);
    QVERIFY(process.readFirstLine());
    QCOMPARE(process.count(DictTable::Files), 0);  // read, not yet handled
    // There is no second line to read, so the same slice that handles the first line also meets
    // the end and reports completion without a Running in between.
    QCOMPARE(process.runSlice(), SliceOutcome::Completed);
    process.finish();
    QCOMPARE(process.result(), 1);
    QCOMPARE(RESPONSECODE, 1);
    QCOMPARE(process.count(DictTable::Files), 1);
}

// An import given up after its first line was read (no slice ran, nobody cancelled) has handled
// nothing: it must not be reported as completed.
void tst_ImportProcess::finishingBeforeTheEndIsNoCompletion()
{
    m_session->directory().write("one.txd", "Solo FILE,DRIVER('KSAM')\n");
    ImportProcess process({"one.txd", Layout::Classic});
    QVERIFY(process.start());
    QVERIFY(process.readFirstLine());
    process.finish();
    // Here 2 means ended early without any cancel or failure. Since start() had succeeded,
    // RESPONSECODE is set too, unlike after a refused start, which leaves it alone.
    QCOMPARE(process.result(), 2);
    QCOMPARE(RESPONSECODE, 2);
    QCOMPARE(process.count(DictTable::Files), 0);
}

void tst_ImportProcess::autoLayoutChoosesTheReader_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("layout");
    QTest::newRow("classic columns") << QStringLiteral("Solo FILE,DRIVER('KSAM')\n") << int(Layout::Classic);
    QTest::newRow("later layout") << QStringLiteral(
        "[VERSION2]\n[DICTIONARY]\n[FILES]\nSolo FILE,DRIVER('KSAM'),PRE(SOL)\n"
        "Record RECORD\nNumber LONG\nEND\nEND\n")
                                  << int(Layout::Declarations);
}

void tst_ImportProcess::autoLayoutChoosesTheReader()
{
    QFETCH(QString, text);
    QFETCH(int, layout);
    m_session->directory().write("chosen.txd", text.toStdString());
    ImportProcess process({"chosen.txd", Layout::Auto});
    QVERIFY(process.start());
    QCOMPARE(int(process.layoutUsed()), layout);
    QVERIFY(process.readFirstLine());
    // The loop ends on Stopped as well as on Completed, so the result checked after finish() is
    // what shows that the whole file was imported.
    while (process.runSlice() == SliceOutcome::Running) {}
    process.finish();
    QCOMPARE(process.result(), 1);
    QCOMPARE(process.count(DictTable::Files), 1);
}

namespace {

// A read of the TXD file that fails with EIO once `g_readsBeforeFailure` chunks were read.
int g_readsBeforeFailure = 0;
long failingRead(void *buffer, std::size_t size, std::FILE *file)
{
    // The counter is compared before it is lowered: with 0 the first call fails, with 1 the first
    // chunk is read normally and the second call fails. It then stays below zero, so later calls
    // fail too. EIO is what gives the "Input/output error" the test looks for.
    if (g_readsBeforeFailure-- <= 0) {
        errno = EIO;
        return -1;
    }
    return static_cast<long>(std::fread(buffer, 1, size, file));
}

// Puts the failing read in place for its lifetime.
struct FailingReads {
    // The chunk reader is shared by all line files, so the counter is set before the reader is
    // swapped in. The old reader is kept and the destructor puts it back, even when a failed check
    // leaves the test early.
    explicit FailingReads(int readsBefore)
    {
        g_readsBeforeFailure = readsBefore;
        previous = store::LineFile::setChunkReader(failingRead);
    }
    ~FailingReads() { store::LineFile::setChunkReader(previous); }
    store::LineFile::ChunkReader previous;
};

}  // namespace

// Between the pass that looks the file through and the end of the import the file is cut short,
// rewritten or cannot be read: however far the import got, nothing of it is kept.
void tst_ImportProcess::fileChangedOrUnreadableAfterTheSurveyKeepsTheStore_data()
{
    // firstLineRead is what readFirstLine() must return. An emptied file or a failing first read
    // gives false; a file cut to a third still has its first line, so that call succeeds and the
    // loss shows up later in the import.
    QTest::addColumn<QString>("change");
    QTest::addColumn<Layout>("layout");  // Auto: the records come from the pass that chose it
    QTest::addColumn<bool>("firstLineRead");
    QTest::addColumn<QString>("problem");
    const QString shrank = QStringLiteral("shrank while it was read");
    const QString changed = QStringLiteral("was changed while it was read");
    const QString unreadable = QStringLiteral("reading the TXD file: Input/output error");
    for (const Layout layout : {Layout::Classic, Layout::Auto}) {
        const auto row = [&](const char *name) {
            const std::string how = layout == Layout::Auto ? ", chosen" : ", requested";
            return &QTest::newRow((name + how).c_str());
        };
        *row("emptied before the first read") << "empty" << layout << false << shrank;
        *row("cut to a third before the first read") << "third" << layout << true << shrank;
        *row("cut to a third in the middle") << "third later" << layout << true << shrank;
        *row("rewritten at the same size before the first read") << "rewritten" << layout << true << changed;
        *row("the first read fails") << "first read fails" << layout << false << unreadable;
        *row("a read in the middle fails") << "later read fails" << layout << true << unreadable;
    }
    // Neither its size nor its time tells: only the lines the pass kept do.
    QTest::newRow("a line end moved, same size and time, chosen")
        << "line end moved" << Layout::Auto << true << changed;
}

void tst_ImportProcess::fileChangedOrUnreadableAfterTheSurveyKeepsTheStore()
{
    QFETCH(QString, change);
    QFETCH(Layout, layout);
    QFETCH(bool, firstLineRead);
    QFETCH(QString, problem);
    QCOMPARE(importWhole((kClassicData / "one_line.txd").string())->result(), 1);
    const std::string before = exportedTables();
    // The text must be longer than one chunk, or the row that lets one read succeed would have no
    // second read left to fail.
    const std::string text = classicDictionary(12000);  // several chunks of the line file
    QVERIFY(text.size() > 3 * 64 * 1024);
    m_session->directory().write("new.txd", text);
    const fs::path path = m_session->directory().file("new.txd");

    // Optional because two of the changes need it. It is filled after start(), so the pass over
    // the file reads normally and the failure falls into the import proper.
    std::optional<FailingReads> failing;
    ImportProcess process({"new.txd", layout});
    // start() looks the file through and succeeds on the untouched text. Each change below comes
    // after it, which is what makes it a change behind the import's back and not a bad file
    // refused at the start.
    QVERIFY(process.start());
    if (change == u"empty")
        fs::resize_file(path, 0);
    else if (change == u"third")
        fs::resize_file(path, text.size() / 3);
    else if (change == u"first read fails")
        failing.emplace(0);
    else if (change == u"later read fails")
        failing.emplace(1);
    else if (change == u"rewritten") {
        // Swapping one letter for another keeps the length, so the size cannot give the change
        // away. The time is moved on by two seconds because a rewrite this soon could otherwise
        // carry the same time on a file system with coarse time stamps.
        std::string other = text;
        std::replace(other.begin(), other.end(), 'F', 'G');
        m_session->directory().write("new.txd", other);
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
    } else if (change == u"line end moved") {
        // Two thirds in, a line takes the first byte of the next one.
        const fs::file_time_type time = fs::last_write_time(path);
        std::string other = text;
        // A line end followed by another line end is passed over, since swapping two equal bytes
        // would leave the file as it was. The loop stops at a line end with ordinary text after
        // it, or at the end of the file, which the next check rejects.
        std::size_t end = other.find('\n', 2 * other.size() / 3);
        while (end + 1 < other.size() && (other[end + 1] == '\n' || other[end + 1] == '\r'))
            end = other.find('\n', end + 1);
        QVERIFY(end + 1 < other.size());
        // For example "ab\ncd" becomes "abc\nd": the same bytes and the same length, but two
        // different lines. The old time is then put back, so size and time both match what start()
        // saw.
        std::swap(other[end], other[end + 1]);
        m_session->directory().write("new.txd", other);
        fs::last_write_time(path, time);
    }
    QCOMPARE(process.readFirstLine(), firstLineRead);
    if (change == u"third later") {
        // One slice has to run on the whole file before the cut, so this row covers a loss met in
        // mid-import and not at the first read.
        QCOMPARE(process.runSlice(), SliceOutcome::Running);
        fs::resize_file(path, text.size() / 3);
    }
    // The slices are also asked for when readFirstLine() has returned false. They must then answer
    // something other than Running, or this loop would not end.
    while (process.runSlice() == SliceOutcome::Running) {}
    process.finish();
    failing.reset();

    // A result of 2 is shared with a cancelled import. hasFailed() tells the two apart, and
    // isCommitted() shows that the records made before the failure were not kept.
    QVERIFY(process.hasFailed());
    QVERIFY(!process.isCommitted());
    QCOMPARE(process.result(), 2);
    QCOMPARE(RESPONSECODE, 2);
    const QString told = QString::fromStdString(process.problem());
    QVERIFY2(told.contains(problem), qPrintable(told));
    QVERIFY2(told.endsWith(u"Nothing was imported; the dictionary is unchanged."), qPrintable(told));
    QCOMPARE(exportedTables(), before);
}

// A cancel before any record was made would commit nothing but the emptied tables.
void tst_ImportProcess::cancelBeforeTheFirstRecordKeepsTheStore()
{
    QCOMPARE(importWhole((kClassicData / "one_line.txd").string())->result(), 1);
    const std::string before = exportedTables();
    m_session->directory().write("big.txd", classicDictionary(500));
    ImportProcess process({"big.txd", Layout::Classic});
    QVERIFY(process.start());
    QVERIFY(process.readFirstLine());
    process.cancel();
    // cancel() takes effect at the next slice, which stops before handling the line that
    // readFirstLine() holds. No record exists at that point.
    QCOMPARE(process.runSlice(), SliceOutcome::Stopped);
    process.finish();
    QVERIFY(!process.hasFailed());
    QVERIFY(!process.isCommitted());
    QCOMPARE(process.result(), 2);
    QCOMPARE(exportedTables(), before);
}

void tst_ImportProcess::cancelKeepsRecordsSoFar_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::newRow("requested: the import reads the records") << Layout::Classic;
    QTest::newRow("chosen: the records of the pass before") << Layout::Auto;
}

// Two slices are enough to make some records but not all 500. The cancel then commits what is
// there, where a failed import would have thrown it away.
void tst_ImportProcess::cancelKeepsRecordsSoFar()
{
    QFETCH(Layout, layout);
    m_session->directory().write("big.txd", classicDictionary(500));
    ImportProcess process({"big.txd", layout});
    QVERIFY(process.start());
    QVERIFY(process.readFirstLine());
    QCOMPARE(process.runSlice(), SliceOutcome::Running);
    QCOMPARE(process.runSlice(), SliceOutcome::Running);
    process.cancel();
    QCOMPARE(process.runSlice(), SliceOutcome::Stopped);
    process.finish();
    QCOMPARE(process.result(), 2);
    QCOMPARE(RESPONSECODE, 2);

    const int kept = process.count(DictTable::Fields);
    QVERIFY(kept > 0 && kept < 500);
    const std::string tables = exportedTables();
    // The export has one line per record: the file's and one for each field kept. With 200 fields
    // kept it must have 201 lines, so count() and the store agree.
    QCOMPARE(int(std::count(tables.begin(), tables.end(), '\n')), 1 + kept);
    // The highest number equals the count, so the stored fields are the first ones of the
    // dictionary and not some other selection of the same size.
    QVERIFY(tables.find("\"FIE:SYSID\":" + std::to_string(kept) + ",") != std::string::npos);
}

// The larger sample goes in first, so records left over from it would show as further lines. The
// number 1 on the one remaining file also shows that numbering starts again with each import.
void tst_ImportProcess::secondImportReplacesFirst()
{
    QCOMPARE(importWhole(SCHEMIX_SOURCE_DIR "/samples/Test.TXD")->result(), 1);
    QCOMPARE(importWhole((kClassicData / "one_line.txd").string())->result(), 1);
    QCOMPARE(exportedTables(),
             std::string("{\"table\":\"Files\",\"FIL:SYSID\":1,\"FIL:NAME\":\"Customer\",\"FIL:PRE\":\"CUS\","
                         "\"FIL:DRIVER\":\"KSAM\",\"FIL:CREATE\":\"C\",\"FIL:RECLAIM\":\"\","
                         "\"FIL:THREADED\":\"\",\"FIL:BINDABLE\":\"\",\"FIL:OEM\":\"\",\"FIL:PARENTFLAG\":0,"
                         "\"FIL:CHILDFLAG\":0,\"FIL:FULLPATH\":\"'cust.dat'\"}\n"));
}

void tst_ImportProcess::importRewritesItsOwnTablesWhateverTheyHold_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("rows");  // what the table holds after an import, in one text
    QTest::addColumn<QString>("change");
    // The query names NAME and PREFIX, which the table made by the "other columns" row does not
    // have. It can succeed there only if the import made the table anew.
    const QString prefixes = QStringLiteral(
        "SELECT count(*) || ':' || group_concat(FILEID || NAME || PREFIX) FROM "
        "FilePrefixes");
    const QString source = QStringLiteral("SELECT count(*) || ':' || group_concat(NAME) FROM ImportSource");
    const QString index = QStringLiteral("SELECT count(*) || ':' || group_concat(format) FROM FindIndex");
    QTest::newRow("a row nobody wrote")
        << "FilePrefixes" << prefixes << "INSERT INTO FilePrefixes VALUES (99, 'Stale', 'STA')";
    QTest::newRow("other columns")
        << "FilePrefixes" << prefixes
        << "DROP TABLE FilePrefixes; CREATE TABLE FilePrefixes (FILEID INTEGER, NOTE TEXT)";
    QTest::newRow("a trigger that refuses every row")
        << "ImportSource" << source
        << "CREATE TRIGGER refuse BEFORE INSERT ON ImportSource BEGIN SELECT RAISE(ABORT, 'refused'); END";
    QTest::newRow("an index of another program")
        << "FindIndex" << index << "CREATE INDEX FindIndex_stamp ON FindIndex (stamp)";
}

// The tables the import writes beside the dictionary are the program's own: whatever another
// program or version left in them or on them, the next import leaves them as it always does.
void tst_ImportProcess::importRewritesItsOwnTablesWhateverTheyHold()
{
    QFETCH(QString, table);
    QFETCH(QString, rows);
    QFETCH(QString, change);
    const std::string txd = (kClassicData / "one_line.txd").string();
    QVERIFY(importWhole(txd)->isCommitted());
    const std::string written = test::sqlOnStore(rows.toStdString());
    QVERIFY(!written.empty());
    // The stores are closed before the change is made, so the next import has to open the store
    // again and meets the table as the other program left it.
    store::closeAllStores();
    test::sqlOnStore(change.toStdString());
    QVERIFY(importWhole(txd)->isCommitted());
    QCOMPARE(test::sqlOnStore(rows.toStdString()), written);
    // Everything in the schema attached to the table except the table itself is counted, so both
    // the refusing trigger and the foreign index must be gone, not merely passed by.
    QCOMPARE(test::sqlOnStore("SELECT count(*) FROM sqlite_master WHERE type <> 'table' AND tbl_name = '"
                              + table.toStdString() + "'"),
             std::string("0"));
}

void tst_ImportProcess::unreadableFileTouchesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("blank name") << QStringLiteral("   ") << QStringLiteral("No TXD file was named");
    QTest::newRow("missing file") << QStringLiteral("missing.txd") << QStringLiteral("does not exist");
    QTest::newRow("directory") << QStringLiteral("folder.txd") << QStringLiteral("folder");
    QTest::newRow("pipe, which would block the first read")
        << QStringLiteral("pipe.txd") << QStringLiteral("not a plain file");
    QTest::newRow("unreadable file") << QStringLiteral("locked.txd") << QStringLiteral("Permission denied");
    QTest::newRow("a file in a folder this user may not enter")
        << QStringLiteral("closed/a.txd") << QStringLiteral("Permission denied");
    // Reading the store as text would drop the locks SQLite holds on it.
    const QString isStore = QStringLiteral("it is the dictionary store Schemix.sqlite");
    QTest::newRow("the store itself") << QStringLiteral("Schemix.sqlite") << isStore;
    QTest::newRow("a hard link to the store") << QStringLiteral("hard.txd") << isStore;
    QTest::newRow("a symbolic link to the store") << QStringLiteral("link.txd") << isStore;
}

void tst_ImportProcess::unreadableFileTouchesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    fs::create_directory(m_session->directory().file("folder.txd"));
    QCOMPARE(::mkfifo(m_session->directory().file("pipe.txd").c_str(), 0600), 0);
    m_session->directory().write("locked.txd", "A FILE,DRIVER('KSAM')\n");
    fs::permissions(m_session->directory().file("locked.txd"), fs::perms::none);
    fs::create_directory(m_session->directory().file("closed"));
    m_session->directory().write("closed/a.txd", "A FILE,DRIVER('KSAM')\n");
    fs::permissions(m_session->directory().file("closed"), fs::perms::none);
    // A folder without permissions could not be cleared away with the scratch directory. The guard
    // is set before the skip below, so it also runs when the row is skipped or a check fails.
    const auto reopen = qScopeGuard(
        [&] { fs::permissions(m_session->directory().file("closed"), fs::perms::owner_all); });
    // Permissions do not hold back the superuser: the file would open, and the refusal these rows
    // expect would not come.
    if ((name == QLatin1String("locked.txd") || name.startsWith(u"closed/")) && ::geteuid() == 0)
        QSKIP("the superuser reads every file");

    QCOMPARE(importWhole((kClassicData / "one_line.txd").string())->result(), 1);
    // A hard link needs an existing file, so the links are made after the import that creates the
    // store. The symbolic link holds a bare name, which is looked up from the folder the link is
    // in.
    fs::create_hard_link(m_session->directory().file("Schemix.sqlite"),
                         m_session->directory().file("hard.txd"));
    fs::create_symlink("Schemix.sqlite", m_session->directory().file("link.txd"));
    const std::string before = exportedTables();
    const std::string storeBytes = test::readFile(m_session->directory().file("Schemix.sqlite"));
    // 7 is neither of the codes a finished import sets, so finding it unchanged proves that
    // finish() after a refused start reports nothing.
    RESPONSECODE = 7;

    ImportProcess process({name.toStdString(), Layout::Auto});
    QVERIFY(!process.start());
    const QString problem = QString::fromStdString(process.problem());
    QVERIFY2(problem.contains(reason), qPrintable(problem));
    if (!name.trimmed().isEmpty())
        QVERIFY2(problem.contains(name), qPrintable(problem));
    // A caller that goes on after a refusal must get an orderly answer from each step: no line, a
    // stopped slice, and a finish() that leaves the store alone.
    QVERIFY(!process.readFirstLine());
    QCOMPARE(process.runSlice(), SliceOutcome::Stopped);
    process.finish();

    QCOMPARE(RESPONSECODE, 7);
    QVERIFY(!fs::exists(m_session->directory().file("missing.txd")));
    QCOMPARE(exportedTables(), before);
    // The file is compared byte for byte besides its exported tables, which catches a write that
    // changes no record.
    QVERIFY(test::readFile(m_session->directory().file("Schemix.sqlite")) == storeBytes);
}

void tst_ImportProcess::fileThatIsNoDictionaryTouchesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<bool>("tellsAFileLineAfter");  // a file line appended is still read as one
    QTest::addColumn<QString>("why");
    std::string noise(64 * 1024, '\0');
    // The fixed seed gives the same 64 KB on every run and platform, so a failure of this row can
    // be repeated.
    std::mt19937 random(3);
    for (char &byte : noise)
        byte = static_cast<char>(random());
    QTest::newRow("random bytes") << QByteArray::fromStdString(noise) << Layout::Auto << false << QString();
    QTest::newRow("a letter") << QByteArray(
        "Dear reader,\n\nplease find the [FILES] we spoke about attached; the\n"
        "RECORD of the meeting follows.\n\nKind regards\n")
                              << Layout::Auto << true << QString();
    QTest::newRow("blank lines only") << QByteArray("\n  \r\n\t\n") << Layout::Auto << true << QString();
    QTest::newRow("200 KB without a line end")
        << QByteArray(200 * 1024, 'x') << Layout::Auto << true << QString();
    // A key line outside any file is a record to the column rules only.
    QTest::newRow("declarations asked for a file only the column rules read")
        << QByteArray("ByName               KEY(NAM:Name)\n\n") << Layout::Declarations << false << QString();
    // Importing nothing can only lose the dictionary the store holds.
    QTest::newRow("an empty file") << QByteArray() << Layout::Auto << true << QStringLiteral("is empty");
}

// Lines, none of which the reader makes a record of: refused before anything is touched, like a
// missing file, with the message the window and the command-line tool show.
void tst_ImportProcess::fileThatIsNoDictionaryTouchesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Layout, layout);
    QFETCH(bool, tellsAFileLineAfter);
    QFETCH(QString, why);
    m_session->directory().write("odd.txd", bytes.toStdString());
    QCOMPARE(importWhole((kClassicData / "one_line.txd").string())->result(), 1);
    const std::string before = exportedTables();
    RESPONSECODE = 7;

    ImportProcess process({"odd.txd", layout});
    QVERIFY(!process.start());
    QCOMPARE(process.problemCaption(), std::string("Import TXD"));
    const std::string reason = why.isEmpty() ? "holds no dictionary declarations" : why.toStdString();
    QCOMPARE(process.problem(),
             "\"odd.txd\" " + reason + ". Nothing was imported; the dictionary is unchanged.");
    QVERIFY(!process.readFirstLine());
    process.finish();
    QCOMPARE(RESPONSECODE, 7);
    QCOMPARE(exportedTables(), before);

    // The same lines with one declaration after them are imported.
    if (tellsAFileLineAfter) {
        // The line end in front matters for the 200 KB row: its bytes do not end a line, and the
        // declaration would otherwise become the tail of that long one.
        m_session->directory().write("odd.txd", bytes.toStdString() + "\nOrders  FILE,DRIVER('X')\n");
        const auto imported = importWhole("odd.txd");
        QCOMPARE(imported->result(), 1);
        QCOMPARE(imported->count(DictTable::Files), 1);
    }
}

void tst_ImportProcess::secondConcurrentImportIsRefused()
{
    ImportProcess first({SCHEMIX_SOURCE_DIR "/samples/Test.TXD", Layout::Classic});
    QVERIFY(first.start());
    QVERIFY(first.readFirstLine());
    QCOMPARE(first.runSlice(), SliceOutcome::Running);

    // The first import is between two slices, with its records not yet committed, when the second
    // asks to start. The refusal must leave it undisturbed: it still completes with all 13 files.
    ImportProcess second({(kClassicData / "one_line.txd").string(), Layout::Classic});
    QVERIFY(!second.start());
    QVERIFY(second.problem().starts_with("An import is already running"));

    while (first.runSlice() == SliceOutcome::Running) {}
    first.finish();
    QCOMPARE(first.result(), 1);
    QCOMPARE(first.count(DictTable::Files), 13);

    // Shows that finish() gives up the claim to be the one running import. The third process is
    // ended at once without reading a line, since its start is all that is tested.
    ImportProcess third({(kClassicData / "one_line.txd").string(), Layout::Classic});
    QVERIFY(third.start());
    third.finish();
}

// A window that still holds Files on the store of the directory left by a change of directory:
// an import in the new directory would write into two stores, so it is refused and both keep
// what they held.
void tst_ImportProcess::tableOpenInAnotherDirectoryIsRefused()
{
    QCOMPARE(importWhole((kClassicData / "one_line.txd").string())->result(), 1);
    const std::string before = exportedTables();
    {
        // The shared use keeps Files open on the first directory's store until the end of this
        // block, across the change of directory.
        TableUse window(TableOrder::FilesBrowse, TableUse::Access::Shared);
        const fs::path first = fs::current_path();
        const fs::path second = m_session->directory().file("second");
        fs::create_directory(second);
        fs::current_path(second);

        ImportProcess import({SCHEMIX_SOURCE_DIR "/samples/Test.TXD", Layout::Auto});
        QVERIFY(!import.start());
        QVERIFY2(import.problem().starts_with("The Files table is still open on the dictionary store \""),
                 import.problem().c_str());
        QVERIFY(import.problem().find("Nothing was imported") != std::string::npos);
        // The refusal has to come before a store is created in the new directory, so no store file
        // may appear there. The old directory is then made current again, and the export below
        // reads the store that was imported into.
        QVERIFY(!fs::exists(second / store::storeFileName()));
        fs::current_path(first);
    }
    QCOMPARE(exportedTables(), before);
}

// 32767 is the largest signed 16-bit number. One dictionary meets it exactly and must import in
// full, the other has a single field more.
void tst_ImportProcess::overflowStopsAtTheLimit()
{
    m_session->directory().write("full.txd", classicDictionary(32767));
    m_session->directory().write("over.txd", classicDictionary(32768));

    QElapsedTimer timer;
    timer.start();
    const auto full = importWhole("full.txd");
    qInfo("import of 32767 fields: %lld ms", static_cast<long long>(timer.elapsed()));
    QCOMPARE(full->result(), 1);
    QCOMPARE(full->count(DictTable::Fields), 32767);
    QVERIFY(!full->overflow());

    const auto over = importWhole("over.txd");
    QCOMPARE(over->result(), 2);
    QCOMPARE(RESPONSECODE, 2);
    QCOMPARE(over->overflow(), std::optional<DictTable>(DictTable::Fields));
    QVERIFY(over->overflowMessage().find("Fields") != std::string::npos);
    // The count stays at the limit and does not wrap. The one file and the fields up to the limit
    // are recorded, and reading stops before the end of the file.
    QCOMPARE(over->count(DictTable::Fields), 32767);
    QCOMPARE(over->count(DictTable::Files), 1);
    QVERIFY(over->bytesRead() < over->totalBytes());
}

// This main makes a core application without a user interface, so the test runs on a machine with
// no display.
QTEST_GUILESS_MAIN(tst_ImportProcess)
#include "tst_import_process.moc"
