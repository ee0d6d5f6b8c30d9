#include "store/table_def.h"

#include <cstring>

namespace schemix {

namespace {

// Builds a column list from (name, kind, offset, width) rows; the SQL name is the part after the
// prefix and colon.
ColumnDef column(const char *name, ColumnKind kind, std::size_t offset, std::size_t width)
{
    std::string full(name);
    return ColumnDef{full, full.substr(full.find(':') + 1), kind, offset, width};
}

KeyDef key(const TableDef &table, const char *name, std::vector<const char *> components, bool primary)
{
    KeyDef def;
    def.name = name;
    def.sqlName = table.tableName + "_" + std::string(name).substr(4);
    for (const char *component : components)
        def.columns.push_back(table.columnIndex(component));
    def.primary = primary;
    return def;
}

constexpr ColumnKind I16 = ColumnKind::Int16;
constexpr ColumnKind U8 = ColumnKind::UInt8;
constexpr ColumnKind TXT = ColumnKind::Text;

TableDef makeFiles()
{
    TableDef t{"Files", "Schemix\\!Files", "FIL", sizeof(FilesRecord), {}, {}};
    t.columns = {column("FIL:SYSID", I16, 0, 2),        column("FIL:NAME", TXT, 2, 30),
                 column("FIL:PRE", TXT, 32, 3),         column("FIL:DRIVER", TXT, 35, 10),
                 column("FIL:CREATE", TXT, 45, 1),      column("FIL:RECLAIM", TXT, 46, 1),
                 column("FIL:THREADED", TXT, 47, 1),    column("FIL:BINDABLE", TXT, 48, 1),
                 column("FIL:OEM", TXT, 49, 1),         column("FIL:PARENTFLAG", U8, 50, 1),
                 column("FIL:CHILDFLAG", U8, 51, 1),    column("FIL:FULLPATH", TXT, 52, 64)};
    t.keys = {key(t, "FIL:PRIMARYKEY", {"FIL:SYSID"}, true),
              key(t, "FIL:FILENAMEKEY", {"FIL:NAME"}, false)};
    return t;
}

TableDef makeRelations()
{
    TableDef t{"Relations", "Schemix\\!Relations", "REL", sizeof(RelationsRecord), {}, {}};
    t.columns = {column("REL:SYSID", I16, 0, 2),          column("REL:PARENTFILE", TXT, 2, 40),
                 column("REL:CHILDFILE", TXT, 42, 40),    column("REL:PARENTKEY", TXT, 82, 40),
                 column("REL:CHILDKEY", TXT, 122, 40),    column("REL:PARENTORDER", I16, 162, 2),
                 column("REL:CHILDORDER", I16, 164, 2),   column("REL:PARENTLEAF", U8, 166, 1),
                 column("REL:CHILDLEAF", U8, 167, 1),     column("REL:UPDATE", TXT, 168, 1),
                 column("REL:DELETE", TXT, 169, 1)};
    t.keys = {key(t, "REL:PRIMARYKEY", {"REL:SYSID"}, true),
              key(t, "REL:PARENTFILEKEY", {"REL:PARENTFILE", "REL:CHILDFILE"}, false),
              key(t, "REL:CHILDFILEKEY", {"REL:CHILDFILE", "REL:PARENTFILE"}, false),
              key(t, "REL:PARENTKEYKEY", {"REL:PARENTKEY", "REL:CHILDKEY"}, false),
              key(t, "REL:CHILDKEYKEY", {"REL:CHILDKEY", "REL:PARENTKEY"}, false)};
    return t;
}

TableDef makeKeyFields()
{
    TableDef t{"KeyFields", "Schemix\\!KeyFields", "KFI", sizeof(KeyFieldsRecord), {}, {}};
    t.columns = {column("KFI:SYSID", I16, 0, 2), column("KFI:KEYID", I16, 2, 2),
                 column("KFI:ORDER", U8, 4, 1), column("KFI:FIELDNAME", TXT, 5, 40)};
    t.keys = {key(t, "KFI:PRIMARYKEY", {"KFI:SYSID"}, true),
              key(t, "KFI:KEYFOREIGNKEY", {"KFI:KEYID", "KFI:ORDER"}, false)};
    return t;
}

TableDef makeKeys()
{
    TableDef t{"Keys", "Schemix\\!Keys", "KEY", sizeof(KeysRecord), {}, {}};
    t.columns = {column("KEY:SYSID", I16, 0, 2),          column("KEY:FILEID", I16, 2, 2),
                 column("KEY:KEYNAME", TXT, 4, 40),       column("KEY:TYPE", TXT, 44, 13),
                 column("KEY:AUTONUMBER", TXT, 57, 1),    column("KEY:UNIQUE", TXT, 58, 1),
                 column("KEY:CASESENSITIVE", TXT, 59, 1), column("KEY:EXCLUDENULLS", TXT, 60, 1),
                 column("KEY:PRIMARY", TXT, 61, 1)};
    t.keys = {key(t, "KEY:PRIMARYKEY", {"KEY:SYSID"}, true),
              key(t, "KEY:FILEFOREIGNKEY", {"KEY:FILEID", "KEY:KEYNAME"}, false),
              key(t, "KEY:KEYNAMEKEY", {"KEY:KEYNAME", "KEY:FILEID"}, false)};
    return t;
}

TableDef makeFields()
{
    TableDef t{"Fields", "Schemix\\!Fields", "FIE", sizeof(FieldsRecord), {}, {}};
    t.columns = {column("FIE:SYSID", I16, 0, 2),         column("FIE:FILEID", I16, 2, 2),
                 column("FIE:FIELDNAME", TXT, 4, 40),    column("FIE:TYPE", TXT, 44, 20),
                 column("FIE:SCREENPICTURE", TXT, 64, 20), column("FIE:MESSAGE", TXT, 84, 40),
                 column("FIE:HELP", TXT, 124, 40)};
    t.keys = {key(t, "FIE:PRIMARYKEY", {"FIE:SYSID"}, true),
              key(t, "FIE:FILEFOREIGNKEY", {"FIE:FILEID", "FIE:FIELDNAME"}, false),
              key(t, "FIE:FIELDNAMEKEY", {"FIE:FIELDNAME", "FIE:FILEID"}, false)};
    return t;
}

} // namespace

int TableDef::columnIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name || columns[i].sqlName == name)
            return static_cast<int>(i);
    return -1;
}

const KeyDef *TableDef::key(std::string_view name) const
{
    for (const KeyDef &k : keys)
        if (k.name == name)
            return &k;
    return nullptr;
}

namespace tables {
const TableDef &files() { static const TableDef t = makeFiles(); return t; }
const TableDef &relations() { static const TableDef t = makeRelations(); return t; }
const TableDef &keyFields() { static const TableDef t = makeKeyFields(); return t; }
const TableDef &keys() { static const TableDef t = makeKeys(); return t; }
const TableDef &fields() { static const TableDef t = makeFields(); return t; }
} // namespace tables

std::int64_t intValue(const ColumnDef &column, const void *record)
{
    const auto *bytes = static_cast<const unsigned char *>(record) + column.offset;
    if (column.kind == ColumnKind::UInt8)
        return bytes[0];
    std::int16_t value;
    std::memcpy(&value, bytes, sizeof value);  // the records are little-endian, as is the host
    return value;
}

std::string_view textValue(const ColumnDef &column, const void *record)
{
    return {static_cast<const char *>(record) + column.offset, column.width};
}

void setIntValue(const ColumnDef &column, void *record, std::int64_t value)
{
    auto *bytes = static_cast<unsigned char *>(record) + column.offset;
    if (column.kind == ColumnKind::UInt8) {
        bytes[0] = static_cast<unsigned char>(value);
        return;
    }
    const auto narrow = static_cast<std::int16_t>(value);
    std::memcpy(bytes, &narrow, sizeof narrow);
}

void setTextValue(const ColumnDef &column, void *record, std::string_view value)
{
    char *bytes = static_cast<char *>(record) + column.offset;
    const std::size_t n = std::min(value.size(), column.width);
    if (n > 0)  // an empty view may have no data pointer
        std::memcpy(bytes, value.data(), n);
    std::memset(bytes + n, ' ', column.width - n);
}

void clearRecord(const TableDef &table, void *record)
{
    for (const ColumnDef &c : table.columns) {
        if (c.kind == ColumnKind::Text)
            setTextValue(c, record, {});
        else
            setIntValue(c, record, 0);
    }
}

} // namespace schemix
