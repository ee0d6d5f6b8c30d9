#include "writers/ddl_writer.h"

#include "model/dictionary_checks.h"
#include "model/field_type.h"
#include "writers/sql_names.h"

#include <functional>
#include <map>
#include <optional>
#include <unordered_set>
#include <string>
#include <vector>

namespace schemix::writers {

namespace {

using model::TypeKeyword;
using model::ValueKind;

enum class Sizing { None, Length, Digits };

struct TypeMapping {
    TypeKeyword keyword;
    Sizing sizing;  // Length: "NAME(n)"; Digits: "NAME(p,s)"; without them the name alone
    std::string_view sqlite;
    std::string_view postgresql;
};

// The one table of type mappings. GROUP has no column and LIKE takes the type it names, so
// neither stands here.
constexpr TypeMapping kTypeMappings[] = {
    {TypeKeyword::Byte, Sizing::None, "INTEGER", "SMALLINT"},
    {TypeKeyword::Short, Sizing::None, "INTEGER", "SMALLINT"},
    {TypeKeyword::UShort, Sizing::None, "INTEGER", "INTEGER"},
    {TypeKeyword::Long, Sizing::None, "INTEGER", "INTEGER"},
    {TypeKeyword::ULong, Sizing::None, "INTEGER", "BIGINT"},
    {TypeKeyword::Signed, Sizing::None, "INTEGER", "INTEGER"},
    {TypeKeyword::Unsigned, Sizing::None, "INTEGER", "BIGINT"},
    {TypeKeyword::SReal, Sizing::None, "REAL", "REAL"},
    {TypeKeyword::Real, Sizing::None, "REAL", "DOUBLE PRECISION"},
    {TypeKeyword::BFloat4, Sizing::None, "REAL", "REAL"},
    {TypeKeyword::BFloat8, Sizing::None, "REAL", "DOUBLE PRECISION"},
    {TypeKeyword::Decimal, Sizing::Digits, "NUMERIC", "NUMERIC"},
    {TypeKeyword::PDecimal, Sizing::Digits, "NUMERIC", "NUMERIC"},
    {TypeKeyword::String, Sizing::Length, "CHAR", "CHAR"},
    {TypeKeyword::CString, Sizing::Length, "VARCHAR", "VARCHAR"},
    {TypeKeyword::PString, Sizing::Length, "VARCHAR", "VARCHAR"},
    {TypeKeyword::AString, Sizing::None, "TEXT", "TEXT"},
    {TypeKeyword::BString, Sizing::None, "TEXT", "TEXT"},
    {TypeKeyword::Date, Sizing::None, "DATE", "DATE"},
    {TypeKeyword::Time, Sizing::None, "TIME", "TIME"},
    {TypeKeyword::Memo, Sizing::Length, "VARCHAR", "VARCHAR"},
    {TypeKeyword::Blob, Sizing::None, "BLOB", "BYTEA"},
    // SQLite's BLOB affinity keeps every value as it comes; PostgreSQL has no such type.
    {TypeKeyword::Any, Sizing::None, "BLOB", "TEXT"},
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
    std::string note;  // what the comment adds to the declared type
};

void addNote(std::string &notes, std::string_view note)
{
    if (note.empty())
        return;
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
    if (!type.dimensions.empty()) {
        std::string dims;
        for (const int size : type.dimensions) {
            dims += (dims.empty() ? "" : "x") + (size > 0 ? std::to_string(size) : std::string("?"));
            if (dialect == SqlDialect::PostgreSql)
                mapped.sql += size > 0 ? "[" + std::to_string(size) + "]" : "[]";
        }
        addNote(mapped.note, dialect == SqlDialect::PostgreSql
                                 ? "dimensioned " + dims + ", an array"
                                 : "dimensioned " + dims + ", all values in this one column");
    }
    return mapped;
}

struct Column {
    const model::Field *field = nullptr;
    bool group = false;  // a GROUP: no column, its members' columns take its label in front
    std::string name;
    std::string sql;  // the type; empty: no column, the line is a comment
    ValueKind kind = ValueKind::None;
    bool array = false;      // PostgreSQL: a dimensioned field
    bool noCase = false;     // SQLite: declared COLLATE NOCASE, as a key that ignores case needs it
    std::string constraint;  // after the type: the identity, or SQLite's INTEGER PRIMARY KEY
    std::string comment;     // after the column, or the whole comment line

    bool isColumn() const { return !sql.empty(); }
    bool holdsText() const { return kind == ValueKind::Text && !array; }
    bool wholeNumber() const { return sql == "SMALLINT" || sql == "INTEGER" || sql == "BIGINT"; }
};

struct Entry {  // one line inside CREATE TABLE: a definition with its comment, or a comment
    std::string sql;
    std::string comment;
};

struct Table {
    const model::File *file = nullptr;
    std::string name;
    std::vector<Column> columns;
    std::vector<Entry> constraints;       // keys and (SQLite) foreign keys, after the columns
    std::vector<std::string> statements;  // CREATE INDEX and comments after the table
    bool primaryTaken = false;
    // The column lists of its PRIMARY KEY and UNIQUE constraints, with the key of each: a second
    // constraint on the same list would be dropped by PostgreSQL without a word.
    std::map<std::string, std::string> constrained;
    bool hasColumns() const
    {
        for (const Column &column : columns)
            if (column.isColumn())
                return true;
        return false;
    }
    // Columns are planned one per field, in the file's order: a field's column is at its index.
    Column *columnOf(const model::Field *field)
    {
        const std::vector<model::Field> &fields = file->fields;
        const std::less<const model::Field *> before;
        if (before(field, fields.data()) || !before(field, fields.data() + fields.size()))
            return nullptr;  // not a field of this file
        const auto index = static_cast<std::size_t>(field - fields.data());
        if (index >= columns.size() || columns[index].field != field || !columns[index].isColumn())
            return nullptr;
        return &columns[index];
    }
};

// The columns of a key's components with their direction; the checks have made sure that every
// component is a column.
using KeyColumns = std::vector<std::pair<Column *, bool>>;  // column, descending

KeyColumns keyColumns(Table &table, const model::Key &key, const model::DictionaryChecks &checks)
{
    KeyColumns columns;
    const auto &fields = checks.componentFields(key);
    for (std::size_t i = 0; i < fields.size(); ++i)
        columns.emplace_back(table.columnOf(fields[i]), model::isDescending(key.components[i]));
    return columns;
}

Column planColumn(const model::File &file, const model::Field &field, const model::DictionaryChecks &checks,
                  SqlDialect dialect, UniqueNames &names, const std::string &group)
{
    Column column;
    column.field = &field;
    column.comment = sqlCommentText(field.type);
    const model::FieldType declared = model::parseFieldType(field.type);
    const std::string label(model::withoutPrefix(field.label, file.prefix));
    const std::string shownLabel = sqlIdentifier(label);
    if (declared.keyword == TypeKeyword::Group) {
        column.group = true;
        column.comment = shownLabel + " " + column.comment + ": a group, its members follow as columns";
        return column;
    }
    if (const model::Finding *why = checks.blocking(field)) {
        column.comment = shownLabel + " " + column.comment + ": " + sqlCommentText(why->text) + ", no column";
        return column;
    }
    const model::FieldType &type = *checks.valueType(field);
    std::string notes;
    if (declared.keyword == TypeKeyword::Like)
        addNote(notes,
                "the type of "
                    + sqlCommentText(declared.arguments.empty() ? std::string() : declared.arguments[0]));
    const std::optional<MappedType> mapped = mapType(type, dialect);
    if (!mapped->note.empty())
        addNote(notes, mapped->note);
    for (const model::Finding *finding : checks.about(field))
        addNote(notes, sqlCommentText(finding->text));
    column.name = names.claim(label, {group.empty() ? std::string() : group + "_" + label});
    column.sql = mapped->sql;
    column.kind = model::valueKindOf(type.keyword);
    column.array = dialect == SqlDialect::PostgreSql && !type.dimensions.empty();
    if (column.name != label)
        addNote(notes, "the label " + sqlCommentText(label) + " is taken");
    if (!notes.empty())
        column.comment += ": " + notes;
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

// The key's components as an index lists them. SQLite: text columns compare as the key does,
// with a COLLATE where that differs from the column's own collation. PostgreSQL: text columns of
// a key that ignores case are lower-cased.
std::string columnList(const KeyColumns &columns, bool withOrder, bool noCase, SqlDialect dialect)
{
    std::string list;
    for (const auto &[column, descending] : columns) {
        if (!list.empty())
            list += ", ";
        if (dialect == SqlDialect::PostgreSql && noCase && column->holdsText()) {
            list += "lower(" + sqlIdentifier(column->name) + ")";
        } else {
            list += sqlIdentifier(column->name);
            if (dialect == SqlDialect::Sqlite && column->kind == ValueKind::Text && noCase != column->noCase)
                list += noCase ? " COLLATE NOCASE" : " COLLATE BINARY";
        }
        if (withOrder && descending)
            list += " DESC";
    }
    return list;
}

// The rows of a key that excludes empty values: those where some component is not empty. Empty
// is '' for text, 0 for a number and NULL for what has neither (dates, times, blobs, arrays).
std::string nonEmptyCondition(const KeyColumns &columns)
{
    std::string condition;
    for (const auto &[column, descending] : columns) {
        if (!condition.empty())
            condition += " OR ";
        condition += sqlIdentifier(column->name);
        if (column->array)
            condition += " IS NOT NULL";
        else if (column->kind == ValueKind::Text || column->kind == ValueKind::Any)
            condition += " <> ''";
        else if (column->kind == ValueKind::Number)
            condition += " <> 0";
        else
            condition += " IS NOT NULL";
    }
    return condition;
}

// A text column that a key ignoring case holds is declared COLLATE NOCASE, so that the index of
// the key and a foreign key to it compare as the column does.
void markCaseless(Table &table, const model::DictionaryChecks &checks)
{
    for (const model::Key &key : table.file->keys) {
        if (key.caseSensitive || checks.blocking(key))
            continue;
        for (const auto &[column, descending] : keyColumns(table, key, checks))
            if (column->kind == ValueKind::Text)
                column->noCase = true;
    }
}

// The key as an identity column, when it can be one: an autonumbered key of one whole-number
// column. SQLite numbers only the column of an INTEGER PRIMARY KEY (`rowId`). Returns the note for
// the key's comment.
std::string planIdentity(const model::Key &key, const KeyColumns &columns,
                         const model::DictionaryChecks &checks, bool primary, SqlDialect dialect, bool &rowId)
{
    rowId = false;
    if (!key.autonumber || columns.size() != 1 || !columns.front().first->wholeNumber())
        return {};
    for (const model::Finding *finding : checks.about(key))
        if (finding->check == model::Check::AutonumberNotWhole)
            return {};  // a column that took a whole-number type from its parent numbers nothing
    Column &column = *columns.front().first;
    if (dialect == SqlDialect::PostgreSql) {
        column.constraint = " GENERATED BY DEFAULT AS IDENTITY";
        return "an identity column";
    }
    if (primary && column.sql == "INTEGER" && !columns.front().second && column.constraint.empty()) {
        rowId = true;
        return "INTEGER PRIMARY KEY, the row number";
    }
    return "SQLite numbers only the column of an INTEGER PRIMARY KEY, not carried over";
}

// Every key of the table as a constraint, an index or a comment. `referenced` holds the keys a
// foreign key refers to: those stay plain constraints (PostgreSQL cannot refer to an expression
// index, SQLite to a partial one), and an index beside them ignores case.
void planKeys(Table &table, const model::DictionaryChecks &checks,
              const std::unordered_set<const model::Key *> &referenced, SqlDialect dialect, UniqueNames &names)
{
    for (const model::Key &key : table.file->keys) {
        const std::string description = keyDescription(key);
        if (const model::Finding *why = checks.blocking(key)) {
            table.statements.push_back("-- " + description + ": "
                                       + (why->check == model::Check::DynamicIndex
                                              ? "built at run time, no index"
                                              : "no index, " + sqlCommentText(why->text)));
            continue;
        }
        const KeyColumns columns = keyColumns(table, key, checks);
        bool descending = false;
        bool anyText = false;
        for (const auto &[column, down] : columns) {
            descending = descending || down;
            anyText = anyText || column->holdsText();
        }
        // What the key says beyond its columns: PostgreSQL ignores case through lower(), SQLite
        // through the columns' COLLATE NOCASE.
        const bool lowered = dialect == SqlDialect::PostgreSql && !key.caseSensitive && anyText;
        const bool partial = key.unique && key.excludeNulls;
        const bool noCase = dialect == SqlDialect::Sqlite && !key.caseSensitive;
        const std::string name = names.claim(table.name + "_" + std::string(model::trimmedLabel(key.label)));
        const bool primary = key.unique && key.primary && !table.primaryTaken;
        std::string notes;
        for (const model::Finding *finding : checks.about(key))
            addNote(notes, sqlCommentText(finding->text));
        bool rowId = false;
        addNote(notes, planIdentity(key, columns, checks, primary, dialect, rowId));
        auto index = [&](bool unique, const std::string &indexName, bool lower, bool onlyNonEmpty,
                         const std::string &comment) {
            table.statements.push_back(std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ")
                                       + sqlIdentifier(indexName) + " ON " + sqlIdentifier(table.name) + " ("
                                       + columnList(columns, true, lower || noCase, dialect) + ")"
                                       + (onlyNonEmpty ? " WHERE " + nonEmptyCondition(columns) : "")
                                       + ";  -- " + comment);
        };
        auto withNotes = [&] { return notes.empty() ? description : description + "; " + notes; };
        if (!key.unique) {
            index(false, name, lowered, false, withNotes());
            continue;
        }
        const bool plain = primary || referenced.count(&key) > 0;
        if (!plain && (lowered || partial)) {
            index(true, name, lowered, partial, withNotes());
            continue;
        }
        // A plain constraint, as a primary key or a foreign key needs it.
        const std::string list = columnList(columns, dialect == SqlDialect::Sqlite, noCase, dialect);
        if (!descending || primary) {
            const auto [same, fresh] = table.constrained.emplace(list,
                                                                 std::string(model::trimmedLabel(key.label)));
            if (!fresh) {
                table.statements.push_back("-- " + withNotes() + ": the same columns as "
                                           + sqlCommentText(same->second)
                                           + ", whose constraint holds for both");
                continue;
            }
        }
        if (partial && plain)
            addNote(notes,
                    primary
                        ? "empty values are not excluded from a primary key"
                        : "empty values are not excluded, as the foreign key to it needs a plain unique constraint");
        if (lowered)
            addNote(notes, "the index beside ignores case");
        if (primary) {
            table.primaryTaken = true;
            if (rowId) {
                Column &column = *columns.front().first;
                column.constraint = " CONSTRAINT " + sqlIdentifier(name) + " PRIMARY KEY";
                column.comment += "; " + withNotes();
            } else {
                table.constraints.push_back(
                    {"CONSTRAINT " + sqlIdentifier(name) + " PRIMARY KEY ("
                         + columnList(columns, dialect == SqlDialect::Sqlite, noCase, dialect) + ")",
                     withNotes()});
            }
        } else if (!descending) {
            table.constraints.push_back({"CONSTRAINT " + sqlIdentifier(name) + " UNIQUE ("
                                             + columnList(columns, false, noCase, dialect) + ")",
                                         withNotes()});
        } else {
            index(true, name, false, false, withNotes());
        }
        if (lowered)
            index(true, names.claim(name + "_nocase"), true, false,
                  sqlCommentText(key.label) + " ignoring case");
    }
}

std::string relationText(const model::Relation &relation)
{
    return "relation " + std::to_string(relation.id) + " "
           + sqlCommentText(model::trimmedLabel(relation.parentFile)) + "(" + sqlCommentText(relation.parentKey)
           + ") -> " + sqlCommentText(model::trimmedLabel(relation.childFile)) + "("
           + sqlCommentText(relation.childKey) + ")";
}

// " ON UPDATE RESTRICT" for a letter that names one rule word; nothing for the others (the
// checks say why).
std::string ruleClause(char letter, std::string_view event)
{
    const std::vector<std::string_view> &words = model::ruleWordsOf(letter);
    if (words.size() != 1)
        return {};
    const std::string_view word = words.front();
    const std::string_view sql = word == "CLEAR" ? "SET NULL" : word == "NONE" ? "NO ACTION" : word;
    return " ON " + std::string(event) + " " + std::string(sql);
}

struct ForeignKey {
    const model::Relation *relation = nullptr;
    Table *child = nullptr;
    Table *parent = nullptr;
    const model::Key *parentKey = nullptr;
    std::vector<std::pair<Column *, Column *>> columns;  // child, parent
    std::string sql;                                     // the constraint, without ALTER TABLE
};

// PostgreSQL joins two columns in a foreign key only when the child's type compares with the
// parent's index: the same kind of number or an implicit cast to it (a whole number to any
// number, any number to a floating one), any text to any text, arrays of one element type.
std::string baseType(std::string_view sql) { return std::string(sql.substr(0, sql.find_first_of("(["))); }

enum class NumberClass { Whole, Fixed, Floating, Other };

NumberClass numberClass(const Column &column)
{
    if (column.array || column.kind != ValueKind::Number)
        return NumberClass::Other;
    if (column.wholeNumber())
        return NumberClass::Whole;
    return baseType(column.sql) == "NUMERIC" ? NumberClass::Fixed : NumberClass::Floating;
}

bool joinable(const Column &child, const std::string &childSql, const Column &parent)
{
    if (child.array || parent.array)
        return child.array && parent.array && baseType(childSql) == baseType(parent.sql);
    if (child.kind != ValueKind::Number)
        return true;  // the checks compared the kinds
    Column asChild = child;
    asChild.sql = childSql;
    const NumberClass from = numberClass(asChild);
    switch (numberClass(parent)) {
    case NumberClass::Whole: return from == NumberClass::Whole;
    case NumberClass::Fixed: return from == NumberClass::Whole || from == NumberClass::Fixed;
    default: return true;
    }
}

std::string qualifiedName(const Table &table, const Column &column)
{
    return sqlIdentifier(table.name) + "." + sqlIdentifier(column.name);
}

std::string joinRefusal(const Table &childTable, const Column &child, const Table &parentTable,
                        const Column &parent)
{
    return "PostgreSQL cannot join the column " + qualifiedName(childTable, child) + " (" + child.sql
           + ") to " + qualifiedName(parentTable, parent) + " (" + parent.sql + ")";
}

// A child column of a number type that PostgreSQL cannot join to a parent's takes the type of the
// first of its parents' columns that all of them accept; a change can make its own children
// change in turn, so this goes round until nothing changes.
void adoptParentTypes(std::vector<ForeignKey> &keys)
{
    std::map<Column *, std::vector<std::pair<const Column *, const Table *>>> parentsOf;
    for (ForeignKey &key : keys)
        for (auto &[child, parent] : key.columns)
            if (numberClass(*child) != NumberClass::Other && numberClass(*parent) != NumberClass::Other)
                parentsOf[child].emplace_back(parent, key.parent);
    std::map<Column *, std::pair<std::string, std::string>> declared;  // type, comment
    for (auto &[child, parents] : parentsOf)
        declared[child] = {child->sql, child->comment};
    for (std::size_t round = 0; round <= parentsOf.size(); ++round) {
        bool changed = false;
        for (auto &[child, parents] : parentsOf) {
            // Structured bindings are captured by name: clang 14 cannot capture them otherwise.
            auto acceptedByAll = [&, &child = child, &parents = parents](const std::string &sql) {
                for (const auto &[parent, table] : parents)
                    if (!joinable(*child, sql, *parent))
                        return false;
                return true;
            };
            std::string chosen = declared[child].first;
            std::string from;
            if (!acceptedByAll(chosen))
                for (const auto &[parent, table] : parents)
                    if (acceptedByAll(parent->sql)) {
                        chosen = parent->sql;
                        from = qualifiedName(*table, *parent);
                        break;
                    }
            if (chosen != child->sql) {
                child->sql = chosen;
                changed = true;
            }
            child->comment = !from.empty() ? sqlCommentText(child->field->type) + ": " + chosen
                                                 + ", the type of the column " + from + " it refers to"
                                           : declared[child].second;
        }
        if (!changed)
            break;
    }
}

// The table of a file of the dictionary: the tables stand in the order of the files.
struct TableOf {
    const std::vector<model::File> &files;
    std::vector<Table> &tables;
    Table *operator()(const model::File *file) const
    {
        return &tables[static_cast<std::size_t>(file - files.data())];
    }
};

// The foreign key of a relation the checks let through, or why it has none.
std::optional<ForeignKey> planForeignKey(const model::Relation &relation, const TableOf &tables,
                                         const model::DictionaryChecks &checks, SqlDialect dialect,
                                         std::string &why)
{
    if (const model::Finding *blocking = checks.blocking(relation)) {
        why = sqlCommentText(blocking->text);
        return std::nullopt;
    }
    ForeignKey key;
    key.relation = &relation;
    key.parent = tables(checks.parentFile(relation));
    key.child = tables(checks.childFile(relation));
    key.parentKey = checks.parentKey(relation);
    const KeyColumns parentColumns = keyColumns(*key.parent, *key.parentKey, checks);
    const KeyColumns childColumns = keyColumns(*key.child, *checks.childKey(relation), checks);
    for (std::size_t i = 0; i < parentColumns.size(); ++i) {
        Column *childColumn = childColumns[i].first;
        Column *parentColumn = parentColumns[i].first;
        // SQLite finds the parent row through the key's index only when it compares as the column.
        if (dialect == SqlDialect::Sqlite && parentColumn->kind == ValueKind::Text
            && parentColumn->noCase == key.parentKey->caseSensitive) {
            why = "the parent key compares letters otherwise than its column "
                  + sqlCommentText(parentColumn->name);
            return std::nullopt;
        }
        if (dialect == SqlDialect::PostgreSql && (childColumn->array || parentColumn->array)
            && !joinable(*childColumn, childColumn->sql, *parentColumn)) {
            why = joinRefusal(*key.child, *childColumn, *key.parent, *parentColumn);
            return std::nullopt;
        }
        key.columns.emplace_back(childColumn, parentColumn);
    }
    return key;
}

// The text of a column's definition; empty for a field that is no column (a comment line).
std::string columnDefinition(const Column &column)
{
    if (!column.isColumn())
        return {};
    std::string text = sqlIdentifier(column.name);
    text += ' ';
    text += column.sql;
    if (column.noCase)
        text += " COLLATE NOCASE";
    text += column.constraint;
    return text;
}

// Appends the table's text to `out`: one string a table, written at once, rather than a stream
// operation for each of its many pieces.
void writeTable(std::string &out, const Table &table)
{
    // The lines inside CREATE TABLE: the columns, then the constraints, each a definition with
    // its comment or a comment alone.
    const std::size_t count = table.columns.size() + table.constraints.size();
    std::vector<std::string> definitions;
    definitions.reserve(table.columns.size());
    for (const Column &column : table.columns)
        definitions.push_back(columnDefinition(column));
    auto sqlAt = [&](std::size_t i) -> const std::string & {
        return i < definitions.size() ? definitions[i] : table.constraints[i - definitions.size()].sql;
    };
    auto commentAt = [&](std::size_t i) -> const std::string & {
        return i < definitions.size() ? table.columns[i].comment
                                      : table.constraints[i - definitions.size()].comment;
    };
    out += '\n';
    if (!table.hasColumns()) {
        out += "-- The file ";
        out += sqlCommentText(table.file->label);
        out += " has no field that is a column: no table.\n";
        for (std::size_t i = 0; i < count; ++i) {
            out += "--   ";
            if (!sqlAt(i).empty()) {
                out += sqlAt(i);
                out += "  ";
            }
            out += commentAt(i);
            out += '\n';
        }
        return;
    }
    out += "CREATE TABLE ";
    out += sqlIdentifier(table.name);
    out += " (\n";
    std::size_t lastDefinition = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (!sqlAt(i).empty())
            lastDefinition = i;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string &sql = sqlAt(i);
        const std::string &comment = commentAt(i);
        out += "    ";
        if (sql.empty()) {
            out += "-- ";
            out += comment;
            out += '\n';
            continue;
        }
        out += sql;
        if (i < lastDefinition)
            out += ',';
        if (!comment.empty()) {
            out += "  -- ";
            out += comment;
        }
        out += '\n';
    }
    out += ");\n";
    for (const std::string &statement : table.statements) {
        out += statement;
        out += '\n';
    }
}

// The tables' text goes out in pieces of about this size.
constexpr std::size_t kWrittenAtOnce = 64 * 1024;

}  // namespace

void writeDdl(std::ostream &out, const model::Dictionary &dictionary, SqlDialect dialect)
{
    const model::DictionaryChecks checks(dictionary);
    UniqueNames schemaNames;  // tables, indexes and constraints share one name space
    std::size_t keys = 0;
    for (const model::File &file : dictionary.files)
        keys += file.keys.size();
    // A table, an index or constraint a key (two for a PostgreSQL key that ignores case), a
    // constraint a relation.
    schemaNames.reserve(dictionary.files.size() + 2 * keys + dictionary.relations.size());
    std::vector<Table> tables;  // one a file, at the file's index
    tables.reserve(dictionary.files.size());
    for (const model::File &file : dictionary.files) {
        Table table;
        table.file = &file;
        table.name = schemaNames.claim(std::string(model::trimmedLabel(file.label)));
        UniqueNames columnNames;
        std::string group;
        table.columns.reserve(file.fields.size());
        for (const model::Field &field : file.fields) {
            table.columns.push_back(planColumn(file, field, checks, dialect, columnNames, group));
            if (table.columns.back().group)
                group = std::string(model::withoutPrefix(field.label, file.prefix));
        }
        if (dialect == SqlDialect::Sqlite)
            markCaseless(table, checks);
        tables.push_back(std::move(table));
    }
    const TableOf tableOf{dictionary.files, tables};

    // The foreign keys come first, so that the keys they refer to stay plain constraints.
    std::vector<ForeignKey> foreignKeys;
    std::map<const model::Relation *, std::string> leftOut;  // in the order of the relations
    for (const model::Relation &relation : dictionary.relations) {
        std::string why;
        if (auto key = planForeignKey(relation, tableOf, checks, dialect, why))
            foreignKeys.push_back(std::move(*key));
        else
            leftOut[&relation] = why;
    }
    if (dialect == SqlDialect::PostgreSql) {
        adoptParentTypes(foreignKeys);
        std::vector<ForeignKey> joined;
        for (ForeignKey &key : foreignKeys) {
            std::string why;
            for (const auto &[child, parent] : key.columns)
                if (why.empty() && !joinable(*child, child->sql, *parent))
                    why = joinRefusal(*key.child, *child, *key.parent, *parent);
            if (why.empty())
                joined.push_back(std::move(key));
            else
                leftOut[key.relation] = why;
        }
        foreignKeys = std::move(joined);
    }
    std::unordered_set<const model::Key *> referenced;
    for (const ForeignKey &key : foreignKeys)
        referenced.insert(key.parentKey);
    for (Table &table : tables)
        if (table.hasColumns())
            planKeys(table, checks, referenced, dialect, schemaNames);

    for (ForeignKey &key : foreignKeys) {
        std::string from, to;
        for (const auto &[child, parent] : key.columns) {
            from += (from.empty() ? "" : ", ") + sqlIdentifier(child->name);
            to += (to.empty() ? "" : ", ") + sqlIdentifier(parent->name);
        }
        std::string comment = relationText(*key.relation);
        for (const model::Finding *finding : checks.about(*key.relation))
            comment += "; " + sqlCommentText(finding->text);
        bool textJoined = false;
        for (const auto &[child, parent] : key.columns)
            textJoined = textJoined || parent->holdsText();
        // SQLite compares through the parent column's NOCASE; PostgreSQL's plain constraint cannot.
        if (dialect == SqlDialect::PostgreSql && !key.parentKey->caseSensitive && textJoined)
            comment += "; the parent key ignores case, the foreign key compares letters as written";
        key.sql = "CONSTRAINT "
                  + sqlIdentifier(schemaNames.claim(key.child->name + "_fk_" + std::to_string(key.relation->id)))
                  + " FOREIGN KEY (" + from + ") REFERENCES " + sqlIdentifier(key.parent->name) + " (" + to
                  + ")" + ruleClause(key.relation->updateRule, "UPDATE")
                  + ruleClause(key.relation->deleteRule, "DELETE");
        if (dialect == SqlDialect::Sqlite)
            key.child->constraints.push_back({key.sql, comment});
        else
            key.sql += ";  -- " + comment;
    }

    out << "-- The dictionary's schema for " << (dialect == SqlDialect::Sqlite ? "SQLite" : "PostgreSQL")
        << ": " << dictionary.files.size() << " files, " << dictionary.relations.size() << " relations.\n";
    if (dictionary.strayRecords > 0)
        out << "-- " << dictionary.strayRecords
            << " fields, keys or key components in the store belong to no file"
            << " or key and are left out.\n";
    std::string text;
    for (const Table &table : tables) {
        writeTable(text, table);
        if (text.size() >= kWrittenAtOnce) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
        }
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (dialect == SqlDialect::PostgreSql && !foreignKeys.empty()) {
        out << '\n';
        for (const ForeignKey &key : foreignKeys)
            out << "ALTER TABLE " << sqlIdentifier(key.child->name) << " ADD " << key.sql << '\n';
    }
    if (!leftOut.empty()) {
        out << "\n-- Relations that are no foreign key:\n";
        for (const auto &[relation, why] : leftOut)
            out << "-- " << relationText(*relation) << ": " << why << '\n';
    }
}

}  // namespace schemix::writers
