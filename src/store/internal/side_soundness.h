// The whole-file soundness check (FileSoundness) made on a read-only connection and a thread of
// its own, while the connection that started it goes on reading the same file. It is the costly
// part of an opening's checks (it reads every page), and a reader that needs only a few of them
// can read those meanwhile, keeping what it read until the check has passed. It starts before
// the reader has even opened the file: on a large store the check is what the reader waits for.
//
// Both connections see one state of the file: the check takes its read lock and keeps it until
// it has the header the reader saw under its own lock, which the reader holds until after the
// check ends; the two locks overlap, so no writer can commit in between. The check then compares
// the file's header and size with what the reader saw (a file put in the store's place by
// renaming shows another header). Only a file found sound is vouched for: whenever the check
// cannot be made so, or finds a fault, the reader checks on its own connection instead, which
// gives the fault's own message. A file that is not a store in rollback-journal mode is not
// checked at all (a reader of a store in write-ahead-log mode would make files beside it). The
// checking connection never waits for a lock: a writer that waits for the reader to finish keeps
// new readers out, and waiting for it would have the reader wait for the check, the check for
// the writer and the writer for the reader until a timeout ends it.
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
    // Starts checking the file at `path` (absolute); `name` is the file's name for messages.
    SideSoundness(std::string path, std::string name);
    // Stops a check still running and waits for its thread.
    ~SideSoundness();
    SideSoundness(const SideSoundness &) = delete;
    SideSoundness &operator=(const SideSoundness &) = delete;

    // The header that the reader saw under the read lock it holds until vouchedSound() has
    // answered: nothing is vouched for before this is told.
    void readerSaw(const FileHeader &seen);
    // Waits for the check's verdict (not for its connection to close): true when it found the
    // file that the reader sees sound.
    bool vouchedSound();

private:
    // Checks the file and settles the verdict; a way out before that leaves it to the thread.
    void check(const std::string &path);
    // Waits, holding the check's own lock, for what the reader saw; nullopt once stopped.
    std::optional<FileHeader> seenByReader();
    void settle(bool sound);  // the first verdict holds

    std::string m_name;
    std::mutex m_mutex;                      // guards what follows
    std::condition_variable m_changed;       // the header seen, the verdict or a stop
    sqlite::Database *m_checking = nullptr;  // the connection while it is open, to interrupt it
    std::optional<FileHeader> m_seen;
    bool m_stopped = false;
    std::optional<bool> m_sound;  // the verdict, once settled
    std::thread m_thread;         // last: it starts once everything it uses is there
};

}  // namespace schemix::store
