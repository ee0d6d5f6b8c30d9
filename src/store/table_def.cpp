/*
 * Describes the five dictionary tables as data and reads and writes single fields of their raw
 * records. Macros turn struct members into constexpr specs, static_asserts check these against the
 * struct, and the make functions build a TableDef from them when its accessor in tables is first
 * called. The functions at the end reach a field by its ColumnDef's offset and width alone, so
 * column and buffer must belong to the same table.
 */
#include "store/table_def.h"

#include <cstddef>
#include <cstring>

namespace schemix {

namespace {

// One column as the record struct declares it: its kind follows from the member's type, its
// place and width from offsetof and sizeof, so that the layout is spelled once (records.h).
struct ColumnSpec {
    const char *name;  // "FIL:SYSID"
    ColumnKind kind;
    std::size_t offset;
    std::size_t width;
};

// Has no body, so a member of a type not specialised below stops the build.
template <typename Member>
struct KindOf;
template <>
struct KindOf<std::int16_t> {
    static constexpr ColumnKind value = ColumnKind::Int16;
};
template <>
struct KindOf<std::uint8_t> {
    static constexpr ColumnKind value = ColumnKind::UInt8;
};
template <std::size_t N>
struct KindOf<FixedText<N>> {
    static constexpr ColumnKind value = ColumnKind::Text;
};

// FIL(NAME) yields "FIL:NAME" with that member's kind and place. Renaming a struct member
// therefore renames its SQL column too.
#define SCHEMIX_COLUMN(Record, prefix, member)                                                               \
    ColumnSpec                                                                                               \
    {                                                                                                        \
        prefix ":" #member, KindOf<decltype(Record::member)>::value, offsetof(Record, member),               \
            sizeof(Record::member)                                                                           \
    }

// True when the columns follow one another without a gap and fill the record to its end: no
// column is left out of the list, and none reads a neighbour's bytes.
template <std::size_t N>
constexpr bool coversRecord(const ColumnSpec (&columns)[N], std::size_t recordSize)
{
    std::size_t at = 0;
    for (const ColumnSpec &column : columns) {
        // After a column of width 2 at offset 0 the next must start at 2; padding, an overlap or
        // entries out of struct order fail here.
        if (column.offset != at)
            return false;
        at += column.width;
    }
    return at == recordSize;
}

#define FIL(member) SCHEMIX_COLUMN(FilesRecord, "FIL", member)
constexpr ColumnSpec kFilesColumns[] = {FIL(SYSID),  FIL(NAME),       FIL(PRE),       FIL(DRIVER),
                                        FIL(CREATE), FIL(RECLAIM),    FIL(THREADED),  FIL(BINDABLE),
                                        FIL(OEM),    FIL(PARENTFLAG), FIL(CHILDFLAG), FIL(FULLPATH)};
#undef FIL
#define REL(member) SCHEMIX_COLUMN(RelationsRecord, "REL", member)
constexpr ColumnSpec kRelationsColumns[] = {REL(SYSID),      REL(PARENTFILE), REL(CHILDFILE),
                                            REL(PARENTKEY),  REL(CHILDKEY),   REL(PARENTORDER),
                                            REL(CHILDORDER), REL(PARENTLEAF), REL(CHILDLEAF),
                                            REL(UPDATE),     REL(DELETE)};
#undef REL
#define KFI(member) SCHEMIX_COLUMN(KeyFieldsRecord, "KFI", member)
constexpr ColumnSpec kKeyFieldsColumns[] = {KFI(SYSID), KFI(KEYID), KFI(ORDER), KFI(FIELDNAME)};
#undef KFI
#define KEY(member) SCHEMIX_COLUMN(KeysRecord, "KEY", member)
constexpr ColumnSpec kKeysColumns[] = {KEY(SYSID),         KEY(FILEID),       KEY(KEYNAME),
                                       KEY(TYPE),          KEY(AUTONUMBER),   KEY(UNIQUE),
                                       KEY(CASESENSITIVE), KEY(EXCLUDENULLS), KEY(PRIMARY)};
#undef KEY
#define FIE(member) SCHEMIX_COLUMN(FieldsRecord, "FIE", member)
constexpr ColumnSpec kFieldsColumns[] = {FIE(SYSID),         FIE(FILEID),  FIE(FIELDNAME), FIE(TYPE),
                                         FIE(SCREENPICTURE), FIE(MESSAGE), FIE(HELP)};
#undef FIE
#undef SCHEMIX_COLUMN

static_assert(coversRecord(kFilesColumns, sizeof(FilesRecord)));
static_assert(coversRecord(kRelationsColumns, sizeof(RelationsRecord)));
static_assert(coversRecord(kKeyFieldsColumns, sizeof(KeyFieldsRecord)));
static_assert(coversRecord(kKeysColumns, sizeof(KeysRecord)));
static_assert(coversRecord(kFieldsColumns, sizeof(FieldsRecord)));

// The column definitions of a spec list; the SQL name is the part after the prefix and colon.
template <std::size_t N>
std::vector<ColumnDef> columnsOf(const ColumnSpec (&specs)[N])
{
    std::vector<ColumnDef> columns;
    for (const ColumnSpec &spec : specs) {
        const std::string full(spec.name);
        // In "FIL:SYSID" the colon is at 3, so the SQL name starts at 4. Without a colon, npos + 1
        // wraps to 0 and keeps the whole name.
        columns.push_back(ColumnDef{full, full.substr(full.find(':') + 1), spec.kind, spec.offset, spec.width});
    }
    return columns;
}

// The table's columns must be filled in first: components are looked up there and kept as
// positions, in the order given.
KeyDef key(const TableDef &table, const char *name, const std::vector<const char *> &components, bool primary)
{
    KeyDef def;
    def.name = name;
    // Drops the three-letter prefix and colon. The table name keeps indexes apart, since SQLite
    // index names are shared by the whole database and both Keys and Fields have a FILEFOREIGNKEY.
    def.sqlName = table.tableName + "_" + std::string(name).substr(4);
    for (const char *component : components)
        def.columns.push_back(table.columnIndex(component));
    def.primary = primary;
    return def;
}

TableDef makeFiles()
{
    TableDef t{"Files", "Schemix\\!Files", "FIL", sizeof(FilesRecord), {}, {}};
    t.columns = columnsOf(kFilesColumns);
    t.keys = {key(t, "FIL:PRIMARYKEY", {"FIL:SYSID"}, true), key(t, "FIL:FILENAMEKEY", {"FIL:NAME"}, false)};
    return t;
}

TableDef makeRelations()
{
    TableDef t{"Relations", "Schemix\\!Relations", "REL", sizeof(RelationsRecord), {}, {}};
    t.columns = columnsOf(kRelationsColumns);
    // Each pair is keyed in both orders, so that a search can start from the parent or the child
    // side, whichever column leads.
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
    t.columns = columnsOf(kKeyFieldsColumns);
    t.keys = {key(t, "KFI:PRIMARYKEY", {"KFI:SYSID"}, true),
              key(t, "KFI:KEYFOREIGNKEY", {"KFI:KEYID", "KFI:ORDER"}, false)};
    return t;
}

TableDef makeKeys()
{
    TableDef t{"Keys", "Schemix\\!Keys", "KEY", sizeof(KeysRecord), {}, {}};
    t.columns = columnsOf(kKeysColumns);
    t.keys = {key(t, "KEY:PRIMARYKEY", {"KEY:SYSID"}, true),
              key(t, "KEY:FILEFOREIGNKEY", {"KEY:FILEID", "KEY:KEYNAME"}, false),
              key(t, "KEY:KEYNAMEKEY", {"KEY:KEYNAME", "KEY:FILEID"}, false)};
    return t;
}

TableDef makeFields()
{
    TableDef t{"Fields", "Schemix\\!Fields", "FIE", sizeof(FieldsRecord), {}, {}};
    t.columns = columnsOf(kFieldsColumns);
    t.keys = {key(t, "FIE:PRIMARYKEY", {"FIE:SYSID"}, true),
              key(t, "FIE:FILEFOREIGNKEY", {"FIE:FILEID", "FIE:FIELDNAME"}, false),
              key(t, "FIE:FIELDNAMEKEY", {"FIE:FIELDNAME", "FIE:FILEID"}, false)};
    return t;
}

}  // namespace

// Accepts "FIL:SYSID" or "SYSID", in exact case. An unknown name gives -1, which must be tested
// before it serves as an index.
int TableDef::columnIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name || columns[i].sqlName == name)
            return static_cast<int>(i);
    return -1;
}

// Matches the prefixed name only: "FIL:PRIMARYKEY" is found, "PRIMARYKEY" gives nullptr. The
// pointer leads into keys.
const KeyDef *TableDef::key(std::string_view name) const
{
    for (const KeyDef &k : keys)
        if (k.name == name)
            return &k;
    return nullptr;
}

namespace tables {
// Built once, at the first call, even with several threads; later calls return the same object, so
// Table can hold a reference to it.
const TableDef &files()
{
    static const TableDef t = makeFiles();
    return t;
}
const TableDef &relations()
{
    static const TableDef t = makeRelations();
    return t;
}
const TableDef &keyFields()
{
    static const TableDef t = makeKeyFields();
    return t;
}
const TableDef &keys()
{
    static const TableDef t = makeKeys();
    return t;
}
const TableDef &fields()
{
    static const TableDef t = makeFields();
    return t;
}
}  // namespace tables

// For the integer kinds only. The byte FF reads as 255 in a UInt8 column, while FF FF in an Int16
// column reads as -1.
std::int64_t intValue(const ColumnDef &column, const void *record)
{
    const auto *bytes = static_cast<const unsigned char *>(record) + column.offset;
    if (column.kind == ColumnKind::UInt8)
        return bytes[0];
    // Copied out, as the column may start at an odd address, where an int16_t pointer must not
    // read.
    std::int16_t value;
    std::memcpy(&value, bytes, sizeof value);  // the records are little-endian, as is the host
    return value;
}

// A view into the record itself, trailing blanks included and without a terminating zero; it must
// not outlive the buffer.
std::string_view textValue(const ColumnDef &column, const void *record)
{
    return {static_cast<const char *>(record) + column.offset, column.width};
}

// A value too large for the column keeps its low bits: 300 becomes 44 in a UInt8 column, 70000
// becomes 4464 in an Int16 one.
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

// With width 5, "AB" becomes AB and three blanks, and seven bytes are cut to the first five. The
// value must not overlap the column, as memcpy forbids it.
void setTextValue(const ColumnDef &column, void *record, std::string_view value)
{
    char *bytes = static_cast<char *>(record) + column.offset;
    const std::size_t n = std::min(value.size(), column.width);
    if (n > 0)  // an empty view may have no data pointer
        std::memcpy(bytes, value.data(), n);
    std::memset(bytes + n, ' ', column.width - n);
}

// Texts become blanks and numbers 0. Table::fetchBySerial() does this before setting the serial
// number, and again when the fetch fails, so no field of an earlier record stays behind.
void clearRecord(const TableDef &table, void *record)
{
    for (const ColumnDef &c : table.columns) {
        if (c.kind == ColumnKind::Text)
            setTextValue(c, record, {});
        else
            setIntValue(c, record, 0);
    }
}

}  // namespace schemix
