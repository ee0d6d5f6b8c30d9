// What a reader made of a TXD file in the pass before the import (txd_survey.h), kept so that
// the import hands the store those records instead of making them from the same lines again:
// the records in the order they were made, the line each was made at, the length of every line
// and the line where a serial counter overflowed. A reader only ever looks at the lines, so the
// records it makes of the same lines are these. The import still reads every line (for its
// progress, for a file cut short, written to or unreadable), and a line that is not as long as
// the one kept tells it that the file changed between the two readings.
//
// Nothing here throws: when memory runs out the reading is dropped (isWhole() false) and the
// import reads the lines with its reader as it would without one.
#pragma once

#include "find/find_index.h"
#include "import/record_sink.h"
#include "import/txd_reader.h"
#include "store/file_prefixes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace schemix::import {

// The whole prefix a file line wrote, as the store keeps it (FilePrefixes), or none when blank.
std::optional<KeptPrefix> keptPrefixOf(const FilesRecord &record, std::string_view wholePrefix);

class KeptReading final : public RecordSink {
public:
    // Room for as many records as the readers make at most of a file of `bytes` (a record takes
    // a few bytes at least, and no table holds more than the counters' limit): each table's
    // records then stay where they are made, never copied as they grow (pages that are never
    // written to cost nothing). false when that room cannot be had; nothing is kept then.
    bool reserveFor(std::uint64_t bytes) noexcept;
    // Around each line the reader handles: its length (whole, line end not included) before,
    // the reader's counters after.
    void beginLine(std::size_t length) noexcept;
    void endLine(const SerialCounters &counters) noexcept;

    void addFile(const FilesRecord &record) override { addFileWithPrefix(record, {}); }
    void addFileWithPrefix(const FilesRecord &record, std::string_view wholePrefix) override;
    void addField(const FieldsRecord &record) override;
    void addKey(const KeysRecord &record) override;
    void addKeyField(const KeyFieldsRecord &record) override;
    void addRelation(const RelationsRecord &record) override;

    bool isWhole() const { return !m_lost; }
    std::size_t lineCount() const { return m_lengths.size(); }
    std::size_t lineLength(std::size_t line) const { return m_lengths[line]; }
    // Every record made, and the files' whole prefixes as the store keeps them.
    const find::ImportedRecords &records() const { return m_records; }
    const std::vector<KeptPrefix> &prefixes() const { return m_prefixes; }

private:
    friend class KeptReader;
    template <typename Add>
    void keep(DictTable table, Add add) noexcept;
    void drop() noexcept;  // what was kept goes at once

    find::ImportedRecords m_records;
    std::array<std::vector<std::uint32_t>, 5> m_madeAt;  // per table: the line of each record
    std::vector<std::string> m_wholePrefixes;            // of each file, as the reader gave it
    std::vector<KeptPrefix> m_prefixes;
    std::vector<std::uint32_t> m_lengths;
    std::optional<std::uint32_t> m_overflowLine;  // the line after which a counter had overflowed
    SerialCounters m_overflowCounters;            // the reader's counters after that line
    bool m_lost = false;
};

// A reader that hands over the records of a kept reading, line by line, instead of making them.
class KeptReader final : public TxdReader {
public:
    KeptReader(std::shared_ptr<const KeptReading> reading, RecordSink &sink);

    void handleLine(std::string_view line) override;
    bool readsWholeLines() const override { return true; }  // for the line's length
    const SerialCounters &counters() const override;

    // A line was not the one kept (another length, or a line past the last one kept): the file
    // changed since it was kept, and nothing is handed over from that line on.
    bool strayed() const { return m_strayed; }
    bool handledEveryLine() const { return m_next == m_reading->lineCount(); }

private:
    std::shared_ptr<const KeptReading> m_reading;
    RecordSink &m_sink;
    std::size_t m_next = 0;  // the next line
    std::array<std::size_t, 5> m_given{};
    bool m_strayed = false;
    SerialCounters m_none;
};

}  // namespace schemix::import
