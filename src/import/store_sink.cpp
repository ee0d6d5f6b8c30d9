#include "import/store_sink.h"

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
    wholePrefix = clipped(wholePrefix);
    if (add(DictTable::Files, &record) && !wholePrefix.empty())
        m_prefixes.push_back({record.SYSID, record.NAME.str(), std::string(wholePrefix)});
}

void StoreSink::addFile(const FilesRecord &record) { add(DictTable::Files, &record); }
void StoreSink::addField(const FieldsRecord &record) { add(DictTable::Fields, &record); }
void StoreSink::addKey(const KeysRecord &record) { add(DictTable::Keys, &record); }
void StoreSink::addKeyField(const KeyFieldsRecord &record) { add(DictTable::KeyFields, &record); }
void StoreSink::addRelation(const RelationsRecord &record) { add(DictTable::Relations, &record); }

}  // namespace schemix::import
