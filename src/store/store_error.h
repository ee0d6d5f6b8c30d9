// The store's error codes and its last error. Every store operation sets the last error (0 on
// success) of the thread it runs on; SHOWWARNING and the messages read it. Only the SQLite layer knows SQLite's numbers;
// storeErrorOf() is the one place that turns the kind of failure it reports into these codes.
#pragma once

#include <string>

namespace schemix::sqlite {
struct Status;
}  // namespace schemix::sqlite

namespace schemix::store {

namespace ErrorCode {
constexpr int NoError = 0;
constexpr int NotFound = 2;             // the store file, a table or a text file does not exist
constexpr int AccessDenied = 5;         // the file system refuses access
constexpr int FileLocked = 32;          // another program holds the store
constexpr int RecordNotAvailable = 33;  // end of a view or of a text file; no record there
constexpr int RecordNotFound = 35;      // fetch by key: no record with that key value
constexpr int NotAStoreFile = 36;       // the file exists but is not a store (not a database)
constexpr int NotOpen = 37;
constexpr int DuplicateKey = 40;    // add: a unique key already holds the value
constexpr int BadKeys = 46;         // a key (index) is missing or damaged: rebuild it
constexpr int BadDeclaration = 47;  // the stored columns do not match the record declaration
constexpr int AlreadyOpen = 52;
constexpr int FileSystemError = 90;  // the driver's own code and text tell more
constexpr int BadFilter = 800;       // a view's filter text cannot be read
}  // namespace ErrorCode

// The runtime's text for an error code ("File Not Found" for 2).
std::string errorText(int code);

struct StoreError {
    int code = 0;
    std::string text;        // errorText(code)
    int driverCode = 0;      // for FileSystemError: SQLite's extended code or errno
    std::string driverText;  // for FileSystemError: SQLite's or the system's message
    std::string fileName;    // the name of the file concerned, for messages
};

const StoreError &lastError();
void setLastError(StoreError error);
void clearLastError(const std::string &fileName = {});  // keeps the buffers: cheap per record
// Convenience: sets the last error and returns its code.
int fail(int code, std::string fileName, int driverCode = 0, std::string driverText = {});

// Maps a failure of the SQLite layer onto the store's error codes, keeping SQLite's code and text
// as the driver's.
StoreError storeErrorOf(const sqlite::Status &status, std::string fileName);
// Sets the last error from `status` and returns its code.
int failWith(const sqlite::Status &status, std::string fileName);

}  // namespace schemix::store
