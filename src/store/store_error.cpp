#include "store/store_error.h"

#include "platform/sqlite/sqlite.h"

#include <cstring>
#include <utility>

namespace schemix::store {

namespace {
// One per thread: a snapshot read on a worker thread fails without touching the error that the
// GUI thread's next warning reads.
thread_local StoreError current;
}  // namespace

std::string errorText(int code)
{
    switch (code) {
    case ErrorCode::NoError: return "No Error";
    case ErrorCode::NotFound: return "File Not Found";
    case 3: return "Path Not Found";
    case 4: return "Too Many Open Files";
    case ErrorCode::AccessDenied: return "Access Denied";
    case ErrorCode::FileLocked: return "File Is Locked";
    case ErrorCode::RecordNotAvailable: return "Record Not Available";
    case ErrorCode::RecordNotFound: return "Record Not Found";
    case ErrorCode::NotAStoreFile: return "Not A Store File";
    case ErrorCode::NotOpen: return "File Not Open";
    case ErrorCode::DuplicateKey: return "Creates Duplicate Key";
    case ErrorCode::BadKeys: return "Invalid Key File";
    case ErrorCode::BadDeclaration: return "Invalid Record Declaration";
    case ErrorCode::AlreadyOpen: return "File Already Open";
    case ErrorCode::FileSystemError: return "File System Error";
    case ErrorCode::BadFilter: return "Invalid Filter";
    default: return "Unknown Error";
    }
}

const StoreError &lastError() { return current; }

void setLastError(StoreError error) { current = std::move(error); }

void clearLastError(const std::string &fileName)
{
    // Cleared in place, so that the strings keep their buffers: this runs after every line read
    // and every record added, and copies nothing to the heap once the buffers are big enough.
    current.code = ErrorCode::NoError;
    current.text.clear();
    current.driverCode = 0;
    current.driverText.clear();
    current.fileName = fileName;
}

int fail(int code, std::string fileName, int driverCode, std::string driverText)
{
    current = StoreError{code, errorText(code), driverCode, std::move(driverText), std::move(fileName)};
    return code;
}

StoreError storeErrorOf(const sqlite::Status &status, std::string fileName)
{
    using sqlite::Fault;
    int code = ErrorCode::FileSystemError;
    switch (status.fault()) {
    case Fault::None: code = ErrorCode::NoError; break;
    case Fault::Locked: code = ErrorCode::FileLocked; break;
    case Fault::NotADatabase: code = ErrorCode::NotAStoreFile; break;
    case Fault::Corrupt: code = ErrorCode::BadKeys; break;
    case Fault::DuplicateKey: code = ErrorCode::DuplicateKey; break;
    case Fault::AccessDenied: code = ErrorCode::AccessDenied; break;
    case Fault::Missing: code = ErrorCode::NotFound; break;
    case Fault::Other: code = ErrorCode::FileSystemError; break;
    case Fault::UnfinishedWrite:
        return StoreError{ErrorCode::FileSystemError, errorText(ErrorCode::FileSystemError), status.code,
                          "the store holds an import that was cut short; opening it for writing "
                          "(the viewer, or an import) restores the dictionary it had",
                          std::move(fileName)};
    }
    std::string driverText = status.message;
    // "disk I/O error" says little; the system's reason ("File too large") says what to do.
    if (code == ErrorCode::FileSystemError && status.systemErrno != 0)
        driverText += std::string(": ") + std::strerror(status.systemErrno);
    return StoreError{code, errorText(code), status.code, std::move(driverText), std::move(fileName)};
}

int failWith(const sqlite::Status &status, std::string fileName)
{
    StoreError error = storeErrorOf(status, std::move(fileName));
    const int code = error.code;
    setLastError(std::move(error));
    return code;
}

}  // namespace schemix::store
