// The whole-file soundness check (FileSoundness) made on a read-only connection and a thread of
// its own, while the connection that started it goes on reading the same file. It is the costly
// part of an opening's checks (it reads every page), and a reader that needs only a few of them
// can read those meanwhile, keeping what it read until the check has passed.
//
// Both connections see one state of the file: the reader holds its read lock from before the
// check starts until after it ends, so no writer can commit in between, and the check compares
// the file's header and size with what the reader saw under its lock (a file put in the store's
// place by renaming shows another header). Only a file found sound is vouched for: whenever the
// check cannot be made so, or finds a fault, the reader checks on its own connection instead,
// which gives the fault's own message. The checking connection never waits for a
// lock: a writer that waits for the reader to finish keeps new readers out, and waiting for it
// would have the reader wait for the check, the check for the writer and the writer for the
// reader until a timeout ends it.
// Internal to the store.
#pragma once

#include "platform/sqlite/sqlite.h"

#include <array>
#include <cstdint>
#include <mutex>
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
    // Starts checking the file at `path` (absolute), whose header a connection that holds a read
    // lock on it saw as `seen`; `name` is the file's name for messages.
    SideSoundness(std::string path, const FileHeader &seen, std::string name);
    // Stops a check still running and waits for its thread.
    ~SideSoundness();
    SideSoundness(const SideSoundness &) = delete;
    SideSoundness &operator=(const SideSoundness &) = delete;

    // Waits for the check: true when it found the file that the reader sees sound.
    bool vouchedSound();

private:
    bool check(const std::string &path, const FileHeader &seen);

    std::string m_name;
    std::mutex m_mutex;                      // guards m_checking against the destructor
    sqlite::Database *m_checking = nullptr;  // the connection while it is open, to interrupt it
    bool m_stopped = false;
    bool m_sound = false;
    std::thread m_thread;  // last: it starts once everything it uses is there
};

}  // namespace schemix::store
