/*
 * Adds records to the store's tables one at a time and counts the successes of each table. While a
 * kept reading feeds the sink, these counts alone tell which records went in; without one, the
 * added records are appended to m_records as they come. A failed add or a call of keptRecords()
 * turns the counted part of the reading into copies and lets the reading go, and from then on the
 * add methods append for themselves.
 */
#include "import/store_sink.h"

#include "import/kept_reading.h"
#include "store/globals.h"

namespace schemix::import {

namespace {

// `count` must not exceed the size of `from`: the end of the range is computed without a check.
// With 3 added, elements 0 to 2 are copied.
template <typename Record>
void copyFirst(const std::vector<Record> &from, std::size_t count, std::vector<Record> &into)
{
    into.assign(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace

bool StoreSink::add(DictTable table, const void *record)
{
    if (countedTable(table).table.add(record) != store::ErrorCode::NoError) {
        // Passed over: the records added are no longer the kept reading's first ones.
        copyKeptSoFar();
        return false;
    }
    ++m_added[static_cast<int>(table)];
    return true;
}

void StoreSink::copyKeptSoFar()
{
    if (!m_kept)
        return;
    const find::ImportedRecords &kept = m_kept->records();
    const auto added = [this](DictTable table) {
        return static_cast<std::size_t>(m_added[static_cast<int>(table)]);
    };
    copyFirst(kept.files, added(DictTable::Files), m_records.files);
    copyFirst(kept.fields, added(DictTable::Fields), m_records.fields);
    copyFirst(kept.keys, added(DictTable::Keys), m_records.keys);
    copyFirst(kept.keyFields, added(DictTable::KeyFields), m_records.keyFields);
    copyFirst(kept.relations, added(DictTable::Relations), m_records.relations);
    copyFirst(m_kept->prefixes(), m_prefixesAdded, m_prefixes);
    // Released last, because `kept` refers into it. With m_kept null, the add methods append
    // behind the records just copied, so order and counts still agree.
    m_kept.reset();
}

const find::ImportedRecords &StoreSink::keptRecords()
{
    copyKeptSoFar();
    return m_records;
}

const std::vector<KeptPrefix> &StoreSink::keptPrefixes()
{
    // With all prefixes counted, the reading's own vector serves without a copy. A later
    // copyKeptSoFar() may release that vector, so the reference should not be held across further
    // adds.
    if (m_kept && m_prefixesAdded == m_kept->prefixes().size())
        return m_kept->prefixes();
    copyKeptSoFar();
    return m_prefixes;
}

bool StoreSink::addedEveryKeptRecord() const
{
    // Once the reading has been copied and released there is nothing left to compare with, so the
    // answer is false whatever the counts.
    if (!m_kept)
        return false;
    const find::ImportedRecords &kept = m_kept->records();
    const auto all = [this](DictTable table, std::size_t count) {
        return static_cast<std::size_t>(m_added[static_cast<int>(table)]) == count;
    };
    return all(DictTable::Files, kept.files.size()) && all(DictTable::Fields, kept.fields.size())
           && all(DictTable::Keys, kept.keys.size()) && all(DictTable::KeyFields, kept.keyFields.size())
           && all(DictTable::Relations, kept.relations.size()) && m_prefixesAdded == m_kept->prefixes().size();
}

void StoreSink::addFileWithPrefix(const FilesRecord &record, std::string_view wholePrefix)
{
    if (!add(DictTable::Files, &record))
        return;
    std::optional<KeptPrefix> prefix = keptPrefixOf(record, wholePrefix);
    if (m_kept) {
        m_prefixesAdded += prefix ? 1 : 0;
        return;
    }
    m_records.files.push_back(record);
    if (prefix)
        m_prefixes.push_back(std::move(*prefix));
}

void StoreSink::addFile(const FilesRecord &record)
{
    if (add(DictTable::Files, &record) && !m_kept)
        m_records.files.push_back(record);
}

void StoreSink::addField(const FieldsRecord &record)
{
    if (add(DictTable::Fields, &record) && !m_kept)
        m_records.fields.push_back(record);
}

void StoreSink::addKey(const KeysRecord &record)
{
    if (add(DictTable::Keys, &record) && !m_kept)
        m_records.keys.push_back(record);
}

void StoreSink::addKeyField(const KeyFieldsRecord &record)
{
    if (add(DictTable::KeyFields, &record) && !m_kept)
        m_records.keyFields.push_back(record);
}

void StoreSink::addRelation(const RelationsRecord &record)
{
    if (add(DictTable::Relations, &record) && !m_kept)
        m_records.relations.push_back(record);
}

}  // namespace schemix::import
