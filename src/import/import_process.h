// One import of a TXD file into the five dictionary tables, cut into slices so that whoever
// drives it stays responsive: the progress window's timer runs one slice per tick, the headless
// tool runs them in a loop. The process is plain C++ and shows nothing; the window and the tool
// show the numbers and texts it computes.
//
// Order of use: start(); readFirstLine(); runSlice() until it returns Completed or Stopped (or the
// user cancels: cancel(), then no further slice); finish(). An import destroyed before finish()
// is abandoned: it keeps nothing, and still releases its tables and the one-import-at-a-time lock.
//
// The whole import is one transaction of the store file: emptying the tables, every add and the
// end steps. Only a commit at the end of finish() keeps the new dictionary; until then the file
// holds the old one, so a kill, a crash, a full disk, a failed step, a read error or a file that
// shrank or was written to while it was read leaves the dictionary as it was. Cancel and the stop
// at 32767 records commit what was read, once a record was made; a cancel before that keeps the
// dictionary from before (emptying the tables for nothing would only lose it).
//
// Everything runs on the thread that owns the store's globals; between two slices other windows
// may read the same tables, and the records the import is still assembling stay inside it.
#pragma once

#include "import/layout.h"
#include "import/record_sink.h"
#include "store/file_prefixes.h"
#include "store/dict_tables.h"
#include "store/line_file.h"
#include "store/store_error.h"
#include "store/store_transaction.h"

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace schemix::import {

class KeptReader;
class KeptReading;
class StoreSink;
class TxdReader;
struct TxdSurvey;

enum class SliceOutcome {
    Running,    // more lines wait: run another slice
    Completed,  // the end of the file was reached: result 1, "Process Completed"
    Stopped,    // cancelled, or a serial counter overflowed (see overflow()): result 2
};

struct ImportOptions {
    std::string txdPath;  // as the user gave it; not limited to the 64 characters of TXDFILENAME
    Layout layout = Layout::Auto;
    // False for a store that nobody searches (a comparison's own, deleted afterwards): Find's
    // index is then neither built nor written, and an index left from before is stale by its
    // stamp (find would build one in memory).
    bool searchIndex = true;
};

class ImportProcess {
public:
    static constexpr std::int64_t kSliceQuota = 1000;  // bytes read per slice, overshot by one line
    // A TXD file smaller than this is imported with the keys kept current record by record;
    // a larger one drops them and makes them again at the end (store::StreamKeys).
    static constexpr std::int64_t kKeysKeptCurrentBelowBytes = 64 * 1024;

    explicit ImportProcess(ImportOptions options);
    ~ImportProcess();  // finish() when it was started and not finished
    ImportProcess(const ImportProcess &) = delete;
    ImportProcess &operator=(const ImportProcess &) = delete;

    // Checks first that the store can be written (the file, when there is one, and its
    // directory) and that the TXD file can be read: a store or directory this user may not
    // write, a blank name, a missing file, a directory or an unreadable file returns false with
    // problem() naming the file and the reason, and then nothing has been touched (no table
    // emptied, no file created); so do an empty file and a file with lines of which the reader
    // makes no record (problemCaption() "Import TXD"). Also false, with "An import is already running ...",
    // while another ImportProcess of this program is started and not finished, and (with
    // problem() set, everything rolled back) when the transaction cannot begin or a table cannot
    // be emptied. On success: the five tables are open (through the open counts: exclusive unless
    // a browse has them open already), emptied and streaming inside the import's transaction;
    // the counters and the reading state are zero; the TXD file is open (shared, counted) with
    // its size taken; the percentage is 0; QUICKSCAN is on.
    bool start();
    const std::string &problem() const { return m_problem; }
    const std::string &problemCaption() const { return m_problemCaption; }  // for its message box
    static constexpr const char *kProblemCaption = "Cannot Import";
    static constexpr const char *kNotADictionaryCaption = "Import TXD";

    // The window-opened step: reads the first line. False when it cannot: the file had bytes
    // when start() looked through it, so it was cut short or could not be read. The import has
    // then failed (problem() says how), and finish() rolls it back.
    bool readFirstLine();

    // One timer tick: handles the waiting line, reads the next, and so on until the lines read in
    // this slice add up to kSliceQuota bytes or more. Completed at the end of the file; Stopped
    // after cancel(), when a counter overflowed, or when a write or a read failed (hasFailed()).
    SliceOutcome runSlice();

    // Cancel: result 2; records added so far stay. The next runSlice() returns Stopped at once.
    void cancel();

    // The end steps, whatever the reason: QUICKSCAN off; nothing is kept of an import cancelled
    // before its first record; the file is the one looked through (a file that shrank, ended
    // before its size or was written to fails here); flush the five tables; rebuild their keys;
    // commit. Each is checked, and the first that fails makes the result 2, keeps its
    // failure as problem() and rolls everything back. Then, always, close what start() counted
    // and RESPONSECODE := result(). Safe to call more than once.
    void finish();
    // Ends the import without keeping anything (the program ends in the middle of it): result 2,
    // rolled back, problem() says so.
    void abandon();
    // abandon() for the import of this program that is started and not finished, if any.
    static void abandonRunning();

    bool isStarted() const { return m_state != State::NotStarted; }
    bool isFinished() const;
    bool isCompleted() const { return m_reachedEnd; }  // the end of the file was reached
    // The import failed (a step, a write, a shrunk file, abandoned): problem() says how, and the
    // store holds the dictionary from before the import.
    bool hasFailed() const { return m_state == State::Failed || m_state == State::RolledBack; }
    // finish() committed: the tables hold what was read (all of it when isCompleted()).
    bool isCommitted() const { return m_state == State::Committed || m_state == State::CommittedWithError; }
    // The commit reported an error, and the store file was read back afterwards: it holds the
    // import whole (isCommitted(), and problem() says the store reported an error while
    // finishing it), or what it holds could not be told (problem() says so). Neither is
    // hasFailed(); a commit whose read-back finds the dictionary from before is.
    bool committedWithError() const { return m_state == State::CommittedWithError; }
    bool outcomeUnknown() const { return m_state == State::OutcomeUnknown; }

    // Progress: the percentage of the bytes read, to one decimal, at most 100. Its text is
    // "0.0% Completed" before the first line, then five positions ("  4.2% Completed",
    // " 42.0% Completed", "100.0% Completed"), "Process Completed" once the end was reached, and
    // "Import Failed" once an import that reached its end (or finished) has failed.
    double percentage() const { return m_percentTenths / 10.0; }
    std::string percentageText() const;

    int result() const { return m_result; }     // 1 completed, 2 cancelled, empty file or overflow
    std::optional<DictTable> overflow() const;  // the table whose serial number passed 32767
    std::string overflowMessage() const;        // a sentence for the user; empty without overflow

    std::int64_t totalBytes() const { return m_totalBytes; }
    std::int64_t bytesRead() const { return m_bytesRead; }
    std::int32_t count(DictTable table) const;          // records added to that table so far
    Layout layoutUsed() const { return m_layoutUsed; }  // Classic or Declarations once started

    // True while some ImportProcess of this program is started and not finished.
    static bool isAnyRunning();

private:
    // Where the import is in its life. The first four wait for finish(); the rest are where
    // finish() left it.
    enum class State {
        NotStarted,
        Reading,             // started: lines wait, or the end of the file was reached
        Stopped,             // cancelled, or a serial counter overflowed
        Failed,              // a step, a read or a write failed: nothing will be kept
        Committed,           // finish() kept what was read
        CommittedWithError,  // the commit reported an error, yet the store holds the import
        OutcomeUnknown,      // the commit reported an error, and what the store holds is unknown
        RolledBack,          // finish() after a failure: the dictionary from before is kept
        NothingKept,         // finish() before the first record, without a failure: nothing to keep
    };
    bool isWaitingForFinish() const;
    enum class Read { Line, End, Failed };
    bool checkOneStore();
    bool checkWritable();
    bool checkReadable();
    bool checkHoldsDictionary();
    TxdSurvey surveyWhileCheckingStore();
    void openTables();
    store::StreamKeys streamKeys() const;  // what the streams of this import do with the keys
    Read readNextLine();
    // true when `rc` is 0; otherwise the failure of `what` becomes the import's problem.
    bool stepSucceeded(const std::string &what, int rc);
    bool abandonStart();  // a start step failed: finish() and false
    bool runEndSteps();
    ImportSource importSource() const;
    bool anyRecordAdded() const;
    bool keptEveryRecord() const;
    // The file is not the one read before: shorter, written to, or (linesDiffer) with lines
    // other than the pass read.
    void failChanged(bool linesDiffer = false);
    void tellCommitOutcome();
    void removeStoreMadeForNothing();
    void fail(const std::string &what, const store::StoreError &error);
    void release();

    ImportOptions m_options;
    std::string m_problem;
    std::string m_problemCaption = kProblemCaption;
    Layout m_layoutUsed = Layout::Classic;
    FixedText<300> m_line;  // TXD:REC of this import: the line read and not yet handled
    store::StoreTransaction m_transaction;
    std::unique_ptr<store::LineFile> m_txd;
    std::unique_ptr<StoreSink> m_sink;
    std::unique_ptr<TxdReader> m_reader;
    std::shared_ptr<const KeptReading> m_kept;   // what the pass before the import read, if kept
    KeptReader *m_keptReader = nullptr;          // m_reader, when it hands over m_kept's records
    std::future<StoredIndex> m_keptIndex;        // Find's index of m_kept's records
    std::shared_ptr<const void> m_checkedStore;  // the store's connection, checked ahead
    TableUse m_tables;                           // counted up by start(), down by finish()
    bool m_txdCounted = false;
    std::int64_t m_totalBytes = 0;
    std::int64_t m_bytesRead = 0;
    int m_percentTenths = 0;
    int m_result = 2;
    State m_state = State::NotStarted;
    bool m_reachedEnd = false;    // the end of the file was read; stays so through finish()
    bool m_anyLineRead = false;   // the first line was read, so the reader has a line to handle
    std::string m_commitFailure;  // the commit's failure as "unchanged", until it is read back
    store::StoreError m_commitReason;
    bool m_storeWasThere = true;  // the store file existed when start() opened the tables
};

}  // namespace schemix::import
