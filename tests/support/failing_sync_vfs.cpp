/*
 * Wraps SQLite's default file system so that one sync of a rollback journal returns an I/O error.
 * wrappedOpen puts a WrappedFile in front of the base system's own file and notes from the open
 * flags whether it is a journal or a main database. The other file calls pass straight to the base
 * file; wrappedSync alone decides whether to fail. Its decision rests on g_state, which is shared
 * by the whole process and reset by the constructor, so one instance at a time can be in use.
 */
#include "support/failing_sync_vfs.h"

#include <sqlite3.h>

#include <cstring>

namespace schemix::test {

namespace {

struct State {
    FailingJournalSync::When when = FailingJournalSync::When::BeforeTheData;
    FailingJournalSync::Afterwards afterwards = FailingJournalSync::Afterwards::Readable;
    bool armed = false;
    bool dataSynced = false;
    bool failed = false;
};
State g_state;
sqlite3_vfs *g_base = nullptr;
// SQLite keeps the pointer it is given at registration, so this must outlive the constructor call.
sqlite3_vfs g_vfs;

// Each file of the wrapping system holds the base system's file right behind it.
struct WrappedFile {
    // Must stay the first member: SQLite hands back a sqlite3_file pointer, and wrapped() casts it
    // to the whole struct.
    sqlite3_file file;
    sqlite3_file *base;
    bool isJournal;
    bool isDatabase;
};

WrappedFile *wrapped(sqlite3_file *file) { return reinterpret_cast<WrappedFile *>(file); }
sqlite3_file *base(sqlite3_file *file) { return wrapped(file)->base; }

int wrappedClose(sqlite3_file *file) { return base(file)->pMethods->xClose(base(file)); }
int wrappedRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    return base(file)->pMethods->xRead(base(file), buffer, amount, offset);
}
int wrappedWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    return base(file)->pMethods->xWrite(base(file), buffer, amount, offset);
}
int wrappedTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    return base(file)->pMethods->xTruncate(base(file), size);
}
int wrappedSync(sqlite3_file *file, int flags)
{
    WrappedFile *own = wrapped(file);
    if (g_state.armed && !g_state.failed) {
        if (own->isDatabase)
            g_state.dataSynced = true;
        // With AfterTheData, syncs in the order journal, database, journal go through, set
        // dataSynced, and fail. With BeforeTheData the first of them fails.
        const bool due = g_state.when == FailingJournalSync::When::BeforeTheData || g_state.dataSynced;
        if (own->isJournal && due) {
            g_state.failed = true;
            return SQLITE_IOERR_FSYNC;
        }
    }
    return own->base->pMethods->xSync(own->base, flags);
}
int wrappedFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    return base(file)->pMethods->xFileSize(base(file), size);
}
int wrappedLock(sqlite3_file *file, int level) { return base(file)->pMethods->xLock(base(file), level); }
int wrappedUnlock(sqlite3_file *file, int level) { return base(file)->pMethods->xUnlock(base(file), level); }
int wrappedCheckReservedLock(sqlite3_file *file, int *out)
{
    return base(file)->pMethods->xCheckReservedLock(base(file), out);
}
int wrappedFileControl(sqlite3_file *file, int op, void *argument)
{
    return base(file)->pMethods->xFileControl(base(file), op, argument);
}
int wrappedSectorSize(sqlite3_file *file) { return base(file)->pMethods->xSectorSize(base(file)); }
int wrappedDeviceCharacteristics(sqlite3_file *file)
{
    return base(file)->pMethods->xDeviceCharacteristics(base(file));
}

// Version 1: no shared memory and no memory mapping, which a rollback journal does not need.
const sqlite3_io_methods kMethods = {
    1,
    wrappedClose,
    wrappedRead,
    wrappedWrite,
    wrappedTruncate,
    wrappedSync,
    wrappedFileSize,
    wrappedLock,
    wrappedUnlock,
    wrappedCheckReservedLock,
    wrappedFileControl,
    wrappedSectorSize,
    wrappedDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int wrappedOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    WrappedFile *own = wrapped(file);
    // SQLite calls xClose after a failed open unless pMethods is null, so it is cleared before any
    // return.
    own->file.pMethods = nullptr;
    if (g_state.failed && g_state.afterwards == FailingJournalSync::Afterwards::Unreadable)
        return SQLITE_CANTOPEN;
    own->base = reinterpret_cast<sqlite3_file *>(own + 1);
    own->isJournal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
    own->isDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int rc = g_base->xOpen(g_base, name, own->base, flags, outFlags);
    // The base may set its methods even when its open failed; SQLite must then close the file
    // through the wrapper.
    if (own->base->pMethods)
        own->file.pMethods = &kMethods;
    return rc;
}

}  // namespace

FailingJournalSync::FailingJournalSync(When when, Afterwards afterwards)
{
    g_state = State{};
    g_state.when = when;
    g_state.afterwards = afterwards;
    // Looked up before the registration below, after which the default would be this wrapper
    // itself.
    g_base = sqlite3_vfs_find(nullptr);
    g_vfs = *g_base;
    g_vfs.iVersion = 1;  // no system calls to swap
    g_vfs.zName = "failing-journal-sync";
    // SQLite allocates this many bytes per open file, which leaves room for the base's file at own
    // + 1.
    g_vfs.szOsFile = static_cast<int>(sizeof(WrappedFile)) + g_base->szOsFile;
    g_vfs.xOpen = wrappedOpen;
    sqlite3_vfs_register(&g_vfs, 1);
}

FailingJournalSync::~FailingJournalSync()
{
    sqlite3_vfs_unregister(&g_vfs);
    sqlite3_vfs_register(g_base, 1);
}

void FailingJournalSync::arm()
{
    g_state.armed = true;
    // A database sync from an earlier arming does not count. The failed flag is kept, so an
    // instance fails one sync at most, however often it is armed.
    g_state.dataSynced = false;
}

bool FailingJournalSync::hasFailed() const { return g_state.failed; }

}  // namespace schemix::test
