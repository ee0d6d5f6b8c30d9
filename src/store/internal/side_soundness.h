// The whole-file soundness check (FileSoundness) made on read-only connections and threads of
// their own, while the connection that started it goes on reading the same file. It is the costly
// part of an opening's checks (it reads every page), and a reader that needs only a few of them
// can read those meanwhile, keeping what it read until the check has passed. It starts before
// the reader has even opened the file: on a large store the check is what the reader waits for.
//
// Where the program may use two processors or more and the file is large enough for the check
// to cost more than a few more connections (a few megabytes), the check is split in shares that
// connections on threads of their own take in turn, the largest first, until none is left:
// SQLite's check of each table with its indexes (the schema's own included, which checks the list
// of free pages), and for each b-tree a list of its pages, read from the file's bytes. Once every share is done, the pages
// listed and the free list must account for the file: every page belongs to exactly one b-tree or
// to the free list. The checks of single tables leave out only what that account covers (a page
// that two b-trees of different tables claim, a page no one uses), so the shares find what the
// check of the whole file finds. They are weighed by the pages on each b-tree's leftmost path, on
// which only the balance depends. A store that keeps the pointer maps of auto-vacuum is checked
// whole.
//
// Every connection sees one state of the file: each takes its read lock and keeps it until it has
// the header the reader saw under its own lock, which the reader holds until the check's verdict;
// the locks overlap, so no writer can commit in between. Each then compares the file's header and
// size with what the reader saw (a file put in the store's place by renaming shows another
// header). Only a file found sound is vouched for: whenever the check cannot be made so, or finds
// a fault, the reader checks on its own connection instead, which gives the fault's own message.
// A file that is not a store in rollback-journal mode is not checked at all (a reader of a store
// in write-ahead-log mode would make files beside it). The checking connections never wait for a
// lock: a writer that waits for the reader to finish keeps new readers out, and waiting for it
// would have the reader wait for the check, the check for the writer and the writer for the
// reader until a timeout ends it.
// Internal to the store.
#pragma once

#include "platform/sqlite/sqlite.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace schemix::store {

// The first bytes of a store file and its size, as a connection read them under its lock.
struct FileHeader {
    std::array<char, 100> bytes{};
    std::int64_t size = 0;
    friend bool operator==(const FileHeader &, const FileHeader &) = default;
};

// The header as the connection's own file handle reads it now; false with db's status set.
bool readHeader(sqlite::Database &db, FileHeader &header);

class SideSoundness {
public:
    // Whole: one connection checks the whole file. Split: the shares above, on connections at once.
    enum class Parts { Whole, Split };
    // The parts that suit the file at `path` and the processors this program may use.
    static Parts suiting(const std::string &path);

    // Starts checking the file at `path` (absolute); `name` is the file's name for messages.
    // Split, the shares are taken by `connections` connections, or when 0 by as many as the
    // processors beyond the reader's and the file's size suit (two at least).
    SideSoundness(const std::string &path, std::string name, Parts parts, unsigned connections = 0);
    // Stops a check still running and waits for its threads.
    ~SideSoundness();
    SideSoundness(const SideSoundness &) = delete;
    SideSoundness &operator=(const SideSoundness &) = delete;

    // The header that the reader saw under the read lock it holds until vouchedSound() has
    // answered: nothing is vouched for before this is told.
    void readerSaw(const FileHeader &seen);
    // Waits for the check's verdict (not for its connections to close): true when it found the
    // file that the reader sees sound.
    bool vouchedSound();

private:
    // What one connection of the split check takes at a time: a table to check with its indexes
    // (none when empty), or the b-trees (by root page) whose pages it lists.
    struct Share {
        std::string table;
        std::vector<std::int64_t> roots;
        double weight = 0;  // about what it costs
    };
    // The pages listed, and what they must account for.
    struct Account {
        std::vector<std::uint32_t> claims;
        std::int64_t pages = 0;
        std::int64_t lockBytePage = 0;
    };
    enum class Plan { None, Making, Made, Failed };

    // Checks the whole file, or takes shares until none is left, and settles (true); a way out
    // before that leaves it to the thread.
    bool check(const std::string &path, bool whole);
    // The shares this connection took, their pages added to `claims`: false when one is unsound.
    // The first connection to get here makes the plan of shares for every connection.
    bool takeShares(sqlite::Database &db, const FileHeader &header, std::vector<std::uint32_t> &claims);
    bool makePlan(sqlite::Database &db, const FileHeader &header, std::vector<std::uint32_t> &claims);
    // Waits, holding the part's own lock, for what the reader saw; nullopt once stopped.
    std::optional<FileHeader> seenByReader();
    // One connection's verdict and the pages its shares listed; the first unsound one settles
    // them all, and the last sound one settles them once the pages account for the file.
    void settle(bool sound, const std::vector<std::uint32_t> &claims = {});

    std::string m_name;
    std::mutex m_mutex;                          // guards what follows
    std::condition_variable m_changed;           // the header seen, the verdict or a stop
    std::vector<sqlite::Database *> m_checking;  // the open connections, to interrupt them
    std::optional<FileHeader> m_seen;
    bool m_stopped = false;
    std::size_t m_unsettled = 0;         // parts still checking
    std::optional<bool> m_sound;         // the verdict, once settled
    Plan m_plan = Plan::None;            // split: the shares, made by the first connection
    std::vector<Share> m_shares;         // the largest first
    std::size_t m_nextShare = 0;         // the next one to take
    Account m_account;                   // the pages the shares listed
    std::vector<std::thread> m_threads;  // last: they start once everything they use is there
};

}  // namespace schemix::store
