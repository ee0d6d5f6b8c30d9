// What ENSUREOPEN needs of a file it guards: a dictionary table or the TXD line file.
#pragma once

#include <string>

namespace schemix::store {

namespace AccessMode {
constexpr int ExclusiveReadWrite = 18;  // 0x12: read/write, deny all others
constexpr int SharedReadWrite = 66;     // 0x42: read/write, deny none
constexpr int ReadOnly = 64;            // 0x40: read only, deny none; never creates or repairs
}  // namespace AccessMode

class StoreFile {
public:
    virtual ~StoreFile() = default;
    // Each returns an error code (0 success) and sets the store's last error.
    [[nodiscard]] virtual int open(int accessMode) = 0;  // 52 when this file is already open
    [[nodiscard]] virtual int create() = 0;  // a missing file or table, created empty (left closed)
    [[nodiscard]] virtual int build() = 0;   // rebuilds every key of the file
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The name the messages show: a table's stored name, a text file's path as given.
    virtual std::string displayName() const = 0;
};

}  // namespace schemix::store
