#include "fuzz_checks.h"

#include "import/declaration_reader.h"
#include "import/import_to_end.h"
#include "import/layout_chooser.h"
#include "import/line_stream.h"
#include "import/exporter.h"
#include "import/txd_survey.h"
#include "model/store_reader.h"
#include "platform/core/runtime.h"
#include "store/globals.h"
#include "store/dict_tables.h"
#include "store/internal/side_soundness.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace schemix::fuzz {

namespace {

using import::Layout;
using schemix::DictTable;

constexpr std::size_t kTables = 5;
constexpr std::int64_t kMaxClassicComponents = 100;  // the component work text is 100 bytes
constexpr std::int64_t kMaxDeclarationComponents = 255;

// The most records a table can get from `lines` lines: one a line, a relation needs three END
// lines under the column rules, components come many to a key line.
std::string nameOf(std::size_t table) { return std::string(tableName(static_cast<DictTable>(table))); }

std::string checkBounds(const std::array<std::int64_t, 5> &counts, std::int64_t lines,
                        std::int64_t componentsPerLine, std::int64_t linesPerRelation)
{
    const std::array<std::int64_t, 5> most = {lines, lines, lines, lines * componentsPerLine,
                                              lines / linesPerRelation};
    for (std::size_t table = 0; table < counts.size(); ++table)
        if (counts[table] > most[table])
            return std::string(nameOf(table)) + ": " + std::to_string(counts[table]) + " records from "
                   + std::to_string(lines) + " lines";
    return {};
}

// Two passes of the chooser over the same bytes.
std::string checkChooser(std::string_view bytes)
{
    if (import::chooseLayoutOfText(bytes) != import::chooseLayoutOfText(bytes))
        return "the chooser chose otherwise on a second pass";
    return {};
}

// The lines of the file at `path` as the chooser and the first pass cut them from the file (other
// code than for bytes in memory): they must be the lines of `bytes`. Their number, or -1 with
// `problem` set. The chooser is a function of the lines alone (the declaration target checks that
// two passes agree), so one pass over the text then stands for a pass over the file.
std::int64_t sameLinesInFile(std::string_view bytes, const std::string &path, std::string &problem)
{
    import::LineStream text(bytes);
    import::LineStream file(path);
    std::int64_t count = 0;
    for (std::string_view fromText, fromFile;; ++count) {
        const bool inText = text.next(fromText);
        const bool inFile = file.next(fromFile);
        if (inText != inFile || (inText && fromText != fromFile)) {
            problem = "reading the file gives another line " + std::to_string(count + 1)
                      + " than reading its bytes";
            return -1;
        }
        if (!inText)
            break;
    }
    if (file.readError() != 0 || file.outOfMemory()) {
        problem = "the file could not be read to its end";
        return -1;
    }
    return count;
}

// Checks each record as the declaration reader hands it over.
class CheckingSink final : public import::RecordSink {
public:
    void addFile(const FilesRecord &r) override { next(DictTable::Files, r.SYSID); }
    void addField(const FieldsRecord &r) override { next(DictTable::Fields, r.SYSID); }
    void addKey(const KeysRecord &r) override { next(DictTable::Keys, r.SYSID); }
    void addKeyField(const KeyFieldsRecord &r) override
    {
        next(DictTable::KeyFields, r.SYSID);
        if (r.ORDER == 0 && problem.empty())
            problem = "a KeyFields record with ORDER 0";
    }
    void addRelation(const RelationsRecord &r) override { next(DictTable::Relations, r.SYSID); }

    std::array<std::int64_t, 5> counts{};
    std::string problem;

private:
    void next(DictTable table, std::int16_t sysid)
    {
        auto &count = counts[static_cast<int>(table)];
        ++count;
        if (sysid != count && problem.empty())
            problem = std::string(tableName(table)) + " record " + std::to_string(count) + " has SYSID "
                      + std::to_string(sysid);
    }
};

// Per table: records, records whose SYSID is not their rowid, smallest and largest SYSID; and
// KeyFields with ORDER 0. (A SYSID that is its record's rowid is unique: rowids are.)
struct StoreFigures {
    std::array<std::int64_t, 5> count{}, notRowid{}, smallest{}, largest{};
    std::int64_t zeroOrders = 0;
    bool operator==(const StoreFigures &) const = default;
};

std::int64_t firstNumber(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *statement = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// The read-only connection of an OpenStore, when one lives, and its statement for the figures.
sqlite3 *g_figuresConnection = nullptr;
sqlite3_stmt *g_figuresStatement = nullptr;

// Row by row: the table's number, then its records, those whose SYSID is not their rowid, the
// smallest and largest SYSID;
// the row numbered kTables holds the KeyFields with ORDER 0.
std::string figuresSql()
{
    std::string sql;
    for (std::size_t table = 0; table < kTables; ++table)
        sql += "SELECT " + std::to_string(table)
               + ", count(*), count(*) FILTER (WHERE SYSID IS NOT _rowid_), coalesce(min(SYSID), 1), "
                 "coalesce(max(SYSID), 1) FROM "
               + nameOf(table) + " UNION ALL ";
    return sql + "SELECT " + std::to_string(kTables) + ", count(*), 0, 0, 0 FROM KeyFields WHERE \"ORDER\" = 0";
}

// Read from outside the program, as another tool would; all zero while there is no store file.
// A figure that cannot be read is -1.
StoreFigures storeFigures()
{
    StoreFigures figures;
    if (!std::filesystem::exists("Schemix.sqlite"))
        return figures;
    figures.count.fill(-1);
    figures.notRowid.fill(-1);
    figures.smallest.fill(-1);
    figures.largest.fill(-1);
    figures.zeroOrders = -1;
    sqlite3 *db = g_figuresConnection;
    if (!db && sqlite3_open_v2("Schemix.sqlite", &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return figures;
    }
    sqlite3_stmt *statement = db == g_figuresConnection ? g_figuresStatement : nullptr;
    if (!statement && sqlite3_prepare_v2(db, figuresSql().c_str(), -1, &statement, nullptr) != SQLITE_OK)
        statement = nullptr;
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        const auto table = static_cast<std::size_t>(sqlite3_column_int64(statement, 0));
        if (table == kTables) {
            figures.zeroOrders = sqlite3_column_int64(statement, 1);
            continue;
        }
        figures.count[table] = sqlite3_column_int64(statement, 1);
        figures.notRowid[table] = sqlite3_column_int64(statement, 2);
        figures.smallest[table] = sqlite3_column_int64(statement, 3);
        figures.largest[table] = sqlite3_column_int64(statement, 4);
    }
    if (db == g_figuresConnection) {
        sqlite3_reset(statement);
        g_figuresStatement = statement;
    } else {
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    return figures;
}

}  // namespace

std::string checkDeclarationReader(std::string_view bytes)
{
    if (std::string problem = checkChooser(bytes); !problem.empty())
        return problem;
    CheckingSink sink;
    import::DeclarationReader reader(sink);
    import::LineStream lines(bytes);
    std::int64_t lineTotal = 0;
    for (std::string_view line; lines.next(line); ++lineTotal)
        reader.handleLine(line);
    reader.finish();
    if (!sink.problem.empty())
        return sink.problem;
    if (std::string problem = checkBounds(sink.counts, lineTotal, kMaxDeclarationComponents, 1);
        !problem.empty())
        return problem;
    std::int64_t total = 0;
    for (std::int64_t count : sink.counts)
        total += count;
    if (import::surveyTxdText(bytes, Layout::Declarations).declarationRecords != (total > 0))
        return "the first pass and the declaration reader disagree on whether there is a record";
    return {};
}

std::string checkClassicImport(std::string_view bytes)
{
    const std::string path = "Fuzz.TXD";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return "could not write the input file";
    }
    std::string problem;
    const std::int64_t lines = sameLinesInFile(bytes, path, problem);
    if (lines < 0)
        return problem;
    (void)import::chooseLayoutOfText(bytes);  // must neither crash nor read out of bounds
    // The file's lines are its bytes' lines, so the first pass over the bytes is the pass over the
    // file, without opening it once more (the import's own pass reads the file).
    const import::TxdSurvey survey = import::surveyTxdText(bytes, Layout::Classic);
    if (survey.anyLine != (lines > 0))
        return "the first pass saw lines where there were none, or none where there were";

    // What the store held is needed only to check a refused import, and the first pass tells
    // which inputs must be refused.
    const bool refusalDue = !survey.anyLine || survey.holdsNoDeclarations();
    const StoreFigures before = refusalDue ? storeFigures() : StoreFigures{};
    import::ImportProcess process({path, Layout::Classic});
    if (import::importToEnd(process) == import::ImportEnd::Refused) {
        if (!refusalDue)
            return "the import was refused: " + process.problem();
        if (storeFigures() != before)
            return "a refused import changed the store";
        return {};
    }
    if (survey.holdsNoDeclarations())
        return "an import started on a file the first pass found no record in";
    if (lines > 0 && process.result() != 1 && !process.overflow())
        return "an import of " + std::to_string(lines) + " lines did not complete";

    const StoreFigures after = storeFigures();
    std::int64_t total = 0;
    for (std::size_t table = 0; table < kTables; ++table) {
        const std::string name = nameOf(table);
        if (after.count[table] != process.count(static_cast<DictTable>(table)))
            return name + ": the store holds " + std::to_string(after.count[table])
                   + " records, the import counted "
                   + std::to_string(process.count(static_cast<DictTable>(table)));
        if (after.notRowid[table] != 0)
            return name + ": SYSIDs that are not their records' rowids, so not known to be unique";
        if (after.smallest[table] < 1 || after.largest[table] > 32767)
            return name + ": a SYSID outside 1..32767";
        total += after.count[table];
    }
    if (after.zeroOrders != 0)
        return "KeyFields with ORDER 0";
    if (std::string problem = checkBounds(after.count, lines, kMaxClassicComponents, 3); !problem.empty())
        return problem;
    if (survey.classicRecords != (total > 0))
        return "the first pass and the import disagree on whether there is a record";
    return {};
}

namespace {

class FaultingPrompts final : public runtime::Prompts {
public:
    explicit FaultingPrompts(const char *target) : m_target(target) {}
    int message(const runtime::MessageBox &box) override
    {
        fault(m_target, "a message box: " + box.caption + ": " + box.text);
    }
    [[noreturn]] void haltProgram(const std::string &exitMessage) override
    {
        fault(m_target, "the program halted: " + exitMessage);
    }

private:
    const char *m_target;
};

}  // namespace

void fault(const char *target, const std::string &text)
{
    std::fprintf(stderr, "%s: %s\n", target, text.c_str());
    std::abort();
}

void enterScratchDirectory(const char *target)
{
    std::string directory = (std::filesystem::temp_directory_path() / "schemix-fuzz-XXXXXX").string();
    if (!::mkdtemp(directory.data()) || ::chdir(directory.c_str()) != 0)
        fault(target, "no temporary directory");
    static FaultingPrompts prompts(target);
    runtime::setPrompts(&prompts);
    initialiseGlobals();
}

OpenStore::OpenStore()
    : m_tables(std::make_unique<TableUse>(TableOrder::ImportOpen, TableUse::Access::Shared))
{
    if (sqlite3_open_v2("Schemix.sqlite", &g_figuresConnection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(g_figuresConnection);
        g_figuresConnection = nullptr;
    }
}

OpenStore::~OpenStore()
{
    sqlite3_finalize(g_figuresStatement);
    g_figuresStatement = nullptr;
    sqlite3_close(g_figuresConnection);
    g_figuresConnection = nullptr;
}

namespace {

std::string readWhole(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What SQLite itself says of the five tables and their indexes, read without changing the file
// or leaving anything beside it: "ok" when they are sound, otherwise the first complaint. (A page
// no reader reads, such as a free page's header, may be damaged without harm to what is read.)
std::string quickCheck(const std::string &path)
{
    sqlite3 *db = nullptr;
    std::string verdict = "cannot be opened";
    const std::string uri = "file:" + path + "?mode=ro&immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        verdict = "ok";
        for (std::size_t table = 0; table < kTables && verdict == "ok"; ++table) {
            sqlite3_stmt *statement = nullptr;
            const std::string sql = "PRAGMA quick_check(\"" + nameOf(table) + "\")";
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK
                && sqlite3_step(statement) == SQLITE_ROW) {
                const unsigned char *text = sqlite3_column_text(statement, 0);
                verdict = text ? reinterpret_cast<const char *>(text) : "";
            } else {
                verdict = sqlite3_errmsg(db);
            }
            sqlite3_finalize(statement);
        }
    }
    sqlite3_close(db);
    return verdict;
}

std::int64_t rowsOf(const std::string &path, const std::string &table)
{
    sqlite3 *db = nullptr;
    std::int64_t rows = -1;
    const std::string uri = "file:" + path + "?mode=ro&immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK)
        rows = firstNumber(db, "SELECT count(*) FROM " + table);
    sqlite3_close(db);
    return rows;
}

SoundnessTally g_tally;

// The store's whole-file soundness check in both forms on the file at `path`, told that the
// reader saw the header of `bytes` (nothing writes the file, so every connection sees that). The
// split form is forced whatever the file's size and the processors: it never runs on its own on
// inputs this small.
std::string compareSoundnessForms(const std::string &path, std::string_view bytes)
{
    using store::SideSoundness;
    store::FileHeader seen;
    std::copy_n(bytes.data(), std::min(bytes.size(), seen.bytes.size()), seen.bytes.begin());
    seen.size = static_cast<std::int64_t>(bytes.size());
    const std::string absolutePath = std::filesystem::absolute(path).string();
    const auto vouched = [&](SideSoundness::Parts parts) {
        SideSoundness check(absolutePath, path, parts);
        check.readerSaw(seen);
        return check.vouchedSound();
    };
    const bool whole = vouched(SideSoundness::Parts::Whole);
    const bool split = vouched(SideSoundness::Parts::Split);
    ++g_tally.inputs;
    if (split && !whole)
        return "the soundness check in parts vouched for a file that the whole check refuses";
    g_tally.bothSound += whole && split ? 1 : 0;
    g_tally.onlyWholeSound += whole && !split ? 1 : 0;
    return {};
}

}  // namespace

const SoundnessTally &soundnessTally() { return g_tally; }

std::string checkStoreReading(std::string_view bytes)
{
    const std::string path = "Schemix.sqlite";
    for (const char *beside : {"-journal", "-wal", "-shm"})
        std::filesystem::remove(path + beside);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return "could not write the input file";
    }
    std::string problem;
    const auto dictionary = model::readDictionary(path, &problem);
    if (!dictionary && problem.empty())
        return "the model refused the store without saying why";
    std::ostringstream exported;
    std::string exportProblem;
    const bool exportedAll = import::exportJsonl(exported, &exportProblem);
    if (!exportedAll && exportProblem.empty())
        return "the export refused the store without saying why";
    if (std::string problem = compareSoundnessForms(path, bytes); !problem.empty())
        return problem;

    if (readWhole(path) != bytes)
        return "reading the store changed it";
    for (const char *beside : {"-journal", "-wal", "-shm"})
        if (std::filesystem::exists(path + beside))
            return std::string("reading the store left a file beside it: ") + beside;
    if (!dictionary && !exportedAll)
        return {};
    const std::string verdict = quickCheck(path);
    if (verdict != "ok")
        return std::string(dictionary ? "the model" : "the export")
               + " read a store SQLite finds damaged: " + verdict;
    if (dictionary && static_cast<std::int64_t>(dictionary->files.size()) != rowsOf(path, "Files"))
        return "the model read another number of files than the store holds";
    if (exportedAll) {
        const std::string lines = exported.str();
        std::int64_t total = 0;
        for (std::size_t table = 0; table < kTables; ++table)
            total += rowsOf(path, nameOf(table));
        if (static_cast<std::int64_t>(std::count(lines.begin(), lines.end(), '\n')) != total)
            return "the export wrote another number of records than the store holds";
    }
    return {};
}

}  // namespace schemix::fuzz
