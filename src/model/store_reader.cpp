#include "model/store_reader.h"

#include "platform/sqlite/sqlite.h"
#include "store/fixed_text.h"
#include "store/records.h"
#include "store/table_def.h"
#include "store/text_codec.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <tuple>

namespace schemix::model {

namespace {

// Calls `use` with every record of `table` in ascending SYSID, filled into a record of the
// table's packed layout. False, with *problem set, when the table cannot be read.
template <typename Record, typename Use>
bool forEachRecord(sqlite::Database &db, const std::string &path, std::string *problem, Use use)
{
    const TableDef &table = tableDefOf<Record>();
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        sql += (i ? ", " : "") + sqlite::quoted(table.columns[i].sqlName);
    sql += " FROM " + sqlite::quoted(table.tableName) + " ORDER BY " + sqlite::quoted("SYSID");

    sqlite::Statement statement;
    if (!statement.prepare(db, sql)) {
        *problem = path + " cannot be read as a dictionary store (table " + table.tableName
                   + "): " + statement.status().message;
        return false;
    }
    Record record;
    const bool read = statement.eachRow([&](const sqlite::Statement &row) {
        clearRecord(record);
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            const ColumnDef &column = table.columns[i];
            const int index = static_cast<int>(i);
            if (column.kind == ColumnKind::Text)
                setTextValue(column, &record, row.columnText(index));
            else
                setIntValue(column, &record, row.columnInt(index));
        }
        use(record);
    });
    if (!read)
        *problem = path + ": reading " + table.tableName + " failed: " + statement.status().message;
    return read;
}

template <std::size_t N>
std::string shown(const FixedText<N> &text)
{
    return displayText(text.text());
}

template <std::size_t N>
bool flag(const FixedText<N> &text)
{
    return !text.isBlank();
}

char ruleLetter(const FixedText<1> &text) { return text.bytes[0]; }

} // namespace

std::optional<Dictionary> readDictionary(const std::string &storePath, std::string *problem)
{
    std::string ignored;
    if (!problem)
        problem = &ignored;
    std::error_code error;
    if (!std::filesystem::is_regular_file(storePath, error)) {
        *problem = "no dictionary store at " + storePath;
        return std::nullopt;
    }
    sqlite::Database db;
    if (!db.open(storePath, sqlite::Database::OpenMode::ReadOnly)) {
        *problem = storePath + " cannot be opened: " + db.status().message;
        return std::nullopt;
    }
    // One read transaction, so that the five tables are read as one state of the store.
    sqlite::Transaction reading(db);
    if (!reading.begun()) {
        *problem = storePath + " cannot be read: " + reading.status().message;
        return std::nullopt;
    }

    Dictionary dictionary;
    std::map<int, std::size_t> fileAt;  // FIL:SYSID -> index in dictionary.files
    const bool filesRead = forEachRecord<FilesRecord>(db, storePath, problem, [&](const FilesRecord &r) {
        File file;
        file.id = r.SYSID;
        file.label = shown(r.NAME);
        file.prefix = shown(r.PRE);
        file.driver = shown(r.DRIVER);
        file.fullPath = shown(r.FULLPATH);
        file.create = flag(r.CREATE);
        file.reclaim = flag(r.RECLAIM);
        file.threaded = flag(r.THREADED);
        file.bindable = flag(r.BINDABLE);
        file.oem = flag(r.OEM);
        fileAt[file.id] = dictionary.files.size();
        dictionary.files.push_back(std::move(file));
    });
    if (!filesRead)
        return std::nullopt;

    const bool fieldsRead = forEachRecord<FieldsRecord>(db, storePath, problem, [&](const FieldsRecord &r) {
        const auto at = fileAt.find(r.FILEID);
        if (at == fileAt.end()) {
            ++dictionary.strayRecords;
            return;
        }
        dictionary.files[at->second].fields.push_back(Field{r.SYSID, shown(r.FIELDNAME), shown(r.TYPE),
                                                            shown(r.SCREENPICTURE), shown(r.MESSAGE),
                                                            shown(r.HELP)});
    });
    if (!fieldsRead)
        return std::nullopt;

    std::map<int, std::pair<std::size_t, std::size_t>> keyAt;  // KEY:SYSID -> (file, key)
    const bool keysRead = forEachRecord<KeysRecord>(db, storePath, problem, [&](const KeysRecord &r) {
        const auto at = fileAt.find(r.FILEID);
        if (at == fileAt.end()) {
            ++dictionary.strayRecords;
            return;
        }
        Key key;
        key.id = r.SYSID;
        key.label = shown(r.KEYNAME);
        key.kind = shown(r.TYPE);
        key.autonumber = flag(r.AUTONUMBER);
        key.unique = flag(r.UNIQUE);
        key.caseSensitive = flag(r.CASESENSITIVE);
        key.excludeNulls = flag(r.EXCLUDENULLS);
        key.primary = flag(r.PRIMARY);
        auto &keys = dictionary.files[at->second].keys;
        keyAt[key.id] = {at->second, keys.size()};
        keys.push_back(std::move(key));
    });
    if (!keysRead)
        return std::nullopt;

    // Components in the order of the key, whatever the order of their serial numbers.
    std::map<std::tuple<int, int, int>, std::string> components;  // (KEYID, ORDER, SYSID) -> name
    const bool componentsRead = forEachRecord<KeyFieldsRecord>(db, storePath, problem,
                                                               [&](const KeyFieldsRecord &r) {
        if (keyAt.find(r.KEYID) == keyAt.end()) {
            ++dictionary.strayRecords;
            return;
        }
        components.emplace(std::tuple<int, int, int>{r.KEYID, r.ORDER, r.SYSID}, shown(r.FIELDNAME));
    });
    if (!componentsRead)
        return std::nullopt;
    for (const auto &[place, name] : components) {
        const auto [file, key] = keyAt[std::get<0>(place)];
        dictionary.files[file].keys[key].components.push_back(name);
    }

    const bool relationsRead = forEachRecord<RelationsRecord>(db, storePath, problem,
                                                              [&](const RelationsRecord &r) {
        dictionary.relations.push_back(Relation{r.SYSID, shown(r.PARENTFILE), shown(r.CHILDFILE),
                                                shown(r.PARENTKEY), shown(r.CHILDKEY),
                                                ruleLetter(r.UPDATE), ruleLetter(r.DELETE)});
    });
    if (!relationsRead)
        return std::nullopt;
    return dictionary;
}

} // namespace schemix::model
