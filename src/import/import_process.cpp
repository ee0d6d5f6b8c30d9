#include "import/import_process.h"

#include "import/classic_reader.h"
#include "import/declaration_reader.h"
#include "import/kept_reading.h"
#include "import/txd_survey.h"
#include "import/store_sink.h"
#include "find/find_index.h"
#include "store/ensure_open.h"
#include "store/globals.h"
#include "store/store_error.h"
#include "store/text_codec.h"
#include "store/text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <future>
#include <new>
#include <system_error>

namespace schemix::import {

namespace {

std::array<const TableDef *, TableOrder::ImportOpen.size()> importTableDefs()
{
    std::array<const TableDef *, TableOrder::ImportOpen.size()> defs{};
    std::transform(TableOrder::ImportOpen.begin(), TableOrder::ImportOpen.end(), defs.begin(),
                   [](DictTable table) { return &tableDef(table); });
    return defs;
}

// Whether the file at `path` may hold a store: it exists and is not empty (an empty file is what
// a first import killed before its commit leaves), or that cannot be told.
bool holdsStore(const std::string &path)
{
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    return (exists || error) && !store::isEmptyStoreFile(path);
}

// One import at a time in this program: two would empty and fill the same tables and meet on
// each other's serial numbers.
std::atomic<bool> g_importRunning{false};
ImportProcess *g_running = nullptr;  // the one started and not finished, if any

std::unique_ptr<TxdReader> makeReader(Layout layout, RecordSink &sink)
{
    if (layout == Layout::Declarations)
        return std::make_unique<DeclarationReader>(sink);
    return std::make_unique<ClassicReader>(sink);
}

// Find's index of the records, built on a thread of its own (here, when no thread can be
// started, and for a small file, when it is needed: a small file's keys are kept current as its
// records come, so a thread would have little to overlap and costs more to start than the index
// takes to build); whoever lets the future go waits for it first.
std::future<StoredIndex> buildIndexAside(const find::ImportedRecords &records,
                                         const std::vector<KeptPrefix> &prefixes, bool smallFile)
{
    const auto build = [&records, &prefixes] { return find::indexToStore(records, prefixes); };
    if (smallFile)
        return std::async(std::launch::deferred, build);
    try {
        return std::async(std::launch::async, build);
    } catch (const std::system_error &) {
        return std::async(std::launch::deferred, build);
    }
}

std::string cannotImport(const std::string &path, std::string_view reason)
{
    return "The TXD file \"" + displayText(path) + "\" cannot be imported: " + std::string(reason) + ".";
}

}  // namespace

ImportProcess::ImportProcess(ImportOptions options) : m_options(std::move(options))
{
    // Trailing blanks never matter in the program's texts; the import window's name is padded.
    m_options.txdPath = std::string(clipped(m_options.txdPath));
}

ImportProcess::~ImportProcess()
{
    abandon();  // an import nobody finished keeps nothing
}

bool ImportProcess::isWaitingForFinish() const
{
    return m_state == State::Reading || m_state == State::Stopped || m_state == State::Failed;
}

bool ImportProcess::isFinished() const { return m_state != State::NotStarted && !isWaitingForFinish(); }

bool ImportProcess::isAnyRunning() { return g_importRunning.load(); }

// An import writes the store: a store or a directory this user may not write is refused here,
// before the TXD file is read or a table is opened.
bool ImportProcess::checkWritable()
{
    if (store::checkStoreWritable() == store::ErrorCode::NoError)
        return true;
    const store::StoreError &error = store::lastError();
    m_problem = "The dictionary store cannot be written: "
                + displayText(error.driverText.empty() ? error.text : error.driverText)
                + ". Nothing was imported; the dictionary is unchanged.";
    return false;
}

// After a change of directory a browse may still hold some tables open on the store of the
// directory it opened them in. An import would then empty and fill tables of two store files,
// outside one transaction; it is refused until those windows are closed.
bool ImportProcess::checkOneStore()
{
    const std::string current = store::currentStorePath();
    for (DictTable table : TableOrder::ImportOpen) {
        const CountedTable counted = countedTable(table);
        if (counted.openCount == 0 || !counted.table.isOpen() || counted.table.storePath() == current)
            continue;
        m_problem = "The " + std::string(tableName(table)) + " table is still open on the dictionary store \""
                    + displayText(counted.table.storePath())
                    + "\" of another directory. Close the windows that show it, then import again. "
                      "Nothing was imported; the dictionary is unchanged.";
        return false;
    }
    return true;
}

// Everything that can make the TXD file unreadable is found here, before a table is touched:
// opening it is part of the check, so it cannot vanish between the check and the first read.
bool ImportProcess::checkReadable()
{
    const std::string &path = m_options.txdPath;
    if (trimmed(path).empty()) {
        m_problem = "No TXD file was named: give the name of the file to import.";
        return false;
    }
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error && status.type() != std::filesystem::file_type::not_found) {
        // A folder on the way that this user may not enter, or a loop of links: said as it is.
        m_problem = cannotImport(path, error.message());
        return false;
    }
    if (status.type() == std::filesystem::file_type::not_found) {
        m_problem = cannotImport(path, "the file does not exist");
        return false;
    }
    if (status.type() == std::filesystem::file_type::directory) {
        m_problem = cannotImport(path, "it is a folder, not a file");
        return false;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        // A pipe or a device could block the first read for ever.
        m_problem = cannotImport(path, "it is not a plain file");
        return false;
    }
    if (store::isStoreFile(path)) {
        // Reading it would drop the locks the store holds, and import the store into itself.
        m_problem = cannotImport(path,
                                 "it is the dictionary store " + store::storeFileName() + ", not a TXD file");
        return false;
    }
    m_txd = std::make_unique<store::LineFile>([path] { return path; }, &m_line);
    if (m_txd->open(store::AccessMode::SharedReadWrite) != store::ErrorCode::NoError) {
        const store::StoreError &last = store::lastError();
        m_problem = cannotImport(path, last.driverText.empty() ? last.text : last.driverText);
        m_txd.reset();
        return false;
    }
    return true;
}

// The pass over the TXD file, on a thread of its own while this one makes the store's whole-file
// check (the costly part of the tables' opening checks, which the opening then passes over).
// Both only read: a file that the pass refuses leaves the store as it was. A small file's pass
// takes less than starting a thread; without a store there is nothing to check.
TxdSurvey ImportProcess::surveyWhileCheckingStore()
{
    const auto pass = [path = m_options.txdPath, layout = m_options.layout] {
        return surveyTxdFile(path, layout, KeepReading::Yes);
    };
    if (m_txd->size() < kKeysKeptCurrentBelowBytes || !holdsStore(store::currentStorePath()))
        return pass();
    std::future<TxdSurvey> survey;
    try {
        survey = std::async(std::launch::async, pass);
    } catch (const std::system_error &) {
        return pass();
    }
    m_checkedStore = store::checkStoreAhead();
    return survey.get();
}

// The one pass before anything is emptied: the reader the file needs, and whether it holds
// anything that reader makes a record of. A file that is no dictionary, or that cannot be read to
// its end, is refused here like a missing one.
bool ImportProcess::checkHoldsDictionary()
{
    const std::string &path = m_options.txdPath;
    TxdSurvey survey = surveyWhileCheckingStore();
    if (survey.readError != 0) {
        m_problem = cannotImport(path, std::strerror(survey.readError));
        return false;
    }
    if (survey.outOfMemory) {
        m_problem = cannotImport(path, "there is not enough memory to read it");
        return false;
    }
    if (!survey.anyLine || m_txd->size() == 0) {
        // Importing nothing would only empty the tables: the dictionary they hold is kept.
        m_problemCaption = kNotADictionaryCaption;
        m_problem = "\"" + displayText(path)
                    + "\" is empty. Nothing was imported; the dictionary is unchanged.";
        return false;
    }
    if (survey.holdsNoDeclarations()) {
        m_problemCaption = kNotADictionaryCaption;
        m_problem = "\"" + displayText(path)
                    + "\" holds no dictionary declarations. Nothing was imported; the dictionary is "
                      "unchanged.";
        return false;
    }
    m_layoutUsed = survey.layout;
    m_kept = std::move(survey.reading);
    return true;
}

void ImportProcess::openTables()
{
    if (!m_storeWasThere) {
        // A new store gets its tables inside the import's transaction, not in one each as each
        // opening would make its own: they commit with the records (one sync of the disk for
        // both) or are gone with them. A failure is reported as the opening would report it.
        const auto defs = importTableDefs();
        if (m_transaction.beginOnNewStore(defs, streamKeys()) != store::ErrorCode::NoError)
            SHOWWARNING(Warning::CreateFailed, defs.front()->storedName);  // ends the program
    }
    // Opened and closed in TableOrder::ImportOpen (start step 2, end step 4).
    m_tables.open(TableOrder::ImportOpen, TableUse::Access::Exclusive);
}

store::StreamKeys ImportProcess::streamKeys() const
{
    // A small file's records are fewer than it takes for re-making the keys at the end to beat
    // keeping them current.
    return m_txd->size() < kKeysKeptCurrentBelowBytes ? store::StreamKeys::KeepCurrent
                                                      : store::StreamKeys::RemakeAtFlush;
}

bool ImportProcess::start()
{
    m_problem.clear();
    m_problemCaption = kProblemCaption;
    if (m_state != State::NotStarted) {
        m_problem = "This import has already been started.";
        return false;
    }
    if (g_importRunning.exchange(true)) {
        m_problem = "An import is already running. Wait until it has finished, then try again.";
        return false;
    }
    if (!checkOneStore() || !checkWritable() || !checkReadable() || !checkHoldsDictionary()) {
        m_txd.reset();
        m_checkedStore.reset();
        g_importRunning = false;
        return false;
    }
    m_state = State::Reading;  // from here on finish() releases whatever was taken
    g_running = this;
    m_result = ResponseCode::Cancelled;
    REQUESTCODE = RequestCode::None;
    RESPONSECODE = 0;

    m_storeWasThere = holdsStore(store::currentStorePath());
    openTables();
    m_checkedStore.reset();
    // The empties and every add belong to one transaction: until it commits at the end, the
    // store file still holds the dictionary from before the import.
    if (!stepSucceeded("starting the import",
                       m_transaction.begin(countedTable(TableOrder::ImportFill[0]).table)))
        return abandonStart();
    for (DictTable table : TableOrder::ImportFill)
        if (!stepSucceeded("emptying the " + std::string(tableName(table)) + " table",
                           countedTable(table).table.empty()))
            return abandonStart();
    const store::StreamKeys keys = streamKeys();
    for (DictTable table : TableOrder::ImportFill)
        if (!stepSucceeded("writing the " + std::string(tableName(table)) + " table",
                           countedTable(table).table.stream(keys)))
            return abandonStart();

    m_sink = m_kept ? std::make_unique<StoreSink>(m_kept) : std::make_unique<StoreSink>();
    if (m_kept) {
        // The lines are read again, for the progress and to see that the file is the one the
        // pass read, but the records come from the pass; so can Find's index of them, built
        // meanwhile on a thread of its own (used when the import keeps them all).
        auto kept = std::make_unique<KeptReader>(m_kept, *m_sink);
        m_keptReader = kept.get();
        m_reader = std::move(kept);
        if (m_options.searchIndex)
            m_keptIndex = buildIndexAside(m_kept->records(), m_kept->prefixes(),
                                          m_txd->size() < kKeysKeptCurrentBelowBytes);
    } else {
        m_reader = makeReader(m_layoutUsed, *m_sink);
    }

    // A reader of whole lines never looks at TXD:REC.
    m_txd->setRecord(m_reader->readsWholeLines() ? nullptr : &m_line);
    // The TXD file was opened by the check; it is counted like any other opening.
    ++TXDOPENCOUNT;
    m_txdCounted = true;
    m_totalBytes = m_txd->size();
    m_bytesRead = 0;
    m_percentTenths = 0;
    m_txd->sendDriverCommand("QUICKSCAN=on");
    return true;
}

ImportProcess::Read ImportProcess::readNextLine()
{
    m_result = ResponseCode::Cancelled;
    const int rc = m_txd->next();
    if (rc == store::ErrorCode::RecordNotAvailable)
        return Read::End;
    if (rc != store::ErrorCode::NoError) {
        // What the file holds past this point is unknown: none of it is kept.
        fail("reading the TXD file", store::lastError());
        return Read::Failed;
    }
    m_bytesRead += m_txd->byteCount();
    m_anyLineRead = true;
    if (m_percentTenths < 1000) {
        // Kept to one decimal by cutting off the rest, so 100.0 means every byte was read.
        const std::int64_t tenths = m_totalBytes > 0 ? m_bytesRead * 1000 / m_totalBytes : 1000;
        m_percentTenths = static_cast<int>(std::min<std::int64_t>(tenths, 1000));
    }
    m_result = ResponseCode::Completed;
    return Read::Line;
}

bool ImportProcess::readFirstLine()
{
    if (m_state != State::Reading)
        return false;
    const bool atStart = stepSucceeded("reading the TXD file", m_txd->setToStart());
    if (!atStart || readNextLine() != Read::Line) {
        // The file had bytes when it was looked through: finding none now means it was cut short
        // or could not be read, and the dictionary from before is kept.
        if (m_state != State::Failed)
            failChanged();
        m_result = ResponseCode::Cancelled;
        return false;
    }
    return true;
}

SliceOutcome ImportProcess::runSlice()
{
    if (m_reachedEnd)
        return SliceOutcome::Completed;
    if (m_state != State::Reading || !m_anyLineRead)
        return SliceOutcome::Stopped;

    const std::int64_t sliceStart = m_bytesRead;
    while (m_bytesRead - sliceStart < kSliceQuota) {
        m_reader->handleLine(m_reader->readsWholeLines() ? m_txd->line() : m_line.view());
        if (!m_transaction.isHealthy()) {
            // A full disk or an I/O error: the records cannot all be kept, so none are.
            fail("writing the records", m_transaction.failure());
            return SliceOutcome::Stopped;
        }
        if (m_reader->counters().overflow()) {
            m_result = ResponseCode::Cancelled;
            m_state = State::Stopped;
            return SliceOutcome::Stopped;
        }
        const Read read = readNextLine();
        if (read == Read::Failed)
            return SliceOutcome::Stopped;  // readNextLine() made it a failure
        if (read == Read::End) {
            m_result = ResponseCode::Completed;
            m_reachedEnd = true;
            return SliceOutcome::Completed;
        }
        m_result = ResponseCode::Cancelled;
    }
    return SliceOutcome::Running;
}

void ImportProcess::cancel()
{
    // Only a running import is stopped: a stopped or failed one already ends without its rest.
    if (m_state != State::Reading || m_reachedEnd)
        return;
    m_result = ResponseCode::Cancelled;
    m_state = State::Stopped;
}

void ImportProcess::finish()
{
    if (!isWaitingForFinish())
        return;
    // Between the first read and the end of the file the result can still say 1 (a line was read);
    // an import that ends before the end of its file was not completed, however it ended.
    if (!m_reachedEnd)
        m_result = ResponseCode::Cancelled;
    if (m_reader)
        m_reader->finish();
    if (m_txd)
        m_txd->sendDriverCommand("QUICKSCAN=off");  // a hint; its answer does not matter
    if (m_state != State::Failed && !m_reachedEnd && !anyRecordAdded()) {
        m_result = ResponseCode::Cancelled;  // before a record was made: emptying the tables loses all
        m_state = State::NothingKept;
    } else if (m_state != State::Failed && runEndSteps()) {
        m_state = State::Committed;
    } else {
        m_result = ResponseCode::Cancelled;
        m_state = State::RolledBack;
    }
    release();
    if (!m_commitFailure.empty())
        tellCommitOutcome();
    if (!isCommitted())
        removeStoreMadeForNothing();
    if (!isCommitted() && m_transaction.journalLeftHot())
        m_problem += (m_problem.empty() ? "" : " ")
                     + std::string("The store file could not be put back as it was here: its journal \"")
                     + store::storeFileName()
                     + "-journal\" keeps the dictionary from before. The next import puts it back once "
                       "the disk has room (or the file-size limit allows); until then the other "
                       "commands refuse the store.";
    RESPONSECODE = m_result;
}

// A first import that keeps nothing leaves no store behind: the directory had none, and an empty
// store made for the import would only stand for a dictionary that was never there. Once no
// table of this program holds it, the file goes (with a journal beside it).
void ImportProcess::removeStoreMadeForNothing()
{
    if (m_storeWasThere)
        return;
    for (DictTable table : TableOrder::ImportOpen)
        if (countedTable(table).openCount != 0) {
            // A window opened a table of it meanwhile: it stays, empty, with the tables the
            // rollback took back. Should they fail to be made, that window says so itself.
            (void)store::createTables(importTableDefs());
            return;
        }
    const std::string path = store::currentStorePath();
    std::error_code error;
    std::filesystem::remove(path + "-journal", error);
    std::filesystem::remove(path, error);
}

// The import added every record of the kept reading, so Find's index built of them is the one of
// the records kept.
bool ImportProcess::keptEveryRecord() const
{
    return m_sink && m_keptIndex.valid() && m_sink->addedEveryKeptRecord();
}

bool ImportProcess::anyRecordAdded() const
{
    for (DictTable table : TableOrder::ImportFill)
        if (count(table) > 0)
            return true;
    return false;
}

// The TXD file is not the one that was looked through before the tables were emptied: it became
// shorter, or somebody wrote to it. What was read of it may be a part of either version.
void ImportProcess::failChanged(bool linesDiffer)
{
    m_state = State::Failed;
    m_result = ResponseCode::Cancelled;
    const bool rewritten = linesDiffer
                           || (m_txd && m_txd->changedWhileRead() == store::LineFile::Change::Rewritten
                               && m_bytesRead >= m_totalBytes);
    m_problem = "The TXD file \"" + displayText(m_options.txdPath)
                + (rewritten ? "\" was changed while it was read"
                             : "\" shrank while it was read (" + std::to_string(m_bytesRead) + " of its "
                                   + std::to_string(m_totalBytes) + " bytes were there)")
                + ". Nothing was imported; the dictionary is unchanged.";
}

// The TXD file's name and the moment its records are kept, for the documentation's title.
ImportSource ImportProcess::importSource() const
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char stamp[32] = {};
    if (gmtime_r(&now, &utc))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return {std::filesystem::path(m_options.txdPath).filename().string(), stamp};
}

// The end steps in their order, each checked; the first that fails makes the import a failure
// and the transaction is rolled back by release(). A further step that must see the finished
// tables before they are kept goes between the key rebuild and the commit.
bool ImportProcess::runEndSteps()
{
    // A file cut short or written to while it was read is no whole dictionary, however the
    // import ended (a cancel or the stop at 32767 records included).
    if ((m_reachedEnd && m_bytesRead < m_totalBytes)
        || m_txd->changedWhileRead() != store::LineFile::Change::None) {
        failChanged();
        return false;
    }
    // Lines other than those the pass read, or fewer: not the file it read. (The lines after the
    // first that differs are still read, so that a file cut short is told as one.)
    if (m_keptReader && (m_keptReader->strayed() || (m_reachedEnd && !m_keptReader->handledEveryLine()))) {
        failChanged(true);
        return false;
    }
    // Find's index is built from the records the import kept while SQLite makes the tables'
    // indexes: it reads nothing of the store, so it runs on a thread of its own.
    const find::ImportedRecords noRecords;
    const std::vector<KeptPrefix> noPrefixes;
    const std::vector<KeptPrefix> &prefixes = m_sink ? m_sink->keptPrefixes() : noPrefixes;
    std::future<StoredIndex> index;
    if (m_options.searchIndex)
        index = keptEveryRecord() ? std::move(m_keptIndex)
                                  : buildIndexAside(m_sink ? m_sink->keptRecords() : noRecords, prefixes,
                                                    m_totalBytes < kKeysKeptCurrentBelowBytes);
    for (DictTable table : TableOrder::ImportFill)
        if (!stepSucceeded("writing the " + std::string(tableName(table)) + " table",
                           countedTable(table).table.flush()))
            return false;
    for (DictTable table : TableOrder::ImportFill)
        if (!stepSucceeded("rebuilding the keys of the " + std::string(tableName(table)) + " table",
                           countedTable(table).table.build()))
            return false;
    // The files' whole prefixes commit with the new records or not at all.
    if (!stepSucceeded("writing the files' prefixes", m_transaction.replaceKeptPrefixes(prefixes)))
        return false;
    // So does Find's index of them, which holds those prefixes.
    std::string problem;
    bool indexWritten = false;
    try {
        indexWritten = !index.valid() || find::writeFindIndex(m_transaction, index.get(), &problem);
    } catch (const std::bad_alloc &) {  // building it, on its thread, or writing it
        problem = "there is not enough memory";
    }
    if (!indexWritten) {
        fail("writing the search index",
             store::StoreError{store::ErrorCode::FileSystemError, {}, 0, problem, {}});
        return false;
    }
    if (!stepSucceeded("writing the import's stamp", m_transaction.writeStamp()))
        return false;
    if (!stepSucceeded("writing the name of the TXD file", m_transaction.replaceImportSource(importSource())))
        return false;
    if (m_transaction.commit() == store::ErrorCode::NoError)
        return true;
    // The store reported an error, but a commit can fail after the new dictionary reached the
    // file: finish() looks at the file once the tables are closed and tells which it holds.
    fail("committing the import", store::lastError());
    m_commitFailure = m_problem;
    m_commitReason = store::lastError();
    return false;
}

// After a commit that reported an error: what the store file now holds decides the message.
void ImportProcess::tellCommitOutcome()
{
    const store::StoreError &error = m_commitReason;
    std::string reason = error.driverText.empty() ? error.text : error.driverText;
    if (reason.empty())
        reason = store::errorText(error.code);
    switch (m_transaction.readBackOutcome()) {
    case store::StoreTransaction::Outcome::RolledBack:
        m_problem = m_commitFailure;  // "... Nothing was imported; the dictionary is unchanged."
        return;
    case store::StoreTransaction::Outcome::Committed:
        m_state = State::CommittedWithError;
        m_result = m_reachedEnd ? ResponseCode::Completed : ResponseCode::Cancelled;
        m_problem = "The import was committed, but the store reported an error while finishing "
                    "it: "
                    + displayText(reason) + ".";
        return;
    case store::StoreTransaction::Outcome::Unknown:
        m_state = State::OutcomeUnknown;
        m_problem = "The store reported an error while committing the import: " + displayText(reason)
                    + ". Whether it holds the new dictionary or the one from before could not be "
                      "read back: import the file again.";
        return;
    }
}

bool ImportProcess::stepSucceeded(const std::string &what, int rc)
{
    if (rc == store::ErrorCode::NoError)
        return true;
    fail(what, store::lastError());
    return false;
}

bool ImportProcess::abandonStart()
{
    finish();
    return false;
}

void ImportProcess::fail(const std::string &what, const store::StoreError &error)
{
    if (hasFailed())
        return;  // the first failure is the one that counts
    m_state = State::Failed;
    m_result = ResponseCode::Cancelled;
    std::string reason = error.driverText.empty() ? error.text : error.driverText;
    if (reason.empty())
        reason = store::errorText(error.code);
    m_problem = "The import failed while " + what + ": " + displayText(reason)
                + ". Nothing was imported; the dictionary is unchanged.";
}

void ImportProcess::abandon()
{
    if (!isWaitingForFinish())
        return;
    if (m_state != State::Failed) {
        m_state = State::Failed;
        m_problem = "The import was interrupted before it ended. Nothing was imported; the "
                    "dictionary is unchanged.";
    }
    finish();
}

// What start() took, given back whatever happened: the tables leave their streams (a doomed
// or uncommitted transaction commits nothing), the transaction is rolled back unless it was
// committed, and the tables and the TXD file are closed through their counts.
void ImportProcess::release()
{
    if (!isCommitted())
        m_transaction.rollback();
    m_keptIndex = {};  // waits for its thread if it was not used
    for (DictTable table : TableOrder::ImportFill)
        if (m_tables.holds(table))
            (void)countedTable(table).table.flush();  // ends the stream; the outcome is settled
    m_tables.release();
    if (m_txdCounted) {
        --TXDOPENCOUNT;
        m_txdCounted = false;
    }
    if (m_txd)
        m_txd->close();
    RESPONSECODE = m_result;
    if (g_running == this)
        g_running = nullptr;
    g_importRunning = false;
}

void ImportProcess::abandonRunning()
{
    if (g_running)
        g_running->abandon();
}

std::string ImportProcess::percentageText() const
{
    if ((hasFailed() || outcomeUnknown()) && (m_reachedEnd || isFinished()))
        return "Import Failed";
    if (m_reachedEnd)
        return "Process Completed";
    if (!m_anyLineRead)
        return "0.0% Completed";
    char text[32];
    std::snprintf(text, sizeof text, "%3d.%d%% Completed", m_percentTenths / 10, m_percentTenths % 10);
    return text;
}

std::optional<DictTable> ImportProcess::overflow() const
{
    return m_reader ? m_reader->counters().overflow() : std::nullopt;
}

std::string ImportProcess::overflowMessage() const
{
    const auto table = overflow();
    if (!table)
        return {};
    return "The import stopped: the " + std::string(tableName(*table))
           + " table can hold at most 32767 records, and the TXD file declares more. "
             "The records read before that point were kept.";
}

std::int32_t ImportProcess::count(DictTable table) const { return m_sink ? m_sink->added(table) : 0; }

}  // namespace schemix::import
