// The whole-file soundness check (FileSoundness) made on read-only connections and threads of
// their own, while the connection that started it goes on reading the same file. It is the costly
// part of an opening's checks (it reads every page), and a reader that needs only a few of them
// can read those meanwhile, keeping what it read until the check has passed. It starts before
// the reader has even opened the file: on a large store the check is what the reader waits for.
//
// Where the program may use four processors or more and the file is large enough for the check
// to cost more than two more connections (a few megabytes), the check is split in three parts that run
// at once, each on a connection and thread of its own: SQLite's check of the dictionary's largest
// table (Fields) with its indexes, the same check of every other table in turn (the schema's own
// included, which checks the list of free pages), and an account of the pages: every page of the
// file belongs to exactly one b-tree or to the free list. The checks of single tables leave out
// only what that account covers (a page that two b-trees of different tables claim, a page no one
// uses), so the three parts find what the check of the whole file finds. A store that keeps the
// pointer maps of auto-vacuum is checked whole.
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
    // Whole: one connection checks the whole file. Split: the three parts above, at once.
    enum class Parts { Whole, Split };
    // The parts that suit the file at `path` and the processors this program may use.
    static Parts suiting(const std::string &path);

    // Starts checking the file at `path` (absolute); `name` is the file's name for messages.
    SideSoundness(const std::string &path, std::string name, Parts parts);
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
    enum class Part { Whole, LargestTable, OtherTables, Pages };
    // Checks one part and settles it (true); a way out before that leaves it to the thread.
    bool check(const std::string &path, Part part);
    // Waits, holding the part's own lock, for what the reader saw; nullopt once stopped.
    std::optional<FileHeader> seenByReader();
    void settle(bool sound);  // one part's verdict; the first unsound one settles them all

    std::string m_name;
    std::mutex m_mutex;                          // guards what follows
    std::condition_variable m_changed;           // the header seen, the verdict or a stop
    std::vector<sqlite::Database *> m_checking;  // the open connections, to interrupt them
    std::optional<FileHeader> m_seen;
    bool m_stopped = false;
    std::size_t m_unsettled = 0;         // parts still checking
    std::optional<bool> m_sound;         // the verdict, once settled
    std::vector<std::thread> m_threads;  // last: they start once everything they use is there
};

}  // namespace schemix::store
