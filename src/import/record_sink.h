// Where a reader of TXD lines puts the records it completes, and the five serial counters that
// number them. The import writes to the store's tables; tests may collect records in memory.
#pragma once

#include "store/dict_tables.h"
#include "store/records.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace schemix::import {

class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Outcomes are not examined by the readers: a failed add is passed over, as the import does.
    virtual void addFile(const FilesRecord &record) = 0;
    // A file together with its prefix as the file line writes it (FIL:PRE keeps three
    // characters of it); a sink that has no use for the whole prefix adds the file alone.
    virtual void addFileWithPrefix(const FilesRecord &record, std::string_view /*wholePrefix*/)
    {
        addFile(record);
    }
    virtual void addField(const FieldsRecord &record) = 0;
    virtual void addKey(const KeysRecord &record) = 0;
    virtual void addKeyField(const KeyFieldsRecord &record) = 0;
    virtual void addRelation(const RelationsRecord &record) = 0;
};

// The serial numbers of one import: signed 16-bit, from 1, never reset during the import. A
// number past 32767 cannot be stored, so take() refuses it and remembers which table overflowed;
// the import then stops at that line instead of wrapping the counter and losing records.
class SerialCounters {
public:
    static constexpr std::int32_t kLimit = 32767;

    // Puts the next serial number of `table` in `sysid`; false, leaving `sysid` as it was, when
    // the number would pass 32767.
    bool take(DictTable table, std::int16_t &sysid)
    {
        auto &value = m_values[static_cast<int>(table)];
        if (value >= kLimit) {
            if (!m_overflow)
                m_overflow = table;
            return false;
        }
        sysid = static_cast<std::int16_t>(++value);
        return true;
    }
    std::int32_t value(DictTable table) const { return m_values[static_cast<int>(table)]; }
    std::optional<DictTable> overflow() const { return m_overflow; }
    void reset() { *this = SerialCounters{}; }

private:
    std::array<std::int32_t, 5> m_values{};
    std::optional<DictTable> m_overflow;
};

}  // namespace schemix::import
