#include "import/store_sink.h"

#include "import/kept_reading.h"
#include "store/globals.h"

namespace schemix::import {

bool StoreSink::add(DictTable table, const void *record)
{
    if (countedTable(table).table.add(record) != store::ErrorCode::NoError)
        return false;
    ++m_added[static_cast<int>(table)];
    return true;
}

void StoreSink::addFileWithPrefix(const FilesRecord &record, std::string_view wholePrefix)
{
    if (!add(DictTable::Files, &record))
        return;
    m_records.files.push_back(record);
    if (auto prefix = keptPrefixOf(record, wholePrefix))
        m_prefixes.push_back(std::move(*prefix));
}

void StoreSink::addFile(const FilesRecord &record)
{
    if (add(DictTable::Files, &record))
        m_records.files.push_back(record);
}

void StoreSink::addField(const FieldsRecord &record)
{
    if (add(DictTable::Fields, &record))
        m_records.fields.push_back(record);
}

void StoreSink::addKey(const KeysRecord &record)
{
    if (add(DictTable::Keys, &record))
        m_records.keys.push_back(record);
}

void StoreSink::addKeyField(const KeyFieldsRecord &record)
{
    if (add(DictTable::KeyFields, &record))
        m_records.keyFields.push_back(record);
}

void StoreSink::addRelation(const RelationsRecord &record)
{
    if (add(DictTable::Relations, &record))
        m_records.relations.push_back(record);
}

}  // namespace schemix::import
