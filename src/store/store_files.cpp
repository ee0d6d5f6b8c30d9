// The store file of the current directory and the checks made on it before SQLite holds it:
// where it is, whether it is there and starts like a store, whether this user may write it and
// its directory, and the connection to it that tables share.
#include "store/internal/store_access.h"
#include "store/internal/store_connection.h"
#include "store/table.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

namespace schemix::store {

namespace fs = std::filesystem;

namespace {

// Errors SQLite would report late or not at all: a directory in the file's place, an empty file
// (SQLite would take it for a new database) and a file of another kind. 0 when the file exists
// and starts like a store.
int checkExistingStoreFile(const std::string &path, const std::string &name)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status))
        return fail(ErrorCode::NotFound, name);
    if (fs::is_directory(status))
        return fail(ErrorCode::FileSystemError, name, EISDIR, std::strerror(EISDIR));
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int system = errno;
        return fail(system == EACCES || system == EPERM ? ErrorCode::AccessDenied : ErrorCode::FileSystemError,
                    name, system, std::strerror(system));
    }
    static constexpr char kHeader[16] = "SQLite format 3";  // with its terminating zero
    char header[16] = {};
    in.read(header, sizeof header);
    if (in.gcount() != sizeof header || std::memcmp(header, kHeader, sizeof header) != 0)
        return fail(ErrorCode::NotAStoreFile, name);
    return ErrorCode::NoError;
}

// Whether this user may write `path` (mode W_OK) or create and delete files in the directory
// `path` (W_OK | X_OK), by the effective ids, as the writes will be checked. 0, or AccessDenied
// (FileSystemError for other reasons) with `what` and the system's reason as the driver's text.
int checkAccess(const fs::path &path, int mode, const std::string &what, const std::string &name)
{
    if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0)
        return ErrorCode::NoError;
    const int system = errno;
    const int code = system == EACCES || system == EPERM || system == EROFS ? ErrorCode::AccessDenied
                                                                            : ErrorCode::FileSystemError;
    return fail(code, name, system, what + " (" + std::strerror(system) + ")");
}

}  // namespace

// The store file of the current directory, as an absolute path: an open table keeps using the
// file it opened even when the current directory changes later.
bool absoluteStorePath(std::string &path, const std::string &name)
{
    std::error_code error;
    const fs::path directory = fs::current_path(error);
    if (error) {
        fail(ErrorCode::FileSystemError, name, error.value(), error.message());
        return false;
    }
    path = (directory / storeFileName()).lexically_normal().string();
    return true;
}

// A store that is written needs the file and its directory writable: SQLite keeps its journal
// beside the file, and it would open a file it may not write for reading only and fail later.
int checkWritable(const std::string &path, bool fileExists, const std::string &name)
{
    const fs::path directory = fs::path(path).parent_path();
    if (!fileExists)
        return checkAccess(directory, W_OK | X_OK, path + " cannot be created in " + directory.string(), name);
    if (const int rc = checkAccess(path, W_OK, path + " may not be written", name))
        return rc;
    return checkAccess(directory, W_OK | X_OK,
                       path
                           + " cannot be changed: its directory, which holds the journal of a "
                             "change, may not be written",
                       name);
}

// The connection to the store file of the current directory. For an opening the file must exist
// and start like a store; a creation makes a missing file (in a directory this user may write).
// Null on failure, with lastError() saying why.
std::shared_ptr<StoreConnection> connectToStore(Connect how, const std::string &name)
{
    std::string path;
    if (!absoluteStorePath(path, name))
        return nullptr;
    // The header is read only before SQLite holds the file (see StoreConnection::existing()).
    if (auto connection = StoreConnection::existing(path))
        return connection;
    std::error_code error;
    const bool exists = fs::exists(path, error);
    if (how == Connect::Create && (!exists || isEmptyStoreFile(path))) {
        if (checkWritable(path, exists, name) != 0)
            return nullptr;
    } else if (checkExistingStoreFile(path, name) != 0) {
        return nullptr;
    }
    const auto use = how == Connect::Create     ? StoreConnection::Use::CreateIfMissing
                     : how == Connect::ReadOnly ? StoreConnection::Use::ReadOnly
                                                : StoreConnection::Use::Existing;
    return StoreConnection::acquire(path, use, name);
}

bool isEmptyStoreFile(const std::string &path)
{
    std::error_code error;
    return fs::is_regular_file(path, error) && fs::file_size(path, error) == 0 && !error;
}

std::string storeFileName() { return "Schemix.sqlite"; }

std::string currentStorePath()
{
    std::error_code error;
    const fs::path directory = fs::current_path(error);
    return error ? std::string() : (directory / storeFileName()).lexically_normal().string();
}

std::string storeFileStamp()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(storeFileName(), error);
    const auto size = std::filesystem::file_size(path, error);
    const auto time = std::filesystem::last_write_time(path, error);
    if (error)
        return path.string();
    return path.string() + ' ' + std::to_string(size) + ' ' + std::to_string(time.time_since_epoch().count());
}

int checkStoreWritable()
{
    const std::string name = storeFileName();
    std::string path;
    if (!absoluteStorePath(path, name))
        return lastError().code;
    std::error_code error;
    if (const int rc = checkWritable(path, fs::exists(path, error), name))
        return rc;
    clearLastError(name);
    return ErrorCode::NoError;
}

bool isStoreFile(const std::string &path)
{
    std::vector<std::string> stores = StoreConnection::openPaths();
    stores.push_back(storeFileName());  // the current directory's, open or not
    for (const std::string &store : stores) {
        std::error_code error;  // a file that is missing is no store file
        if (fs::equivalent(path, store, error) && !error)
            return true;
    }
    return false;
}

}  // namespace schemix::store
