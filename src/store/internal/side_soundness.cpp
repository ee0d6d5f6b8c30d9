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

std::uint32_t bigEndian(const char *bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

std::uint32_t twoBytes(const char *bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return std::uint32_t{b[0]} << 8 | b[1];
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

std::uint32_t pageSizeOf(const FileHeader &header)
{
    const std::uint32_t size = twoBytes(&header.bytes[16]);
    return size == 1 ? 65536 : size;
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

// About how many pages a b-tree holds: its own, and the overflow pages of its large values.
struct PagesAbout {
    double tree = 1, overflow = 0;
};

// What the pages cost SQLite's check of their table and TreePages' listing of them, in
// microseconds, about (an overflow page costs a fresh connection mostly the fault that maps it):
// only how evenly the shares are cut depends on these.
double checkCost(const PagesAbout &pages) { return 7 * pages.tree + 0.9 * pages.overflow; }
double listCost(const PagesAbout &pages) { return 1.2 * pages.tree + 0.8 * pages.overflow; }

// The pages of the b-tree at `root`, about: its leaves are about the product of the fan-outs on
// its leftmost path, and a root that is a leaf of a table holds its values' overflow pages.
PagesAbout pagesAbout(sqlite::Database &db, std::int64_t root, std::uint32_t pageSize, std::int64_t pages)
{
    std::vector<char> page(pageSize);
    PagesAbout about;
    for (int depth = 0; depth < 8 && root >= 1 && root <= pages; ++depth) {
        if (!db.readFileBytes((root - 1) * pageSize, page.data(), static_cast<int>(pageSize)))
            break;
        const std::size_t at = root == 1 ? 100 : 0;  // page 1 begins with the file's header
        const auto type = static_cast<unsigned char>(page[at]);
        const std::uint32_t cells = twoBytes(&page[at + 3]);
        if (type == 0x02 || type == 0x05) {  // interior: down its first child
            about.tree *= cells + 1;
            const std::uint32_t first = cells ? twoBytes(&page[at + 12]) : 0;
            root = first && first + 4 <= pageSize ? bigEndian(&page[first]) : bigEndian(&page[at + 8]);
            continue;
        }
        if (type == 0x0D && depth == 0) {  // a table in one leaf: its values' sizes, roughly
            for (std::uint32_t cell = 0; cell < cells && at + 8 + 2 * cell + 2 <= pageSize; ++cell) {
                std::uint64_t payload = 0;
                for (std::uint32_t i = twoBytes(&page[at + 8 + 2 * cell]), n = 0; i < pageSize && n < 9;
                     ++i, ++n) {
                    payload = payload << 7 | (static_cast<unsigned char>(page[i]) & 0x7Fu);
                    if (!(static_cast<unsigned char>(page[i]) & 0x80))
                        break;
                }
                about.overflow += static_cast<double>(payload) / pageSize;
            }
        }
        break;
    }
    return about;
}

// The pages of b-trees as SQLite's page statistics list them (each b-tree's interior and leaf
// pages and the overflow pages of its cells), read from the file's bytes: the statistics measure
// every cell of every page as well, which the account does not need. A page that is not one of a
// b-tree, a cell out of its page, or a walk longer than the file has pages fails the listing:
// the file is then left to the whole check, which names the damage.
class TreePages {
public:
    TreePages(sqlite::Database &db, const FileHeader &header, std::int64_t pages)
        : m_db(db), m_pageSize(pageSizeOf(header)),
          m_usable(m_pageSize - static_cast<unsigned char>(header.bytes[20])), m_pages(pages),
          m_page(m_pageSize)
    {
    }

    // Adds the pages of the b-tree at `root` to `claims`.
    bool list(std::int64_t root, std::vector<std::uint32_t> &claims)
    {
        if (m_usable < 480)  // the least a page may hold
            return false;
        std::vector<std::int64_t> toRead{root};
        while (!toRead.empty()) {
            const std::int64_t page = toRead.back();
            toRead.pop_back();
            if (!claim(page, claims)
                || !m_db.readFileBytes((page - 1) * m_pageSize, m_page.data(), static_cast<int>(m_pageSize))
                || !cells(page == 1 ? 100 : 0, toRead, claims)
                || m_walked + static_cast<std::int64_t>(toRead.size()) > m_pages)  // some page twice
                return false;
        }
        return true;
    }

private:
    bool claim(std::int64_t page, std::vector<std::uint32_t> &claims)
    {
        if (page < 1 || page > m_pages || ++m_walked > m_pages)
            return false;
        claims.push_back(static_cast<std::uint32_t>(page));
        return true;
    }

    std::uint32_t at2(std::size_t at) const { return twoBytes(&m_page[at]); }

    // The SQLite variable-length number at `at`, and where it ends; false past the page's end.
    bool number(std::size_t &at, std::uint64_t &value) const
    {
        value = 0;
        for (int n = 0; n < 9; ++n) {
            if (at >= m_usable)
                return false;
            const auto byte = static_cast<unsigned char>(m_page[at++]);
            if (n == 8) {
                value = value << 8 | byte;
                return true;
            }
            value = value << 7 | (byte & 0x7Fu);
            if (!(byte & 0x80))
                return true;
        }
        return true;
    }

    // The children of the page read, to be read next, and the overflow pages of its cells.
    bool cells(std::size_t header, std::vector<std::int64_t> &toRead, std::vector<std::uint32_t> &claims)
    {
        const auto type = static_cast<unsigned char>(m_page[header]);
        const bool interior = type == 0x02 || type == 0x05;
        if (!interior && type != 0x0A && type != 0x0D)
            return false;
        const std::uint32_t count = at2(header + 3);
        const std::size_t pointers = header + (interior ? 12 : 8);
        if (pointers + 2 * std::size_t{count} > m_usable)
            return false;
        if (interior)
            toRead.push_back(bigEndian(&m_page[header + 8]));
        const bool table = type == 0x05 || type == 0x0D;
        // The most and the least of a cell's value kept on its page (the file format's rule).
        const std::uint64_t most = table ? m_usable - 35 : (m_usable - 12) * 64 / 255 - 23;
        const std::uint64_t least = (m_usable - 12) * 32 / 255 - 23;
        for (std::uint32_t cell = 0; cell < count; ++cell) {
            std::size_t at = at2(pointers + 2 * cell);
            if (at < pointers + 2 * std::size_t{count} || at + 4 > m_usable)
                return false;
            if (interior) {
                toRead.push_back(bigEndian(&m_page[at]));
                at += 4;
            }
            if (type == 0x05)  // an interior cell of a table holds a key alone
                continue;
            std::uint64_t size = 0, key = 0;
            if (!number(at, size) || (table && !number(at, key)))
                return false;
            if (size <= most)
                continue;
            const std::uint64_t kept = least + (size - least) % (m_usable - 4);
            const std::uint64_t local = kept <= most ? kept : least;
            if (at + local + 4 > m_usable)
                return false;
            std::int64_t page = bigEndian(&m_page[at + local]);
            for (std::uint64_t left = (size - local + m_usable - 5) / (m_usable - 4); left > 0; --left) {
                char next[4];
                if (!claim(page, claims) || !m_db.readFileBytes((page - 1) * m_pageSize, next, sizeof next))
                    return false;
                page = bigEndian(next);
            }
        }
        return true;
    }

    sqlite::Database &m_db;
    std::uint32_t m_pageSize, m_usable;
    std::int64_t m_pages;
    std::vector<char> m_page;
    std::int64_t m_walked = 0;  // pages listed so far: no more than the file has, unless it loops
};

}  // namespace

bool readHeader(sqlite::Database &db, FileHeader &header)
{
    return db.readFileHeader(header.bytes.data(), static_cast<int>(header.bytes.size()), header.size);
}

namespace {

// Below this the whole check takes about as long as opening two more connections.
constexpr std::uintmax_t kSplitFrom = 2 << 20;
// A connection of the split check for about as many bytes of the file: fewer than that, and
// opening one costs more than its share saves.
constexpr std::uintmax_t kBytesPerConnection = 2 << 20;
constexpr unsigned kMostConnections = 8;

unsigned usableProcessors()
{
    unsigned processors = std::thread::hardware_concurrency();
#ifdef __linux__
    cpu_set_t usable;
    if (sched_getaffinity(0, sizeof usable, &usable) == 0)
        processors = static_cast<unsigned>(CPU_COUNT(&usable));
#endif
    return processors;
}

// The connections of the split check: one for each processor beside the reader's, two at least,
// and no more than the file's size pays for.
unsigned connectionsSuiting(const std::string &path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    const auto bySize = static_cast<unsigned>(
        std::min<std::uintmax_t>(error ? 2 : (size + kBytesPerConnection - 1) / kBytesPerConnection,
                                 kMostConnections));
    const unsigned processors = usableProcessors();
    return std::max(2u, std::min(processors > 1 ? processors - 1 : 1, bySize));
}

}  // namespace

SideSoundness::Parts SideSoundness::suiting(const std::string &path)
{
    std::error_code error;
    if (std::filesystem::file_size(path, error) < kSplitFrom || error)
        return Parts::Whole;
    // With two processors, two connections share the check while the reader needs the second
    // processor only part of the time: the shares cost more in all than the whole check, but a
    // short read (find's one row, a diagram's few files) waits for less of it.
    return usableProcessors() >= 2 ? Parts::Split : Parts::Whole;
}

SideSoundness::SideSoundness(const std::string &path, std::string name, Parts parts, unsigned connections)
    : m_name(std::move(name))
{
    const bool whole = parts == Parts::Whole;
    const unsigned count = whole ? 1 : connections ? connections : connectionsSuiting(path);
    m_unsettled = count;
    for (unsigned i = 0; i < count; ++i) {
        try {
            m_threads.emplace_back([this, path, whole] {
                bool settled = false;
                try {
                    settled = check(path, whole);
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

namespace {

// Every page of the file is claimed exactly once: by one b-tree (its own pages and the overflow
// pages of its cells, as TreePages lists them) or by the list of free pages, except
// the page that holds the lock bytes of files over a gigabyte, which nothing uses.
bool eachClaimedOnce(const std::vector<std::uint32_t> &claims, std::int64_t pages, std::int64_t lockBytePage)
{
    std::vector<bool> claimed(static_cast<std::size_t>(pages) + 1);
    if (lockBytePage <= pages)
        claimed[static_cast<std::size_t>(lockBytePage)] = true;
    for (const std::uint32_t page : claims) {
        if (page < 1 || page > pages || claimed[page])
            return false;
        claimed[page] = true;
    }
    return std::all_of(claimed.begin() + 1, claimed.end(), [](bool page) { return page; });
}

}  // namespace

void SideSoundness::settle(bool sound, const std::vector<std::uint32_t> &claims)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_sound)  // the first unsound part settled them all
            return;
        if (sound && !m_stopped) {
            m_account.claims.insert(m_account.claims.end(), claims.begin(), claims.end());
            if (--m_unsettled > 0)
                return;
            // Every share was taken and found sound: the pages they listed must account for the file.
            if (m_plan == Plan::Made)
                sound = m_nextShare == m_shares.size()
                        && eachClaimedOnce(m_account.claims, m_account.pages, m_account.lockBytePage);
        }
        m_sound = sound && !m_stopped;
        for (sqlite::Database *db : m_checking)  // the other parts are of no use now
            if (!*m_sound)
                db->interrupt();
    }
    m_changed.notify_all();
}

bool SideSoundness::makePlan(sqlite::Database &db, const FileHeader &header, std::vector<std::uint32_t> &claims)
{
    if (keepsPointerMaps(header))
        return false;
    const std::uint32_t pageSize = pageSizeOf(header);
    std::int64_t pages = 0;  // as SQLite counts them: the header's count when it holds
    Statement count;
    if (pageSize < 512 || !count.prepare(db, "PRAGMA page_count") || count.step() != Step::Row
        || (pages = count.columnInt(0)) < 1 || pages > header.size / pageSize)
        return false;
    // The listing walks the b-tree of every row of the schema that has a root page, as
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
    // A share checks a table SQLite made of the schema's statements, which its type column need
    // not name as SQLite itself writes it ('Table' makes a table as well), with its indexes, and
    // the schema's own, whose check reads the list of free pages. A table that a damaged schema
    // gives the schema's own name would stand in for it in the check by name: such a file is
    // left to the whole check. Another share lists the pages of each b-tree.
    std::vector<Share> shares{Share{"sqlite_schema", {}, checkCost({})}, Share{{}, {1}, listCost({})}};
    int schemaNamed = 0;
    Statement names;
    if (!names.prepare(db, "SELECT name FROM pragma_table_list WHERE schema = 'main'")
        || !names.eachRow([&](const Statement &row) {
               const std::string_view name = row.columnText(0);
               if (equalsIgnoringCase(name, "sqlite_schema") || equalsIgnoringCase(name, "sqlite_master"))
                   ++schemaNamed;
               else
                   shares.push_back(Share{std::string(name), {}, 0});
           })
        || schemaNamed != 1)
        return false;
    const std::size_t checks = shares.size();
    // The checks are weighed by the b-trees of the tables they belong to.
    Statement trees;
    if (!trees.prepare(db, "SELECT name, tbl_name, rootpage FROM sqlite_schema WHERE rootpage <> 0")
        || !trees.eachRow([&](const Statement &row) {
               const PagesAbout about = pagesAbout(db, row.columnInt(2), pageSize, pages);
               const std::string_view owner = row.columnText(1);
               const auto check = std::find_if(shares.begin(),
                                               shares.begin() + static_cast<std::ptrdiff_t>(checks),
                                               [&](const Share &share) {
                                                   return !share.table.empty()
                                                          && equalsIgnoringCase(share.table, owner);
                                               });
               if (check != shares.begin() + static_cast<std::ptrdiff_t>(checks))
                   check->weight += checkCost(about);
               shares.push_back(Share{{}, {row.columnInt(2)}, listCost(about)});
           }))
        return false;
    // The free list: trunk pages, each naming the next trunk and its leaf pages.
    const std::uint32_t freePages = bigEndian(&header.bytes[36]);
    std::uint32_t counted = 0;
    std::vector<char> trunk(pageSize);
    for (std::uint32_t page = bigEndian(&header.bytes[32]); page != 0;) {
        if (page > pages || counted > freePages
            || !db.readFileBytes(std::int64_t{page - 1} * pageSize, trunk.data(), static_cast<int>(pageSize)))
            return false;
        const std::uint32_t leaves = bigEndian(&trunk[4]);
        if (leaves > pageSize / 4 - 2)
            return false;
        claims.push_back(page);
        for (std::uint32_t leaf = 0; leaf < leaves; ++leaf)
            claims.push_back(bigEndian(&trunk[8 + 4 * leaf]));
        counted += 1 + leaves;
        page = bigEndian(&trunk[0]);
    }
    if (counted != freePages)
        return false;
    std::stable_sort(shares.begin(), shares.end(),
                     [](const Share &a, const Share &b) { return a.weight > b.weight; });
    const std::lock_guard lock(m_mutex);
    m_shares = std::move(shares);
    m_account.pages = pages;
    m_account.lockBytePage = (std::int64_t{1} << 30) / pageSize + 1;
    return true;
}

bool SideSoundness::takeShares(sqlite::Database &db, const FileHeader &header,
                               std::vector<std::uint32_t> &claims)
{
    {
        std::unique_lock lock(m_mutex);
        if (m_plan == Plan::None) {
            m_plan = Plan::Making;
            lock.unlock();
            const bool made = makePlan(db, header, claims);
            lock.lock();
            m_plan = made ? Plan::Made : Plan::Failed;
            lock.unlock();
            m_changed.notify_all();
            if (!made)
                return false;
        } else {
            m_changed.wait(lock, [this] { return m_plan != Plan::Making || m_sound || m_stopped; });
            if (m_plan != Plan::Made)
                return false;
        }
    }
    TreePages trees(db, header, m_account.pages);
    for (;;) {
        const Share *share = nullptr;
        {
            const std::lock_guard lock(m_mutex);
            if (m_sound || m_stopped)
                return false;
            if (m_nextShare == m_shares.size())
                return true;
            share = &m_shares[m_nextShare++];  // the plan stays as it is from now on
        }
        if (!share->table.empty() && !tableSound(db, share->table))
            return false;
        for (const std::int64_t root : share->roots)
            if (!trees.list(root, claims))
                return false;
    }
}

bool SideSoundness::check(const std::string &path, bool whole)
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
    std::vector<std::uint32_t> claims;
    if (whole) {
        schema::FileSoundness soundness;
        sound = soundness.verify(db, m_name) == ErrorCode::NoError;
    } else {
        sound = takeShares(db, header, claims);
    }
    // Still under this connection's lock, which the reader's overlaps. The verdict goes out
    // before the connection closes: unmapping the file is no part of the reader's wait.
    const std::optional<FileHeader> seen = sound ? seenByReader() : std::nullopt;
    settle(sound && seen && header == *seen, claims);
    return true;
}

}  // namespace schemix::store
