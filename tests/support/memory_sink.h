// A record sink that keeps what a reader hands over in memory, each record described as one line
// "Table SYSID: FIELD=[text] FIELD=number ...", zero numbers and blank texts left out and texts
// shown as their bytes without trailing blanks. The readers' tests compare these lines.
#pragma once

#include "import/record_sink.h"
#include "store/table_def.h"

#include <string>
#include <vector>

namespace schemix::test {

std::string describeRecord(const TableDef &table, const void *record);

class MemorySink : public import::RecordSink {
public:
    void addFile(const FilesRecord &r) override { keep(DictTable::Files, tables::files(), &r); }
    void addField(const FieldsRecord &r) override { keep(DictTable::Fields, tables::fields(), &r); }
    void addKey(const KeysRecord &r) override { keep(DictTable::Keys, tables::keys(), &r); }
    void addKeyField(const KeyFieldsRecord &r) override
    {
        keep(DictTable::KeyFields, tables::keyFields(), &r);
    }
    void addRelation(const RelationsRecord &r) override
    {
        keep(DictTable::Relations, tables::relations(), &r);
    }

    std::vector<std::string> records;

protected:
    // Called for every record after its description was kept; a test may note more of it.
    virtual void kept(DictTable, const TableDef &, const void *) {}

private:
    void keep(DictTable which, const TableDef &table, const void *record)
    {
        records.push_back(describeRecord(table, record));
        kept(which, table, record);
    }
};

}  // namespace schemix::test
