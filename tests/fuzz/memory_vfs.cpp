#include "memory_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace schemix::fuzz {

namespace {

constexpr std::size_t kHeaderBytes = 100;  // what the program reads of a store file itself

struct Handle;

// One file's bytes and locks, shared by every handle open on it.
struct MemoryFile {
    std::vector<unsigned char> bytes;
    // A deleted file stays here with its room, for the next file of its name: a journal is
    // deleted at the end of every transaction and made again by the next.
    bool deleted = false;
    int sharedHolders = 0;     // handles holding SHARED or more
    Handle *writer = nullptr;  // the handle holding RESERVED, PENDING or EXCLUSIVE
    int disk = -1;             // a main database file's copy on disk: its header and its length
    std::size_t diskLength = 0;
};

struct Handle {
    sqlite3_file base;  // first: SQLite sees the handle as this
    std::shared_ptr<MemoryFile> file;
    std::string name;
    int lock = SQLITE_LOCK_NONE;
    bool deleteOnClose = false;
};

// Never destroyed: a connection left open may still be closed while the process ends, after the
// statics of this file would be gone.
std::mutex &g_mutex = *new std::mutex;
std::map<std::string, std::shared_ptr<MemoryFile>> &g_files =
    *new std::map<std::string, std::shared_ptr<MemoryFile>>;
sqlite3_vfs *g_disk = nullptr;  // SQLite's own default, for what has nothing to do with files
int g_unnamed = 0;

Handle &handleOf(sqlite3_file *file) { return *reinterpret_cast<Handle *>(file); }

// The copy on disk follows the length and the header of the file in memory.
int mirror(MemoryFile &file, sqlite3_int64 offset, const void *data, std::size_t amount)
{
    if (file.disk < 0)
        return SQLITE_OK;
    if (offset < static_cast<sqlite3_int64>(kHeaderBytes) && data) {
        const std::size_t count = std::min(amount, kHeaderBytes - static_cast<std::size_t>(offset));
        if (::pwrite(file.disk, data, count, offset) != static_cast<ssize_t>(count))
            return SQLITE_IOERR_WRITE;
    }
    if (file.bytes.size() != file.diskLength) {
        if (::ftruncate(file.disk, static_cast<off_t>(file.bytes.size())) != 0)
            return SQLITE_IOERR_TRUNCATE;
        file.diskLength = file.bytes.size();
    }
    return SQLITE_OK;
}

int closeFile(sqlite3_file *base)
{
    const std::lock_guard lock(g_mutex);
    Handle &handle = handleOf(base);
    if (handle.file->writer == &handle)
        handle.file->writer = nullptr;
    if (handle.lock >= SQLITE_LOCK_SHARED)
        --handle.file->sharedHolders;
    if (handle.deleteOnClose)
        g_files.erase(handle.name);  // unnamed: no later file has its name
    handle.~Handle();
    return SQLITE_OK;
}

int readFile(sqlite3_file *base, void *out, int amount, sqlite3_int64 offset)
{
    const std::lock_guard lock(g_mutex);
    const std::vector<unsigned char> &bytes = handleOf(base).file->bytes;
    const auto size = static_cast<sqlite3_int64>(bytes.size());
    const sqlite3_int64 available = offset >= size ? 0 : std::min<sqlite3_int64>(amount, size - offset);
    if (available > 0)
        std::memcpy(out, bytes.data() + offset, static_cast<std::size_t>(available));
    if (available == amount)
        return SQLITE_OK;
    // A short read fills the rest with zeros, as SQLite asks of every file system.
    std::memset(static_cast<unsigned char *>(out) + available, 0, static_cast<std::size_t>(amount - available));
    return SQLITE_IOERR_SHORT_READ;
}

int writeFile(sqlite3_file *base, const void *data, int amount, sqlite3_int64 offset)
{
    const std::lock_guard lock(g_mutex);
    MemoryFile &file = *handleOf(base).file;
    const auto end = static_cast<std::size_t>(offset) + static_cast<std::size_t>(amount);
    try {
        if (file.bytes.size() < end)
            file.bytes.resize(end);
    } catch (const std::bad_alloc &) {
        return SQLITE_FULL;
    }
    std::memcpy(file.bytes.data() + offset, data, static_cast<std::size_t>(amount));
    return mirror(file, offset, data, static_cast<std::size_t>(amount));
}

int truncateFile(sqlite3_file *base, sqlite3_int64 size)
{
    const std::lock_guard lock(g_mutex);
    MemoryFile &file = *handleOf(base).file;
    try {
        file.bytes.resize(static_cast<std::size_t>(size));  // longer too, as ftruncate() makes it
    } catch (const std::bad_alloc &) {
        return SQLITE_IOERR_TRUNCATE;
    }
    return mirror(file, size, nullptr, 0);
}

int syncFile(sqlite3_file *, int) { return SQLITE_OK; }

int fileSize(sqlite3_file *base, sqlite3_int64 *size)
{
    const std::lock_guard lock(g_mutex);
    *size = static_cast<sqlite3_int64>(handleOf(base).file->bytes.size());
    return SQLITE_OK;
}

// SQLite asks for SHARED, RESERVED or EXCLUSIVE (which goes through PENDING, and keeps PENDING
// while other handles still read, so that no new reader starts).
int lockFile(sqlite3_file *base, int level)
{
    const std::lock_guard lock(g_mutex);
    Handle &handle = handleOf(base);
    MemoryFile &file = *handle.file;
    if (handle.lock >= level)
        return SQLITE_OK;
    const bool otherWriter = file.writer && file.writer != &handle;
    if (level == SQLITE_LOCK_SHARED) {
        if (otherWriter && file.writer->lock >= SQLITE_LOCK_PENDING)
            return SQLITE_BUSY;
        ++file.sharedHolders;
        handle.lock = SQLITE_LOCK_SHARED;
        return SQLITE_OK;
    }
    if (otherWriter)
        return SQLITE_BUSY;
    file.writer = &handle;
    if (level == SQLITE_LOCK_RESERVED) {
        handle.lock = SQLITE_LOCK_RESERVED;
        return SQLITE_OK;
    }
    handle.lock = SQLITE_LOCK_PENDING;
    if (file.sharedHolders > 1)
        return SQLITE_BUSY;
    handle.lock = SQLITE_LOCK_EXCLUSIVE;
    return SQLITE_OK;
}

int unlockFile(sqlite3_file *base, int level)
{
    const std::lock_guard lock(g_mutex);
    Handle &handle = handleOf(base);
    if (handle.lock <= level)
        return SQLITE_OK;
    if (handle.file->writer == &handle)
        handle.file->writer = nullptr;
    if (level == SQLITE_LOCK_NONE && handle.lock >= SQLITE_LOCK_SHARED)
        --handle.file->sharedHolders;
    handle.lock = level;
    return SQLITE_OK;
}

int checkReservedLock(sqlite3_file *base, int *reserved)
{
    const std::lock_guard lock(g_mutex);
    *reserved = handleOf(base).file->writer != nullptr ? 1 : 0;
    return SQLITE_OK;
}

int fileControl(sqlite3_file *, int, void *) { return SQLITE_NOTFOUND; }
int sectorSize(sqlite3_file *) { return 4096; }
int deviceCharacteristics(sqlite3_file *) { return SQLITE_IOCAP_POWERSAFE_OVERWRITE; }

const sqlite3_io_methods kMethods = {
    .iVersion = 1,  // no shared memory (no write-ahead log) and no memory mapping
    .xClose = closeFile,
    .xRead = readFile,
    .xWrite = writeFile,
    .xTruncate = truncateFile,
    .xSync = syncFile,
    .xFileSize = fileSize,
    .xLock = lockFile,
    .xUnlock = unlockFile,
    .xCheckReservedLock = checkReservedLock,
    .xFileControl = fileControl,
    .xSectorSize = sectorSize,
    .xDeviceCharacteristics = deviceCharacteristics,
    .xShmMap = nullptr,
    .xShmLock = nullptr,
    .xShmBarrier = nullptr,
    .xShmUnmap = nullptr,
    .xFetch = nullptr,
    .xUnfetch = nullptr,
};

// A main database file found on disk and not yet in memory (a store made before the run) is
// read in whole; a new one is made there empty.
std::shared_ptr<MemoryFile> openMainFile(const std::string &name, int flags)
{
    auto file = std::make_shared<MemoryFile>();
    const int access = flags & SQLITE_OPEN_READONLY ? O_RDONLY : O_RDWR;
    file->disk = ::open(name.c_str(), access | (flags & SQLITE_OPEN_CREATE ? O_CREAT : 0) | O_CLOEXEC, 0644);
    if (file->disk < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(file->disk, &info) != 0) {
        ::close(file->disk);
        return nullptr;
    }
    file->bytes.resize(static_cast<std::size_t>(info.st_size));
    if (!file->bytes.empty()
        && ::pread(file->disk, file->bytes.data(), file->bytes.size(), 0)
               != static_cast<ssize_t>(info.st_size)) {
        ::close(file->disk);
        return nullptr;
    }
    file->diskLength = file->bytes.size();
    return file;
}

int openFile(sqlite3_vfs *, const char *zName, sqlite3_file *base, int flags, int *outFlags)
{
    const std::lock_guard lock(g_mutex);
    base->pMethods = nullptr;
    const std::string name = zName ? zName : "unnamed-" + std::to_string(++g_unnamed);
    std::shared_ptr<MemoryFile> file;
    if (const auto found = g_files.find(name); found != g_files.end() && !found->second->deleted) {
        file = found->second;
    } else if (found != g_files.end() && (flags & SQLITE_OPEN_CREATE)) {
        file = found->second;
        file->deleted = false;
    } else if (flags & SQLITE_OPEN_MAIN_DB) {
        if (!(file = openMainFile(name, flags)))
            return SQLITE_CANTOPEN;
    } else if (flags & SQLITE_OPEN_CREATE) {
        file = std::make_shared<MemoryFile>();
    } else {
        return SQLITE_CANTOPEN;
    }
    g_files[name] = file;
    auto *handle = new (base) Handle{sqlite3_file{nullptr}, std::move(file), name, SQLITE_LOCK_NONE,
                                     !zName || (flags & SQLITE_OPEN_DELETEONCLOSE) != 0};
    handle->base.pMethods = &kMethods;
    if (outFlags)
        *outFlags = flags;
    return SQLITE_OK;
}

int deleteFile(sqlite3_vfs *, const char *name, int)
{
    const std::lock_guard lock(g_mutex);
    const auto found = g_files.find(name);
    if (found == g_files.end() || found->second->deleted)
        return SQLITE_IOERR_DELETE_NOENT;
    found->second->deleted = true;
    found->second->bytes.clear();
    return SQLITE_OK;
}

// A journal "exists" for SQLite only when it has bytes, as on disk.
int accessFile(sqlite3_vfs *, const char *name, int flags, int *result)
{
    {
        const std::lock_guard lock(g_mutex);
        if (const auto found = g_files.find(name); found != g_files.end() && !found->second->deleted) {
            *result = flags != SQLITE_ACCESS_EXISTS || !found->second->bytes.empty();
            return SQLITE_OK;
        }
    }
    if (flags == SQLITE_ACCESS_EXISTS) {
        *result = 0;
        return SQLITE_OK;
    }
    return g_disk->xAccess(g_disk, name, flags, result);
}

int fullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return g_disk->xFullPathname(g_disk, name, size, out);
}
int randomness(sqlite3_vfs *, int size, char *out) { return g_disk->xRandomness(g_disk, size, out); }
int sleepFor(sqlite3_vfs *, int microseconds) { return g_disk->xSleep(g_disk, microseconds); }
int currentTime(sqlite3_vfs *, double *now) { return g_disk->xCurrentTime(g_disk, now); }
int lastError(sqlite3_vfs *, int size, char *text) { return g_disk->xGetLastError(g_disk, size, text); }
int currentTimeInt64(sqlite3_vfs *, sqlite3_int64 *now) { return g_disk->xCurrentTimeInt64(g_disk, now); }

sqlite3_vfs g_memory = {
    .iVersion = 2,
    .szOsFile = static_cast<int>(sizeof(Handle)),
    .mxPathname = 4096,
    .pNext = nullptr,
    .zName = "schemix-memory",
    .pAppData = nullptr,
    .xOpen = openFile,
    .xDelete = deleteFile,
    .xAccess = accessFile,
    .xFullPathname = fullPathname,
    .xDlOpen = nullptr,
    .xDlError = nullptr,
    .xDlSym = nullptr,
    .xDlClose = nullptr,
    .xRandomness = randomness,
    .xSleep = sleepFor,
    .xCurrentTime = currentTime,
    .xGetLastError = lastError,
    .xCurrentTimeInt64 = currentTimeInt64,
    .xSetSystemCall = nullptr,
    .xGetSystemCall = nullptr,
    .xNextSystemCall = nullptr,
};

}  // namespace

bool useMemoryFileSystem()
{
    g_disk = sqlite3_vfs_find(nullptr);
    if (!g_disk || g_disk->iVersion < 2 || !g_disk->xCurrentTimeInt64)
        return false;
    g_memory.mxPathname = g_disk->mxPathname;
    return sqlite3_vfs_register(&g_memory, 1) == SQLITE_OK;
}

}  // namespace schemix::fuzz
