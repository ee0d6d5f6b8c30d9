/*
 * Keeps the records that one pass over the lines makes, and hands them to another sink when the
 * same lines come by again. While recording, beginLine() must come first for each line, since the
 * add methods tag a record with the index of the last length stored; endLine() then notes the
 * first line that left a counter overflowed. KeptReader later walks the lines in step with those
 * lengths and passes on the records tagged with the current index. Running out of memory drops the
 * reading as a whole.
 */
#include "import/kept_reading.h"

#include "store/text.h"

#include <algorithm>
#include <new>

namespace schemix::import {

std::optional<KeptPrefix> keptPrefixOf(const FilesRecord &record, std::string_view wholePrefix)
{
    wholePrefix = clipped(wholePrefix);
    if (wholePrefix.empty())
        return std::nullopt;
    return KeptPrefix{record.SYSID, record.NAME.str(), std::string(wholePrefix)};
}

bool KeptReading::reserveFor(std::uint64_t bytes) noexcept
{
    // A short file needs little room (a guess: more records only cost their growing).
    constexpr std::uint64_t kBytesARecordAtLeast = 8;
    // The room is per vector: 800 bytes give 800 / 8 + 16 = 116 entries, and a large file is
    // capped at kLimit.
    const auto limit = static_cast<std::size_t>(
        std::min<std::uint64_t>(SerialCounters::kLimit, bytes / kBytesARecordAtLeast + 16));
    try {
        m_records.files.reserve(limit);
        m_records.fields.reserve(limit);
        m_records.keys.reserve(limit);
        m_records.keyFields.reserve(limit);
        m_records.relations.reserve(limit);
        for (auto &lines : m_madeAt)
            lines.reserve(limit);
        m_wholePrefixes.reserve(limit);
        return true;
    } catch (const std::bad_alloc &) {
        drop();
        return false;
    }
}

void KeptReading::drop() noexcept
{
    // With the flag set, beginLine() and keep() ignore what follows, so no partial reading grows
    // in the emptied vectors.
    m_lost = true;
    m_records = {};
    m_madeAt = {};
    m_wholePrefixes = {};
    m_prefixes = {};
    m_lengths = {};
}

void KeptReading::beginLine(std::size_t length) noexcept
{
    if (m_lost)
        return;
    try {
        m_lengths.push_back(static_cast<std::uint32_t>(length));
    } catch (const std::bad_alloc &) {
        drop();
    }
}

void KeptReading::endLine(const SerialCounters &counters) noexcept
{
    // Only the first overflow is noted, with a copy of the counters at that moment. After drop()
    // there are no lengths, and size() - 1 would wrap around.
    if (!m_overflowLine && counters.overflow() && !m_lengths.empty()) {
        m_overflowLine = static_cast<std::uint32_t>(m_lengths.size() - 1);
        m_overflowCounters = counters;
    }
}

template <typename Add>
void KeptReading::keep(DictTable table, Add add) noexcept
{
    if (m_lost)
        return;
    // Record and line index are added as a pair, so both vectors stay parallel; if the second
    // addition fails, drop() discards the unpaired record too.
    try {
        add();
        m_madeAt[static_cast<int>(table)].push_back(static_cast<std::uint32_t>(m_lengths.size() - 1));
    } catch (const std::bad_alloc &) {
        drop();  // the import reads the lines itself then
    }
}

void KeptReading::addFileWithPrefix(const FilesRecord &record, std::string_view wholePrefix)
{
    keep(DictTable::Files, [&] {
        if (auto prefix = keptPrefixOf(record, wholePrefix))
            m_prefixes.push_back(std::move(*prefix));
        // Unlike m_prefixes, this gets an entry for a blank prefix too, because handleLine() looks
        // it up by the file record's index.
        m_wholePrefixes.emplace_back(wholePrefix);
        m_records.files.push_back(record);
    });
}

void KeptReading::addField(const FieldsRecord &record)
{
    keep(DictTable::Fields, [&] { m_records.fields.push_back(record); });
}

void KeptReading::addKey(const KeysRecord &record)
{
    keep(DictTable::Keys, [&] { m_records.keys.push_back(record); });
}

void KeptReading::addKeyField(const KeyFieldsRecord &record)
{
    keep(DictTable::KeyFields, [&] { m_records.keyFields.push_back(record); });
}

void KeptReading::addRelation(const RelationsRecord &record)
{
    keep(DictTable::Relations, [&] { m_records.relations.push_back(record); });
}

KeptReader::KeptReader(std::shared_ptr<const KeptReading> reading, RecordSink &sink)
    : m_reading(std::move(reading)), m_sink(sink)
{
}

namespace {

// Hands `records[given...]` made at `line` to `add`, and moves `given` past them.
template <typename Record, typename Add>
void handOver(const std::vector<Record> &records, const std::vector<std::uint32_t> &madeAt, std::size_t line,
              std::size_t &given, Add add)
{
    for (; given < records.size() && madeAt[given] == line; ++given)
        add(given);
}

}  // namespace

void KeptReader::handleLine(std::string_view line)
{
    if (m_strayed)
        return;
    const KeptReading &kept = *m_reading;
    // A surplus line or a different length ends the replay for good: this line and later ones hand
    // over nothing.
    if (m_next >= kept.lineCount() || kept.lineLength(m_next) != line.size()) {
        m_strayed = true;
        return;
    }
    const std::size_t at = m_next++;
    const find::ImportedRecords &records = kept.records();
    const auto madeAt = [&](DictTable table) -> const auto &
    {
        return kept.m_madeAt[static_cast<int>(table)];
    };
    // Returned by reference so that handOver() advances the stored cursor, which the next line
    // continues from.
    const auto given = [this](DictTable table) -> std::size_t & { return m_given[static_cast<int>(table)]; };
    using enum DictTable;
    handOver(records.files, madeAt(Files), at, given(Files),
             [&](std::size_t i) { m_sink.addFileWithPrefix(records.files[i], kept.m_wholePrefixes[i]); });
    handOver(records.fields, madeAt(Fields), at, given(Fields),
             [&](std::size_t i) { m_sink.addField(records.fields[i]); });
    handOver(records.keys, madeAt(Keys), at, given(Keys),
             [&](std::size_t i) { m_sink.addKey(records.keys[i]); });
    handOver(records.keyFields, madeAt(KeyFields), at, given(KeyFields),
             [&](std::size_t i) { m_sink.addKeyField(records.keyFields[i]); });
    handOver(records.relations, madeAt(Relations), at, given(Relations),
             [&](std::size_t i) { m_sink.addRelation(records.relations[i]); });
}

const SerialCounters &KeptReader::counters() const
{
    const auto &overflowLine = m_reading->m_overflowLine;
    // m_next counts the lines already taken: with the overflow at index 2, two handled lines still
    // give m_none, and the third makes it 3 > 2.
    return overflowLine && m_next > *overflowLine ? m_reading->m_overflowCounters : m_none;
}

}  // namespace schemix::import
