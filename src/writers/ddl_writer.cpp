#include "writers/ddl_writer.h"

#include "model/field_type.h"
#include "writers/sql_names.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace schemix::writers {

namespace {

using model::TypeKeyword;

enum class Family { Number, Text, Date, Time, Binary, Any };
enum class Sizing { None, Length, Digits };

struct TypeMapping {
    TypeKeyword keyword;
    Sizing sizing;           // Length: "NAME(n)"; Digits: "NAME(p,s)"; without them the name alone
    std::string_view sqlite;
    std::string_view postgresql;
    Family family;
};

// The one table of type mappings. GROUP has no column and LIKE takes the type it names, so
// neither stands here.
constexpr TypeMapping kTypeMappings[] = {
    {TypeKeyword::Byte, Sizing::None, "INTEGER", "SMALLINT", Family::Number},
    {TypeKeyword::Short, Sizing::None, "INTEGER", "SMALLINT", Family::Number},
    {TypeKeyword::UShort, Sizing::None, "INTEGER", "INTEGER", Family::Number},
    {TypeKeyword::Long, Sizing::None, "INTEGER", "INTEGER", Family::Number},
    {TypeKeyword::ULong, Sizing::None, "INTEGER", "BIGINT", Family::Number},
    {TypeKeyword::Signed, Sizing::None, "INTEGER", "INTEGER", Family::Number},
    {TypeKeyword::Unsigned, Sizing::None, "INTEGER", "BIGINT", Family::Number},
    {TypeKeyword::SReal, Sizing::None, "REAL", "REAL", Family::Number},
    {TypeKeyword::Real, Sizing::None, "REAL", "DOUBLE PRECISION", Family::Number},
    {TypeKeyword::BFloat4, Sizing::None, "REAL", "REAL", Family::Number},
    {TypeKeyword::BFloat8, Sizing::None, "REAL", "DOUBLE PRECISION", Family::Number},
    {TypeKeyword::Decimal, Sizing::Digits, "NUMERIC", "NUMERIC", Family::Number},
    {TypeKeyword::PDecimal, Sizing::Digits, "NUMERIC", "NUMERIC", Family::Number},
    {TypeKeyword::String, Sizing::Length, "CHAR", "CHAR", Family::Text},
    {TypeKeyword::CString, Sizing::Length, "VARCHAR", "VARCHAR", Family::Text},
    {TypeKeyword::PString, Sizing::Length, "VARCHAR", "VARCHAR", Family::Text},
    {TypeKeyword::AString, Sizing::None, "TEXT", "TEXT", Family::Text},
    {TypeKeyword::BString, Sizing::None, "TEXT", "TEXT", Family::Text},
    {TypeKeyword::Date, Sizing::None, "DATE", "DATE", Family::Date},
    {TypeKeyword::Time, Sizing::None, "TIME", "TIME", Family::Time},
    {TypeKeyword::Memo, Sizing::Length, "VARCHAR", "VARCHAR", Family::Text},
    {TypeKeyword::Blob, Sizing::None, "BLOB", "BYTEA", Family::Binary},
    // SQLite's BLOB affinity keeps every value as it comes; PostgreSQL has no such type.
    {TypeKeyword::Any, Sizing::None, "BLOB", "TEXT", Family::Any},
};

const TypeMapping *mappingOf(TypeKeyword keyword)
{
    for (const TypeMapping &mapping : kTypeMappings)
        if (mapping.keyword == keyword)
            return &mapping;
    return nullptr;
}

// STRING('abc') is as long as its text ('' is one quote).
int literalLength(std::string_view argument)
{
    if (argument.size() < 2 || argument.front() != '\'' || argument.back() != '\'')
        return -1;
    int length = 0;
    for (std::size_t i = 1; i + 1 < argument.size(); ++i) {
        if (argument[i] == '\'' && i + 2 < argument.size() && argument[i + 1] == '\'')
            ++i;
        ++length;
    }
    return length;
}

struct MappedType {
    std::string sql;
    Family family = Family::Any;
    std::string note;  // what the comment adds to the declared type
};

void addNote(std::string &notes, std::string_view note)
{
    if (!notes.empty())
        notes += "; ";
    notes += note;
}

// The SQL type of a declared type; nullopt for a keyword the table does not hold.
std::optional<MappedType> mapType(const model::FieldType &type, SqlDialect dialect)
{
    const TypeMapping *mapping = mappingOf(type.keyword);
    if (!mapping)
        return std::nullopt;
    MappedType mapped;
    mapped.family = mapping->family;
    const std::string_view name = dialect == SqlDialect::Sqlite ? mapping->sqlite : mapping->postgresql;
    mapped.sql = name;
    if (mapping->sizing == Sizing::Length) {
        int length = type.number(0);
        if (length < 0 && !type.arguments.empty())
            length = literalLength(type.arguments[0]);
        if (length > 0) {
            mapped.sql += "(" + std::to_string(length) + ")";
        } else {
            mapped.sql = "TEXT";
            if (!type.arguments.empty() && !type.arguments[0].empty() && type.arguments[0][0] == '@')
                addNote(mapped.note, "length given by a picture");
        }
    } else if (mapping->sizing == Sizing::Digits) {
        const int precision = type.number(0);
        const int scale = type.number(1);
        if (precision > 0 && scale >= 0 && scale <= precision)
            mapped.sql += "(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
        else if (precision > 0 && type.arguments.size() == 1)
            mapped.sql += "(" + std::to_string(precision) + ")";
        else if (!type.arguments.empty())
            addNote(mapped.note, "digits not understood");
    }
    if (type.cut)
        addNote(mapped.note, "the declared type is cut short in the store");
    if (!type.dimensions.empty()) {
        std::string dims;
        for (const int size : type.dimensions) {
            dims += (dims.empty() ? "" : "x") + (size > 0 ? std::to_string(size) : std::string("?"));
            if (dialect == SqlDialect::PostgreSql)
                mapped.sql += size > 0 ? "[" + std::to_string(size) + "]" : "[]";
        }
        addNote(mapped.note, dialect == SqlDialect::PostgreSql ? "dimensioned " + dims + ", an array"
                                                              : "dimensioned " + dims
                                                                    + ", all values in this one column");
    }
    return mapped;
}

struct Column {
    const model::Field *field = nullptr;
    std::string name;
    std::string sql;      // the type; empty: no column, the line is a comment
    Family family = Family::Any;
    bool noCase = false;  // SQLite: declared COLLATE NOCASE, as a key that ignores case needs it
    std::string comment;  // after the column, or the whole comment line
};

struct Entry {  // one line inside CREATE TABLE: a definition with its comment, or a comment
    std::string sql;
    std::string comment;
};

struct Table {
    const model::File *file = nullptr;
    std::string name;
    std::vector<Column> columns;
    std::vector<Entry> entries;           // columns, then constraints
    std::vector<std::string> statements;  // CREATE INDEX and comments after the table
    std::set<const model::Key *> uniqueKeys;  // keys written as PRIMARY KEY, UNIQUE or unique index
    bool hasColumns() const
    {
        for (const Column &column : columns)
            if (!column.sql.empty())
                return true;
        return false;
    }
    const Column *columnOf(const model::Field *field) const
    {
        for (const Column &column : columns)
            if (column.field == field && !column.sql.empty())
                return &column;
        return nullptr;
    }
};

// The field a LIKE names: in the same file, or "PRE:Label" in the file of that prefix.
const model::Field *likedField(const model::Dictionary &dictionary, const model::File &file,
                               std::string_view name)
{
    if (const model::Field *field = file.fieldNamed(name))
        return field;
    const auto colon = name.find(':');
    if (colon == std::string_view::npos)
        return nullptr;
    for (const model::File &other : dictionary.files)
        if (model::sameLabel(other.prefix, name.substr(0, colon)))
            if (const model::Field *field = other.fieldNamed(name))
                return field;
    return nullptr;
}

Column planColumn(const model::Dictionary &dictionary, const model::File &file,
                  const model::Field &field, SqlDialect dialect, UniqueNames &names,
                  const std::string &group)
{
    Column column;
    column.field = &field;
    column.comment = sqlCommentText(field.type);
    model::FieldType type = model::parseFieldType(field.type);
    const std::string label(model::withoutPrefix(field.label, file.prefix));
    const std::string shownLabel = sqlIdentifier(label);
    if (type.keyword == TypeKeyword::Group) {
        column.comment = shownLabel + " " + column.comment + ": a group, its members follow as columns";
        return column;
    }
    std::string likeNote;
    if (type.keyword == TypeKeyword::Like) {
        const std::string target = type.arguments.empty() ? std::string() : type.arguments[0];
        const model::Field *liked = likedField(dictionary, file, target);
        const model::FieldType likedType = liked ? model::parseFieldType(liked->type) : model::FieldType{};
        if (!liked || likedType.keyword == TypeKeyword::Like || likedType.keyword == TypeKeyword::Group) {
            column.comment = shownLabel + " " + column.comment + ": the type it names is not in the"
                             " dictionary, no column";
            return column;
        }
        likeNote = "the type of " + sqlCommentText(target);
        const auto dimensions = type.dimensions;
        type = likedType;
        if (!dimensions.empty())
            type.dimensions = dimensions;
    }
    const std::optional<MappedType> mapped = mapType(type, dialect);
    if (!mapped) {
        column.comment = shownLabel + " " + column.comment + ": a type this program does not know,"
                         " no column";
        return column;
    }
    column.name = names.claim(label, {group.empty() ? std::string() : group + "_" + label});
    column.sql = mapped->sql;
    column.family = mapped->family;
    if (!likeNote.empty())
        column.comment += ": " + likeNote;
    if (!mapped->note.empty())
        column.comment += (likeNote.empty() ? ": " : "; ") + mapped->note;
    if (column.name != label)
        column.comment += "; the label " + sqlCommentText(label) + " is taken";
    return column;
}

std::string keyDescription(const model::Key &key)
{
    std::string text = sqlCommentText(key.label) + " " + sqlCommentText(key.kind);
    text += key.unique ? ", unique" : ", duplicates";
    if (!key.caseSensitive)
        text += ", not case-sensitive";
    if (key.excludeNulls)
        text += ", excludes empty values";
    if (key.primary)
        text += ", primary";
    if (key.autonumber)
        text += ", autonumbered";
    return text;
}

// The key's components as columns of the table, or why they are not.
std::optional<std::vector<std::pair<const Column *, bool>>> keyColumns(const Table &table,
                                                                       const model::Key &key,
                                                                       std::string &why)
{
    std::vector<std::pair<const Column *, bool>> columns;  // column, descending
    std::set<const Column *> seen;
    if (key.components.empty()) {
        why = "no components";
        return std::nullopt;
    }
    for (const std::string &component : key.components) {
        const model::Field *field = table.file->fieldNamed(component);
        const Column *column = field ? table.columnOf(field) : nullptr;
        if (!column) {
            why = "the component " + sqlCommentText(component) + " is not a column";
            return std::nullopt;
        }
        if (!seen.insert(column).second) {
            why = "the component " + sqlCommentText(component) + " stands twice";
            return std::nullopt;
        }
        columns.emplace_back(column, model::isDescending(component));
    }
    return columns;
}

// The key's text columns compare as the key does; a COLLATE is written where that differs from
// the column's own collation.
std::string columnList(const std::vector<std::pair<const Column *, bool>> &columns, bool withOrder,
                       bool noCase)
{
    std::string list;
    for (const auto &[column, descending] : columns) {
        if (!list.empty())
            list += ", ";
        list += sqlIdentifier(column->name);
        if (column->family == Family::Text && noCase != column->noCase)
            list += noCase ? " COLLATE NOCASE" : " COLLATE BINARY";
        if (withOrder && descending)
            list += " DESC";
    }
    return list;
}

// A text column that a key ignoring case holds is declared COLLATE NOCASE, so that the index of
// the key and a foreign key to it compare as the column does.
void markCaseless(Table &table)
{
    for (const model::Key &key : table.file->keys) {
        if (key.caseSensitive || key.kind == "DYNAMIC INDEX")
            continue;
        for (const std::string &component : key.components)
            if (const model::Field *field = table.file->fieldNamed(component))
                for (Column &column : table.columns)
                    if (column.field == field && column.family == Family::Text)
                        column.noCase = true;
    }
}

void planKeys(Table &table, SqlDialect dialect, UniqueNames &names)
{
    bool primaryTaken = false;
    for (const model::Key &key : table.file->keys) {
        const std::string description = keyDescription(key);
        if (key.kind == "DYNAMIC INDEX") {
            table.statements.push_back("-- " + description + ": built at run time, no index");
            continue;
        }
        std::string why;
        const auto columns = keyColumns(table, key, why);
        if (!columns) {
            table.statements.push_back("-- " + description + ": no index, " + why);
            continue;
        }
        const bool noCase = dialect == SqlDialect::Sqlite && !key.caseSensitive;  // else never differs
        bool descending = false;
        for (const auto &column : *columns)
            descending = descending || column.second;
        const std::string name = names.claim(table.name + "_" + std::string(model::trimmedLabel(key.label)));
        if (key.unique && key.primary && !primaryTaken) {
            primaryTaken = true;
            table.uniqueKeys.insert(&key);
            table.entries.push_back({"CONSTRAINT " + sqlIdentifier(name) + " PRIMARY KEY ("
                                         + columnList(*columns, dialect == SqlDialect::Sqlite, noCase) + ")",
                                     description});
        } else if (key.unique && !descending) {
            table.uniqueKeys.insert(&key);
            table.entries.push_back({"CONSTRAINT " + sqlIdentifier(name) + " UNIQUE ("
                                         + columnList(*columns, false, noCase) + ")",
                                     description});
        } else {
            if (key.unique)
                table.uniqueKeys.insert(&key);
            table.statements.push_back(std::string(key.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ")
                                       + sqlIdentifier(name) + " ON " + sqlIdentifier(table.name) + " ("
                                       + columnList(*columns, true, noCase) + ");  -- " + description);
        }
    }
}

struct RuleWord {
    std::string_view word;
    std::string_view sql;
};
constexpr RuleWord kRuleWords[] = {
    {"RESTRICT", "RESTRICT"}, {"CASCADE", "CASCADE"}, {"CLEAR", "SET NULL"}, {"NONE", "NO ACTION"}};

// " ON UPDATE RESTRICT" for a letter that names one rule; otherwise nothing, and a note.
std::string ruleClause(char letter, std::string_view event, std::string &notes)
{
    if (letter == ' ' || letter == '\0')
        return {};
    const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
    std::vector<const RuleWord *> named;
    for (const RuleWord &rule : kRuleWords)
        if (rule.word.front() == upper)
            named.push_back(&rule);
    if (named.size() == 1)
        return " ON " + std::string(event) + " " + std::string(named.front()->sql);
    std::string note = std::string(event == "UPDATE" ? "update" : "delete") + " rule "
                       + sqlCommentText(std::string(1, letter));
    if (named.empty()) {
        note += " is no rule this program knows";
    } else {
        note += " may be";
        for (std::size_t i = 0; i < named.size(); ++i)
            note += std::string(i == 0 ? " " : " or ") + std::string(named[i]->word);
        note += ", not carried over";
    }
    addNote(notes, note);
    return {};
}

Family comparable(Family family) { return family == Family::Any ? Family::Text : family; }

struct ForeignKey {
    Table *child = nullptr;
    std::string sql;  // the constraint, without ALTER TABLE
    std::string comment;
};

std::string relationText(const model::Relation &relation)
{
    return "relation " + std::to_string(relation.id) + " " + sqlCommentText(model::trimmedLabel(relation.parentFile))
           + "(" + sqlCommentText(relation.parentKey) + ") -> "
           + sqlCommentText(model::trimmedLabel(relation.childFile)) + "(" + sqlCommentText(relation.childKey) + ")";
}

// The foreign key of a relation, or why it has none.
std::optional<ForeignKey> planForeignKey(const model::Relation &relation, std::map<const model::File *, Table *> &tables,
                                         const model::Dictionary &dictionary, SqlDialect dialect, UniqueNames &names,
                                         std::string &why)
{
    const model::File *parentFile = dictionary.fileNamed(relation.parentFile);
    const model::File *childFile = dictionary.fileNamed(relation.childFile);
    if (!parentFile || !childFile) {
        why = "the file " + sqlCommentText(model::trimmedLabel(parentFile ? relation.childFile : relation.parentFile))
              + " is not in the dictionary";
        return std::nullopt;
    }
    const model::Key *parentKey = parentFile->keyNamed(relation.parentKey);
    const model::Key *childKey = childFile->keyNamed(relation.childKey);
    if (!parentKey || !childKey) {
        why = "the key " + sqlCommentText(parentKey ? relation.childKey : relation.parentKey) + " is not a key of "
              + sqlCommentText(parentKey ? childFile->label : parentFile->label);
        return std::nullopt;
    }
    Table &parent = *tables[parentFile];
    Table &child = *tables[childFile];
    if (!parentKey->unique) {
        why = "the parent key allows duplicates";
        return std::nullopt;
    }
    if (!parent.uniqueKeys.count(parentKey)) {
        why = "the parent key is no index of the table";
        return std::nullopt;
    }
    std::string unused;
    const auto parentColumns = keyColumns(parent, *parentKey, unused);
    const auto childColumns = keyColumns(child, *childKey, why);
    if (!childColumns) {
        why = "in the child key " + why;
        return std::nullopt;
    }
    if (childColumns->size() < parentColumns->size()) {
        why = "the child key has fewer components than the parent key";
        return std::nullopt;
    }
    std::string from, to;
    for (std::size_t i = 0; i < parentColumns->size(); ++i) {
        const Column *childColumn = (*childColumns)[i].first;
        const Column *parentColumn = (*parentColumns)[i].first;
        // SQLite finds the parent row through the key's index only when it compares as the column.
        if (dialect == SqlDialect::Sqlite && parentColumn->family == Family::Text
            && parentColumn->noCase == parentKey->caseSensitive) {
            why = "the parent key compares letters otherwise than its column " + sqlCommentText(parentColumn->name);
            return std::nullopt;
        }
        if (comparable(childColumn->family) != comparable(parentColumn->family)) {
            why = "the columns " + sqlCommentText(childColumn->name) + " and " + sqlCommentText(parentColumn->name)
                  + " hold different kinds of value";
            return std::nullopt;
        }
        from += (i ? ", " : "") + sqlIdentifier(childColumn->name);
        to += (i ? ", " : "") + sqlIdentifier(parentColumn->name);
    }
    ForeignKey key;
    key.child = &child;
    key.comment = relationText(relation);
    std::string notes;
    std::string rules = ruleClause(relation.updateRule, "UPDATE", notes);
    rules += ruleClause(relation.deleteRule, "DELETE", notes);
    if (!notes.empty())
        key.comment += "; " + notes;
    key.sql = "CONSTRAINT " + sqlIdentifier(names.claim(child.name + "_fk_" + std::to_string(relation.id)))
              + " FOREIGN KEY (" + from + ") REFERENCES " + sqlIdentifier(parent.name) + " (" + to + ")" + rules;
    return key;
}

void writeTable(std::ostream &out, const Table &table)
{
    out << '\n';
    if (!table.hasColumns()) {
        out << "-- The file " << sqlCommentText(table.file->label) << " has no field that is a column: no table.\n";
        for (const Entry &entry : table.entries)
            out << "--   " << (entry.sql.empty() ? "" : entry.sql + "  ") << entry.comment << '\n';
        return;
    }
    out << "CREATE TABLE " << sqlIdentifier(table.name) << " (\n";
    std::size_t lastDefinition = 0;
    for (std::size_t i = 0; i < table.entries.size(); ++i)
        if (!table.entries[i].sql.empty())
            lastDefinition = i;
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        const Entry &entry = table.entries[i];
        out << "    ";
        if (entry.sql.empty()) {
            out << "-- " << entry.comment << '\n';
            continue;
        }
        out << entry.sql << (i < lastDefinition ? "," : "");
        if (!entry.comment.empty())
            out << "  -- " << entry.comment;
        out << '\n';
    }
    out << ");\n";
    for (const std::string &statement : table.statements)
        out << statement << '\n';
}

} // namespace

void writeDdl(std::ostream &out, const model::Dictionary &dictionary, SqlDialect dialect)
{
    UniqueNames schemaNames;  // tables, indexes and constraints share one name space
    std::vector<Table> tables;
    tables.reserve(dictionary.files.size());
    std::map<const model::File *, Table *> tableOf;
    for (const model::File &file : dictionary.files) {
        Table table;
        table.file = &file;
        table.name = schemaNames.claim(std::string(model::trimmedLabel(file.label)));
        UniqueNames columnNames;
        std::string group;
        for (const model::Field &field : file.fields) {
            table.columns.push_back(planColumn(dictionary, file, field, dialect, columnNames, group));
            if (model::parseFieldType(field.type).keyword == TypeKeyword::Group)
                group = std::string(model::withoutPrefix(field.label, file.prefix));
        }
        if (dialect == SqlDialect::Sqlite)
            markCaseless(table);
        for (const Column &column : table.columns)
            table.entries.push_back({column.sql.empty() ? std::string()
                                                        : sqlIdentifier(column.name) + " " + column.sql
                                                              + (column.noCase ? " COLLATE NOCASE" : ""),
                                     column.comment});
        tables.push_back(std::move(table));
    }
    for (Table &table : tables) {
        tableOf[table.file] = &table;
        if (table.hasColumns())
            planKeys(table, dialect, schemaNames);
    }

    std::vector<ForeignKey> foreignKeys;
    std::vector<std::string> leftOut;
    for (const model::Relation &relation : dictionary.relations) {
        std::string why;
        if (auto key = planForeignKey(relation, tableOf, dictionary, dialect, schemaNames, why)) {
            if (dialect == SqlDialect::Sqlite)
                key->child->entries.push_back({key->sql, key->comment});
            else
                foreignKeys.push_back(std::move(*key));
        } else {
            leftOut.push_back("-- " + relationText(relation) + ": " + why);
        }
    }

    out << "-- The dictionary's schema for " << (dialect == SqlDialect::Sqlite ? "SQLite" : "PostgreSQL") << ": "
        << dictionary.files.size() << " files, " << dictionary.relations.size() << " relations.\n";
    if (dictionary.strayRecords > 0)
        out << "-- " << dictionary.strayRecords << " fields, keys or key components in the store belong to no file"
            << " or key and are left out.\n";
    for (const Table &table : tables)
        writeTable(out, table);
    if (!foreignKeys.empty()) {
        out << '\n';
        for (const ForeignKey &key : foreignKeys)
            out << "ALTER TABLE " << sqlIdentifier(key.child->name) << " ADD " << key.sql << ";  -- " << key.comment
                << '\n';
    }
    if (!leftOut.empty()) {
        out << "\n-- Relations that are no foreign key:\n";
        for (const std::string &line : leftOut)
            out << line << '\n';
    }
}

} // namespace schemix::writers
