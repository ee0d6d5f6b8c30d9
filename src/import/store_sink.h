// The sink of a real import: every record goes through the store's tables, written from the
// reader's own record (never through the shared record buffers, which other windows may use
// between two slices). A failed add is counted as not added and passed over. The records added
// are kept in memory too, so that the import's end step builds Find's index without reading
// them back; when they come from a kept reading (kept_reading.h) they are that reading's first
// ones, and are copied only when asked for before all were added, or once an add fails.
#pragma once

#include "find/find_index.h"
#include "import/record_sink.h"
#include "store/dict_tables.h"
#include "store/file_prefixes.h"
#include "store/table.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace schemix::import {

class KeptReading;

class StoreSink final : public RecordSink {
public:
    StoreSink() = default;
    // Fed by a KeptReader of `kept`, and by nothing else.
    explicit StoreSink(std::shared_ptr<const KeptReading> kept) : m_kept(std::move(kept)) {}

    void addFile(const FilesRecord &record) override;
    void addField(const FieldsRecord &record) override;
    void addKey(const KeysRecord &record) override;
    void addKeyField(const KeyFieldsRecord &record) override;
    void addRelation(const RelationsRecord &record) override;
    void addFileWithPrefix(const FilesRecord &record, std::string_view wholePrefix) override;

    std::int32_t added(DictTable table) const { return m_added[static_cast<int>(table)]; }
    // Every record added, for Find's index of them.
    const find::ImportedRecords &keptRecords();
    // The whole prefixes of the files added, for the side table FilePrefixes.
    const std::vector<KeptPrefix> &keptPrefixes();
    // Fed by a kept reading, every record of it was added.
    bool addedEveryKeptRecord() const;

private:
    bool add(DictTable table, const void *record);
    void copyKeptSoFar();  // and every record added from now on
    std::array<std::int32_t, 5> m_added{};
    find::ImportedRecords m_records;
    std::vector<KeptPrefix> m_prefixes;
    std::shared_ptr<const KeptReading> m_kept;  // whose first records were added; null once copied
    std::size_t m_prefixesAdded = 0;            // of files added with a whole prefix
};

}  // namespace schemix::import
