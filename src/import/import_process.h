// One import of a TXD file into the five dictionary tables, cut into slices so that whoever
// drives it stays responsive: the progress window's timer runs one slice per tick, the headless
// tool runs them in a loop. The process is plain C++ and shows nothing; the window and the tool
// show the numbers and texts it computes.
//
// Order of use: start(); readFirstLine(); runSlice() until it returns Completed or Stopped (or the
// user cancels: cancel(), then no further slice); finish(). finish() also runs from the
// destructor, so an abandoned import still releases its tables and the one-import-at-a-time lock.
//
// Everything runs on the thread that owns the store's globals; between two slices other windows
// may read the same tables, and the records the import is still assembling stay inside it.
#pragma once

#include "import/layout.h"
#include "import/record_sink.h"
#include "store/dict_tables.h"
#include "store/line_file.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace schemix::import {

class StoreSink;
class TxdReader;

enum class SliceOutcome {
    Running,    // more lines wait: run another slice
    Completed,  // the end of the file was reached: result 1, "Process Completed"
    Stopped,    // cancelled, or a serial counter overflowed (see overflow()): result 2
};

struct ImportOptions {
    std::string txdPath;  // as the user gave it; not limited to the 64 characters of TXDFILENAME
    Layout layout = Layout::Auto;
};

class ImportProcess {
public:
    static constexpr std::int64_t kSliceQuota = 1000;  // bytes read per slice, overshot by one line

    explicit ImportProcess(ImportOptions options);
    ~ImportProcess();  // finish() when it was started and not finished
    ImportProcess(const ImportProcess &) = delete;
    ImportProcess &operator=(const ImportProcess &) = delete;

    // Checks first that the TXD file can be read: a blank name, a missing file, a directory or an
    // unreadable file returns false with problem() naming the file and the reason, and then
    // nothing has been touched (no table emptied, no file created); so does a file with lines of
    // which the reader makes no record (problemCaption() "Import TXD"). Also false, with "An import
    // is already running ...", while another ImportProcess of this program is started and not
    // finished. On success: the five tables are open (through the open counts: exclusive unless a
    // browse has them open already), emptied and in one stream transaction; the counters and the
    // reading state are zero; the TXD file is open (shared, counted) with its size taken; the
    // percentage is 0; QUICKSCAN is on.
    bool start();
    const std::string &problem() const { return m_problem; }
    const std::string &problemCaption() const { return m_problemCaption; }  // for its message box
    static constexpr const char *kProblemCaption = "Cannot Import";
    static constexpr const char *kNotADictionaryCaption = "Import TXD";

    // The window-opened step: reads the first line. False when the file has no line; the import is
    // then over with result 2 (the tables stay empty) and only finish() remains.
    bool readFirstLine();

    // One timer tick: handles the waiting line, reads the next, and so on until the lines read in
    // this slice add up to kSliceQuota bytes or more. Completed at the end of the file (or a read
    // error, which ends it the same way); Stopped after cancel() or when a counter overflowed.
    SliceOutcome runSlice();

    // Cancel: result 2; records added so far stay. The next runSlice() returns Stopped at once.
    void cancel();

    // The end steps, whatever the reason: QUICKSCAN off, flush (commit), rebuild the keys, close
    // what start() counted, RESPONSECODE := result(). Safe to call more than once.
    void finish();

    bool isStarted() const { return m_started; }
    bool isFinished() const { return m_finished; }
    bool isCompleted() const { return m_completed; }

    // Progress: the percentage of the bytes read, to one decimal, at most 100. Its text is
    // "0.0% Completed" before the first line, then five positions ("  4.2% Completed",
    // " 42.0% Completed", "100.0% Completed"), and "Process Completed" once the end was reached.
    double percentage() const { return m_percentTenths / 10.0; }
    std::string percentageText() const;

    int result() const { return m_result; }  // 1 completed, 2 cancelled, empty file or overflow
    std::optional<DictTable> overflow() const;  // the table whose serial number passed 32767
    std::string overflowMessage() const;        // a sentence for the user; empty without overflow

    std::int64_t totalBytes() const { return m_totalBytes; }
    std::int64_t bytesRead() const { return m_bytesRead; }
    std::int32_t count(DictTable table) const;  // records added to that table so far
    Layout layoutUsed() const { return m_layoutUsed; }  // Classic or Declarations once started

    // True while some ImportProcess of this program is started and not finished.
    static bool isAnyRunning();

private:
    enum class Read { Line, End };
    bool checkReadable();
    bool checkHoldsDictionary();
    void openTables();
    Read readNextLine();

    ImportOptions m_options;
    std::string m_problem;
    std::string m_problemCaption = kProblemCaption;
    Layout m_layoutUsed = Layout::Classic;
    FixedText<300> m_line;  // TXD:REC of this import: the line read and not yet handled
    std::unique_ptr<store::LineFile> m_txd;
    std::unique_ptr<StoreSink> m_sink;
    std::unique_ptr<TxdReader> m_reader;
    TableUse m_tables;  // counted up by start(), down by finish()
    bool m_txdCounted = false;
    std::int64_t m_totalBytes = 0;
    std::int64_t m_bytesRead = 0;
    int m_percentTenths = 0;
    bool m_anyLineRead = false;
    int m_result = 2;
    bool m_started = false;
    bool m_finished = false;
    bool m_completed = false;
    bool m_stopped = false;  // cancelled, overflowed or nothing to read
};

} // namespace schemix::import
