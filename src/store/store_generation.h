// The generation of a store file: what the readers of this program learn about an import that
// writes the file they read. Kept by the store's connections (store/internal/store_connection.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace schemix::store {

// Which dictionary a store file holds, as far as this program can tell. An import empties the
// tables inside its transaction, on the connection every table and view of this program shares,
// so a reader that reads while it streams sees half-emptied tables: it keeps what it shows until
// the stream ends. Every end of a stream (committed or rolled back) raises `number`; a record's
// serial number read at one generation means nothing at the next one.
struct StoreGeneration {
    std::uint64_t number = 0;  // 0 until the first stream on the file ends
    bool streaming = false;    // an import writes the file right now: do not read it
    friend bool operator==(const StoreGeneration &, const StoreGeneration &) = default;
};

// The generation of the store file at `absolutePath` (as Table::storePath() gives it). Any
// thread may ask.
StoreGeneration storeGeneration(const std::string &absolutePath);

// Tells its callback each time a stream begins or ends on any store file of this program, with
// the file's absolute path and its generation from then on. The callback runs on the thread
// that began or ended the stream, inside that step: it must not read the store or begin or end a
// stream; it should note the change and act on it later (a window posts itself a reload). The
// watch stops when it is destroyed, also from within a callback.
class GenerationWatch {
public:
    using Callback = std::function<void(const std::string &absolutePath, StoreGeneration now)>;
    explicit GenerationWatch(Callback callback);
    ~GenerationWatch();
    GenerationWatch(const GenerationWatch &) = delete;
    GenerationWatch &operator=(const GenerationWatch &) = delete;

private:
    std::uint64_t m_id;
};

}  // namespace schemix::store
