#include "store/internal/side_soundness.h"

#include "store/ascii_case.h"
#include "store/internal/store_schema.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#ifdef __linux__
#include <sched.h>
#endif

namespace schemix::store {

namespace {

using sqlite::Statement;
using sqlite::Step;

// The table that holds most of a dictionary's records, checked on a connection of its own.
constexpr char kLargestTable[] = "Fields";

std::uint32_t bigEndian(const char *bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

// A store file that SQLite reads with its rollback journal: its first bytes say so (bytes 18
// and 19 are 2 in write-ahead-log mode).
bool isRollbackJournalStore(const FileHeader &header)
{
    static constexpr char kMagic[16] = "SQLite format 3";  // with its terminating zero
    return header.size > 0 && std::memcmp(header.bytes.data(), kMagic, sizeof kMagic) == 0
           && header.bytes[18] == 1 && header.bytes[19] == 1;
}

// A store that keeps auto-vacuum's pointer maps (bytes 52 and 64 of the header), which only the
// check of the whole file looks at.
bool keepsPointerMaps(const FileHeader &header)
{
    return bigEndian(&header.bytes[52]) != 0 || bigEndian(&header.bytes[64]) != 0;
}

// SQLite's check of one table and its indexes: its first row is "ok" when they are sound.
bool tableSound(sqlite::Database &db, std::string_view table)
{
    std::string literal = "'";
    for (const char c : table)
        literal += c == '\'' ? std::string("''") : std::string(1, c);
    Statement check;
    return check.prepare(db, "PRAGMA quick_check(" + literal + "')") && check.step() == Step::Row
           && check.columnText(0) == "ok";
}

// Every table of the schema but the largest, and the schema's own (whose check reads the list
// of free pages), each checked with its indexes. The tables are those SQLite made of the schema's
// statements, which its type column need not name as SQLite itself writes it ('Table' makes a
// table as well). A table that a damaged schema gives the schema's own name would stand in for
// it in the check by name: such a file is left to the whole check.
bool otherTablesSound(sqlite::Database &db)
{
    std::vector<std::string> tables{"sqlite_schema"};
    int schemaNamed = 0;
    Statement names;
    if (!names.prepare(db, "SELECT name FROM pragma_table_list WHERE schema = 'main'")
        || !names.eachRow([&](const Statement &row) {
               const std::string_view name = row.columnText(0);
               if (equalsIgnoringCase(name, "sqlite_schema") || equalsIgnoringCase(name, "sqlite_master"))
                   ++schemaNamed;
               else if (!equalsIgnoringCase(name, kLargestTable))
                   tables.emplace_back(name);
           })
        || schemaNamed != 1)
        return false;
    for (const std::string &table : tables)
        if (!tableSound(db, table))
            return false;
    return true;
}

// Every page of the file is claimed exactly once: by one b-tree (its own pages and the overflow
// pages of its cells, as the page statistics list them) or by the list of free pages, except
// the page that holds the lock bytes of files over a gigabyte, which nothing uses.
bool pagesEachClaimedOnce(sqlite::Database &db, const FileHeader &header)
{
    std::uint32_t pageSize = static_cast<unsigned char>(header.bytes[16]) << 8
                             | static_cast<unsigned char>(header.bytes[17]);
    if (pageSize == 1)
        pageSize = 65536;
    std::int64_t pages = 0;  // as SQLite counts them: the header's count when it holds
    Statement count;
    if (pageSize < 512 || !count.prepare(db, "PRAGMA page_count") || count.step() != Step::Row
        || (pages = count.columnInt(0)) < 1 || pages > header.size / pageSize)
        return false;
    std::vector<bool> claimed(static_cast<std::size_t>(pages) + 1);
    const auto claim = [&](std::int64_t page) {
        if (page < 1 || page > pages || claimed[static_cast<std::size_t>(page)])
            return false;
        claimed[static_cast<std::size_t>(page)] = true;
        return true;
    };
    const std::int64_t lockBytePage = (std::int64_t{1} << 30) / pageSize + 1;
    if (lockBytePage <= pages)
        claimed[static_cast<std::size_t>(lockBytePage)] = true;
    // The page statistics walk the b-tree of every row of the schema that has a root page, as
    // the row stands; the whole check walks the b-trees SQLite made of the rows' statements. A
    // row that makes none (a trigger with a root page) would claim pages that the whole check
    // finds never used: every such row must name a distinct table or index SQLite made.
    Statement roots;
    if (!roots.prepare(db, "SELECT count(*) = count(DISTINCT lower(name)) AND count(*) = "
                           "sum(name IN (SELECT name FROM pragma_table_list WHERE schema = 'main' "
                           "AND type IN ('table', 'shadow')) OR EXISTS (SELECT 1 FROM "
                           "pragma_index_xinfo(s.name))) FROM sqlite_schema AS s WHERE rootpage <> 0")
        || roots.step() != Step::Row || roots.columnInt(0) != 1)
        return false;
    bool once = true;
    Statement listed;
    if (!listed.prepare(db, "SELECT pageno FROM dbstat")
        || !listed.eachRow([&](const Statement &row) { once = once && claim(row.columnInt(0)); }) || !once)
        return false;
    // The free list: trunk pages, each naming the next trunk and its leaf pages.
    const std::uint32_t freePages = bigEndian(&header.bytes[36]);
    std::uint32_t counted = 0;
    std::vector<char> trunk(pageSize);
    for (std::uint32_t page = bigEndian(&header.bytes[32]); page != 0;) {
        if (!claim(page)
            || !db.readFileBytes(std::int64_t{page - 1} * pageSize, trunk.data(), static_cast<int>(pageSize)))
            return false;
        const std::uint32_t leaves = bigEndian(&trunk[4]);
        if (leaves > pageSize / 4 - 2)
            return false;
        for (std::uint32_t leaf = 0; leaf < leaves; ++leaf)
            if (!claim(bigEndian(&trunk[8 + 4 * leaf])))
                return false;
        counted += 1 + leaves;
        page = bigEndian(&trunk[0]);
    }
    if (counted != freePages)
        return false;
    return std::all_of(claimed.begin() + 1, claimed.end(), [](bool page) { return page; });
}

}  // namespace

bool readHeader(sqlite::Database &db, FileHeader &header)
{
    return db.readFileHeader(header.bytes.data(), static_cast<int>(header.bytes.size()), header.size);
}

SideSoundness::Parts SideSoundness::suiting(const std::string &path)
{
    // Below this the whole check takes about as long as opening two more connections.
    constexpr std::uintmax_t kSplitFrom = 2 << 20;
    std::error_code error;
    if (std::filesystem::file_size(path, error) < kSplitFrom || error)
        return Parts::Whole;
    // The reader works on one processor meanwhile: three more run the parts at once.
    unsigned processors = std::thread::hardware_concurrency();
#ifdef __linux__
    cpu_set_t usable;
    if (sched_getaffinity(0, sizeof usable, &usable) == 0)
        processors = static_cast<unsigned>(CPU_COUNT(&usable));
#endif
    return processors >= 4 ? Parts::Split : Parts::Whole;
}

SideSoundness::SideSoundness(const std::string &path, std::string name, Parts parts) : m_name(std::move(name))
{
    const std::vector<Part> list = parts == Parts::Split
                                       ? std::vector<Part>{Part::LargestTable, Part::OtherTables, Part::Pages}
                                       : std::vector<Part>{Part::Whole};
    m_unsettled = list.size();
    for (const Part part : list) {
        try {
            m_threads.emplace_back([this, path, part] {
                bool settled = false;
                try {
                    settled = check(path, part);
                } catch (...) {  // std::bad_alloc: nothing vouched for, and the reader checks on its own
                }
                if (!settled)  // a check that ended before its verdict vouches for nothing
                    settle(false);
            });
        } catch (const std::system_error &) {  // no thread to be had for this part
            settle(false);
        }
    }
}

SideSoundness::~SideSoundness()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        for (sqlite::Database *db : m_checking)
            db->interrupt();
    }
    m_changed.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void SideSoundness::readerSaw(const FileHeader &seen)
{
    {
        const std::lock_guard lock(m_mutex);
        m_seen = seen;
    }
    m_changed.notify_all();
}

bool SideSoundness::vouchedSound()
{
    std::unique_lock lock(m_mutex);
    if (!m_seen) {  // a reader that saw nothing gets nothing vouched for
        m_stopped = true;
        lock.unlock();
        m_changed.notify_all();
        lock.lock();
    }
    m_changed.wait(lock, [this] { return m_sound.has_value(); });
    return *m_sound;
}

std::optional<FileHeader> SideSoundness::seenByReader()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_seen || m_stopped || m_sound; });
    return m_stopped || m_sound ? std::nullopt : m_seen;  // settled already: another part failed
}

void SideSoundness::settle(bool sound)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_sound)  // the first unsound part settled them all
            return;
        if (sound && !m_stopped && --m_unsettled > 0)
            return;
        m_sound = sound && !m_stopped;
        for (sqlite::Database *db : m_checking)  // the other parts are of no use now
            if (!*m_sound)
                db->interrupt();
    }
    m_changed.notify_all();
}

bool SideSoundness::check(const std::string &path, Part part)
{
    sqlite::Database db;
    if (!db.open(path, sqlite::Database::OpenMode::ReadOnly))
        return false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopped || m_sound)
            return false;
        m_checking.push_back(&db);
    }
    // Let go of before the connection closes, however the check ends, so that nothing
    // interrupts a connection that is gone.
    const auto forget = [this](sqlite::Database *checking) {
        const std::lock_guard lock(m_mutex);
        std::erase(m_checking, checking);
    };
    const std::unique_ptr<sqlite::Database, decltype(forget)> checking(&db, forget);
    // Looked at before anything is read through SQLite, which would make a log and shared
    // memory beside a store in write-ahead-log mode; the reader reads such a store immutable.
    FileHeader header;
    if (!readHeader(db, header) || !isRollbackJournalStore(header))
        return false;
    // The check reads every page once or twice and keeps none: a small cache is enough, and the
    // memory a larger one takes costs more than reading a page again. It reads through a memory
    // map: the reader's lock, and this one's, keep every writer from shrinking the file.
    (void)db.exec("PRAGMA cache_size=-256");
    db.setMemoryMapped(true);
    // The busy timeout stays 0: a lock that is not granted at once ends the check.
    sqlite::Transaction reading(db);
    if (!reading.begun() || schema::takeReadLock(db, m_name) != ErrorCode::NoError || !readHeader(db, header))
        return false;
    bool sound = false;
    switch (part) {
    case Part::Whole: {
        schema::FileSoundness soundness;
        sound = soundness.verify(db, m_name) == ErrorCode::NoError;
        break;
    }
    case Part::LargestTable: sound = !keepsPointerMaps(header) && tableSound(db, kLargestTable); break;
    case Part::OtherTables: sound = !keepsPointerMaps(header) && otherTablesSound(db); break;
    case Part::Pages: sound = !keepsPointerMaps(header) && pagesEachClaimedOnce(db, header); break;
    }
    // Still under this connection's lock, which the reader's overlaps. The verdict goes out
    // before the connection closes: unmapping the file is no part of the reader's wait.
    const std::optional<FileHeader> seen = sound ? seenByReader() : std::nullopt;
    settle(sound && seen && header == *seen);
    return true;
}

}  // namespace schemix::store
