#include "import/import_process.h"

#include "import/classic_reader.h"
#include "import/declaration_reader.h"
#include "import/txd_survey.h"
#include "import/store_sink.h"
#include "store/globals.h"
#include "store/text_codec.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace schemix::import {

namespace {

// One import at a time in this program: two would empty and fill the same tables and meet on
// each other's serial numbers.
std::atomic<bool> g_importRunning{false};


std::unique_ptr<TxdReader> makeReader(Layout layout, RecordSink &sink)
{
    if (layout == Layout::Declarations)
        return std::make_unique<DeclarationReader>(sink);
    return std::make_unique<ClassicReader>(sink);
}

std::string cannotImport(const std::string &path, std::string_view reason)
{
    return "The TXD file \"" + displayText(path) + "\" cannot be imported: " + std::string(reason)
           + ".";
}

} // namespace

ImportProcess::ImportProcess(ImportOptions options) : m_options(std::move(options))
{
    // Trailing blanks never matter in the program's texts; the import window's name is padded.
    m_options.txdPath = std::string(clipped(m_options.txdPath));
}

ImportProcess::~ImportProcess()
{
    finish();
}

bool ImportProcess::isAnyRunning()
{
    return g_importRunning.load();
}

// Everything that can make the TXD file unreadable is found here, before a table is touched:
// opening it is part of the check, so it cannot vanish between the check and the first read.
bool ImportProcess::checkReadable()
{
    const std::string &path = m_options.txdPath;
    if (path.find_first_not_of(" \t") == std::string::npos) {
        m_problem = "No TXD file was named: give the name of the file to import.";
        return false;
    }
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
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
    m_txd = std::make_unique<store::LineFile>([path] { return path; }, &m_line);
    if (m_txd->open(store::AccessMode::SharedReadWrite) != store::ErrorCode::NoError) {
        const store::StoreError &last = store::lastError();
        m_problem = cannotImport(path, last.driverText.empty() ? last.text : last.driverText);
        m_txd.reset();
        return false;
    }
    return true;
}

// The one pass before anything is emptied: the reader the file needs, and whether it holds
// anything that reader makes a record of. A file that is no dictionary, or that cannot be read to
// its end, is refused here like a missing one.
bool ImportProcess::checkHoldsDictionary()
{
    const std::string &path = m_options.txdPath;
    const TxdSurvey survey = surveyTxdFile(path, m_options.layout);
    if (survey.readError != 0) {
        m_problem = cannotImport(path, std::strerror(survey.readError));
        return false;
    }
    if (survey.outOfMemory) {
        m_problem = cannotImport(path, "there is not enough memory to read it");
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
    return true;
}

void ImportProcess::openTables()
{
    // Opened and closed in TableOrder::ImportOpen (start step 2, end step 4).
    m_tables.open(TableOrder::ImportOpen, TableUse::Access::Exclusive);
}

bool ImportProcess::start()
{
    m_problem.clear();
    m_problemCaption = kProblemCaption;
    if (m_started) {
        m_problem = "This import has already been started.";
        return false;
    }
    if (g_importRunning.exchange(true)) {
        m_problem = "An import is already running. Wait until it has finished, then try again.";
        return false;
    }
    if (!checkReadable() || !checkHoldsDictionary()) {
        m_txd.reset();
        g_importRunning = false;
        return false;
    }
    m_started = true;  // from here on finish() releases whatever was taken
    m_result = ResponseCode::Cancelled;
    REQUESTCODE = RequestCode::None;
    RESPONSECODE = 0;

    openTables();
    for (DictTable table : TableOrder::ImportFill)
        countedTable(table).table.empty();
    for (DictTable table : TableOrder::ImportFill)
        countedTable(table).table.stream();

    m_sink = std::make_unique<StoreSink>();
    m_reader = makeReader(m_layoutUsed, *m_sink);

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
    if (m_txd->next() != store::ErrorCode::NoError)
        return Read::End;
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
    if (!m_started || m_finished || m_stopped)
        return false;
    m_txd->setToStart();
    if (readNextLine() == Read::End) {
        m_result = ResponseCode::Cancelled;
        m_stopped = true;
        return false;
    }
    return true;
}

SliceOutcome ImportProcess::runSlice()
{
    if (m_completed)
        return SliceOutcome::Completed;
    if (!m_started || m_finished || m_stopped || !m_anyLineRead)
        return SliceOutcome::Stopped;

    const std::int64_t sliceStart = m_bytesRead;
    while (m_bytesRead - sliceStart < kSliceQuota) {
        m_reader->handleLine(m_reader->readsWholeLines() ? m_txd->line() : m_line.view());
        if (m_reader->counters().overflow()) {
            m_result = ResponseCode::Cancelled;
            m_stopped = true;
            return SliceOutcome::Stopped;
        }
        if (readNextLine() == Read::End) {
            m_result = ResponseCode::Completed;
            m_completed = true;
            return SliceOutcome::Completed;
        }
        m_result = ResponseCode::Cancelled;
    }
    return SliceOutcome::Running;
}

void ImportProcess::cancel()
{
    if (!m_started || m_finished || m_completed)
        return;
    m_result = ResponseCode::Cancelled;
    m_stopped = true;
}

void ImportProcess::finish()
{
    if (!m_started || m_finished)
        return;
    m_finished = true;
    // Between the first read and the end of the file the result can still say 1 (a line was read);
    // an import that ends before the end of its file was not completed, however it ended.
    if (!m_completed)
        m_result = ResponseCode::Cancelled;
    if (m_reader)
        m_reader->finish();
    if (m_txd)
        m_txd->sendDriverCommand("QUICKSCAN=off");
    for (DictTable table : TableOrder::ImportFill) {
        if (m_tables.holds(table))
            countedTable(table).table.flush();
    }
    for (DictTable table : TableOrder::ImportFill) {
        if (m_tables.holds(table))
            countedTable(table).table.build();
    }
    m_tables.release();
    if (m_txdCounted) {
        --TXDOPENCOUNT;
        m_txdCounted = false;
    }
    if (m_txd)
        m_txd->close();
    RESPONSECODE = m_result;
    g_importRunning = false;
}

std::string ImportProcess::percentageText() const
{
    if (m_completed)
        return "Process Completed";
    if (!m_anyLineRead)
        return "0.0% Completed";
    char text[32];
    std::snprintf(text, sizeof text, "%3d.%d%% Completed", m_percentTenths / 10,
                  m_percentTenths % 10);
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

std::int32_t ImportProcess::count(DictTable table) const
{
    return m_sink ? m_sink->added(table) : 0;
}

} // namespace schemix::import
