#include "find/find_index.h"

#include "find/text_fold.h"
#include "store/table_def.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace schemix::find {

namespace {

using sqlite::Statement;
using sqlite::StatementScope;
using sqlite::Step;

// Changes whenever the stored lists or the folding change: lists of another format are passed
// over and sorted again in memory.
constexpr std::int64_t kFormat = 1;
constexpr std::string_view kIndexTable = "FindIndex";
constexpr std::uint32_t kOffsetBits = 8;  // a stored word: entry, name (1 bit), offset (8 bits)

bool failed(const sqlite::Status &status, std::string *problem)
{
    if (problem)
        *problem = status.message.empty() ? std::string("the store cannot be read") : status.message;
    return false;
}

// SELECT of the given columns of a dictionary table in the order of its serial numbers.
std::string selectSql(const TableDef &table, std::initializer_list<const char *> columns,
                      std::string_view order = "1")
{
    std::string sql = "SELECT ";
    bool first = true;
    for (const char *column : columns) {
        sql += (first ? "" : ", ") + sqlite::quoted(table.columns[table.columnIndex(column)].sqlName);
        first = false;
    }
    return sql + " FROM " + sqlite::quoted(table.tableName) + " ORDER BY " + std::string(order);
}

// Runs `sql`, calling onRow with each of its rows. false with `problem` set.
template <typename OnRow>
bool forEachRow(sqlite::Database &db, const std::string &sql, std::string *problem, OnRow onRow)
{
    Statement statement;
    if (!statement.prepare(db, sql) || !statement.eachRow(onRow))
        return failed(statement.status(), problem);
    return true;
}

} // namespace

std::string_view kindName(FindKind kind)
{
    switch (kind) {
    case FindKind::File: return "File";
    case FindKind::Field: return "Field";
    case FindKind::Key: return "Key";
    case FindKind::Relation: break;
    }
    return "Relation";
}

std::string_view columnName(FindColumn column)
{
    switch (column) {
    case FindColumn::FileName: return "FIL:NAME";
    case FindColumn::FilePrefix: return "FIL:PRE";
    case FindColumn::FileDriver: return "FIL:DRIVER";
    case FindColumn::FilePath: return "FIL:FULLPATH";
    case FindColumn::FieldName: return "FIE:FIELDNAME";
    case FindColumn::FieldType: return "FIE:TYPE";
    case FindColumn::FieldPicture: return "FIE:SCREENPICTURE";
    case FindColumn::FieldMessage: return "FIE:MESSAGE";
    case FindColumn::FieldHelp: return "FIE:HELP";
    case FindColumn::KeyName: return "KEY:KEYNAME";
    case FindColumn::KeyComponent: return "KFI:FIELDNAME";
    case FindColumn::RelationParentFile: return "REL:PARENTFILE";
    case FindColumn::RelationChildFile: return "REL:CHILDFILE";
    case FindColumn::RelationParentKey: return "REL:PARENTKEY";
    case FindColumn::RelationChildKey: break;
    }
    return "REL:CHILDKEY";
}

// Reads the tables into an index: every text (Full), or the names alone (the import's end step,
// which needs only the word lists). Both read the names in the same order, so both make the
// same entries, words and hash.
class IndexBuilder {
public:
    enum class Reading { Full, NamesOnly };
    IndexBuilder(FindIndex &index, Reading reading) : m_index(index), m_full(reading == Reading::Full) {}

    bool read(sqlite::Database &db, std::string *problem);
    // Sorts the words and deals them out to the index's lists by kind.
    void sortWords();
    std::string source() const;  // the hash of the names, as stored beside the lists

private:
    bool readFiles(sqlite::Database &db, std::string *problem);
    bool readFields(sqlite::Database &db, std::string *problem);
    bool readKeys(sqlite::Database &db, std::string *problem);
    bool readRelations(sqlite::Database &db, std::string *problem);
    void beginEntry(FindKind kind, std::int64_t id, std::int64_t fileId, std::int32_t owner);
    // Appends a text to the entry begun last; an empty one is left out unless `keepEmpty`.
    void addText(FindColumn column, std::string_view stored, bool keepEmpty = false);
    void addName(FindColumn column, std::string_view stored);
    std::int32_t ownerOf(std::int64_t fileId) const;
    std::vector<WordRef> sortedWords(const std::vector<WordRef> &words) const;
    void hash(const void *data, std::size_t size);

    FindIndex &m_index;
    bool m_full;
    std::vector<std::int32_t> m_fileEntry = std::vector<std::int32_t>(65536, -1);  // by SYSID
    std::vector<std::uint32_t> m_starts;  // scratch: the word starts of one name
    std::vector<WordRef> m_wholeNames;    // every kind's, in entry order until sortWords()
    std::vector<WordRef> m_laterWords;
    std::uint64_t m_hash = 0xcbf29ce484222325u;  // FNV-1a over kinds, ids and folded names
};

void IndexBuilder::hash(const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (std::size_t i = 0; i < size; ++i)
        m_hash = (m_hash ^ bytes[i]) * 0x100000001b3u;
}

std::string IndexBuilder::source() const
{
    char text[64];
    std::snprintf(text, sizeof text, "%zu %016llx", m_index.m_entries.size(),
                  static_cast<unsigned long long>(m_hash));
    return text;
}

void IndexBuilder::beginEntry(FindKind kind, std::int64_t id, std::int64_t fileId, std::int32_t owner)
{
    IndexEntry entry{};
    entry.kind = kind;
    entry.id = static_cast<std::int32_t>(id);
    entry.fileId = static_cast<std::int32_t>(fileId);
    entry.owner = owner;
    entry.firstText = static_cast<std::uint32_t>(m_index.m_texts.size());
    m_index.m_entries.push_back(entry);
    const auto kindByte = static_cast<unsigned char>(kind);
    const auto id32 = static_cast<std::int32_t>(id);
    hash(&kindByte, 1);
    hash(&id32, sizeof id32);
}

void IndexBuilder::addText(FindColumn column, std::string_view stored, bool keepEmpty)
{
    std::size_t end = stored.size();
    while (end > 0 && stored[end - 1] == ' ')
        --end;
    if (end == 0 && !keepEmpty)
        return;
    const bool isName = column == FindColumn::FileName || column == FindColumn::FieldName
        || column == FindColumn::KeyName || column == FindColumn::RelationParentFile
        || column == FindColumn::RelationChildFile;
    IndexEntry &entry = m_index.m_entries.back();
    IndexText text{};
    text.entry = static_cast<std::uint32_t>(m_index.m_entries.size() - 1);
    text.column = column;
    text.displayAt = static_cast<std::uint32_t>(m_index.m_display.size());
    text.foldedAt = static_cast<std::uint32_t>(m_index.m_folded.size());
    m_starts.clear();
    appendFolded(stored.substr(0, end), m_index.m_display, m_index.m_folded,
                 isName ? &m_starts : nullptr);
    text.displayLength = static_cast<std::uint32_t>(m_index.m_display.size()) - text.displayAt;
    text.foldedLength = static_cast<std::uint32_t>(m_index.m_folded.size()) - text.foldedAt;
    m_index.m_texts.push_back(text);
    ++entry.textCount;
    if (!isName)
        return;
    const auto name = static_cast<std::uint16_t>(entry.nameCount++);
    hash(m_index.m_folded.data() + text.foldedAt, text.foldedLength);
    hash("", 1);
    for (const std::uint32_t start : m_starts) {
        // A word past what a stored word can say (only in names far longer than a label) is
        // left out of the lists; the name still matches as a whole and inside.
        if (start >= (1u << kOffsetBits))
            break;
        const WordRef word{text.entry, name, static_cast<std::uint16_t>(start)};
        (start == 0 ? m_wholeNames : m_laterWords).push_back(word);
    }
}

void IndexBuilder::addName(FindColumn column, std::string_view stored) { addText(column, stored, true); }

std::int32_t IndexBuilder::ownerOf(std::int64_t fileId) const
{
    if (fileId < 0 || fileId >= static_cast<std::int64_t>(m_fileEntry.size()))
        return -1;
    return m_fileEntry[static_cast<std::size_t>(fileId)];
}

bool IndexBuilder::readFiles(sqlite::Database &db, std::string *problem)
{
    const std::string sql = m_full ? selectSql(tables::files(), {"SYSID", "NAME", "PRE", "DRIVER", "FULLPATH"})
                                   : selectSql(tables::files(), {"SYSID", "NAME"});
    return forEachRow(db, sql, problem, [&](const Statement &row) {
        const std::int64_t id = row.columnInt(0);
        const auto self = static_cast<std::int32_t>(m_index.m_entries.size());
        beginEntry(FindKind::File, id, id, self);
        addName(FindColumn::FileName, row.columnText(1));
        if (m_full) {
            addText(FindColumn::FilePrefix, row.columnText(2), true);
            addText(FindColumn::FileDriver, row.columnText(3), true);
            addText(FindColumn::FilePath, row.columnText(4), true);
        }
        if (id >= 0 && id < static_cast<std::int64_t>(m_fileEntry.size()))
            m_fileEntry[static_cast<std::size_t>(id)] = self;
    });
}

bool IndexBuilder::readFields(sqlite::Database &db, std::string *problem)
{
    const std::string sql = m_full ? selectSql(tables::fields(), {"SYSID", "FILEID", "FIELDNAME", "TYPE",
                                                                  "SCREENPICTURE", "MESSAGE", "HELP"})
                                   : selectSql(tables::fields(), {"SYSID", "FILEID", "FIELDNAME"});
    return forEachRow(db, sql, problem, [&](const Statement &row) {
        const std::int64_t fileId = row.columnInt(1);
        beginEntry(FindKind::Field, row.columnInt(0), fileId, ownerOf(fileId));
        addName(FindColumn::FieldName, row.columnText(2));
        if (m_full) {
            addText(FindColumn::FieldType, row.columnText(3));
            addText(FindColumn::FieldPicture, row.columnText(4));
            addText(FindColumn::FieldMessage, row.columnText(5));
            addText(FindColumn::FieldHelp, row.columnText(6));
        }
    });
}

// Keys and their components are read side by side, both in key order.
bool IndexBuilder::readKeys(sqlite::Database &db, std::string *problem)
{
    Statement components;
    Step component = Step::Done;
    if (m_full) {
        if (!components.prepare(db, selectSql(tables::keyFields(), {"KEYID", "FIELDNAME"},
                                              "1, \"ORDER\", \"SYSID\"")))
            return failed(components.status(), problem);
        component = components.step();
    }
    const bool read = forEachRow(db, selectSql(tables::keys(), {"SYSID", "FILEID", "KEYNAME"}), problem,
                                 [&](const Statement &row) {
        const std::int64_t id = row.columnInt(0);
        const std::int64_t fileId = row.columnInt(1);
        beginEntry(FindKind::Key, id, fileId, ownerOf(fileId));
        addName(FindColumn::KeyName, row.columnText(2));
        while (component == Step::Row && components.columnInt(0) < id)
            component = components.step();
        while (component == Step::Row && components.columnInt(0) == id) {
            addText(FindColumn::KeyComponent, components.columnText(1));
            component = components.step();
        }
    });
    if (read && component == Step::Error)
        return failed(components.status(), problem);
    return read;
}

bool IndexBuilder::readRelations(sqlite::Database &db, std::string *problem)
{
    const std::string sql = m_full ? selectSql(tables::relations(), {"SYSID", "PARENTFILE", "CHILDFILE",
                                                                     "PARENTKEY", "CHILDKEY"})
                                   : selectSql(tables::relations(), {"SYSID", "PARENTFILE", "CHILDFILE"});
    return forEachRow(db, sql, problem, [&](const Statement &row) {
        beginEntry(FindKind::Relation, row.columnInt(0), 0, -1);
        addName(FindColumn::RelationParentFile, row.columnText(1));
        addName(FindColumn::RelationChildFile, row.columnText(2));
        if (m_full) {
            addText(FindColumn::RelationParentKey, row.columnText(3));
            addText(FindColumn::RelationChildKey, row.columnText(4));
        }
    });
}

bool IndexBuilder::read(sqlite::Database &db, std::string *problem)
{
    return readFiles(db, problem) && readFields(db, problem) && readKeys(db, problem)
        && readRelations(db, problem);
}

// Names repeat a great deal (every file has its Id and most a Number), so each distinct suffix
// is sorted once and the words are then placed by a counting sort, which keeps them in entry
// order within one suffix.
void IndexBuilder::sortWords()
{
    const auto deal = [&](const std::vector<WordRef> &words,
                          std::array<std::vector<WordRef>, FindIndex::kKinds> &lists) {
        for (auto &list : lists)
            list.clear();
        for (const WordRef &word : words)
            lists[static_cast<std::size_t>(m_index.m_entries[word.entry].kind)].push_back(word);
    };
    deal(sortedWords(m_wholeNames), m_index.m_wholeNames);
    deal(sortedWords(m_laterWords), m_index.m_laterWords);
}

// Names repeat a great deal (every file has its Id and most a Number), so each distinct suffix
// is sorted once and the words are then placed by a counting sort, which keeps them in entry
// order within one suffix.
std::vector<WordRef> IndexBuilder::sortedWords(const std::vector<WordRef> &words) const
{
    std::unordered_map<std::string_view, std::uint32_t> groupOf;
    groupOf.reserve(words.size() / 4 + 16);
    std::vector<std::string_view> groupText;
    std::vector<std::uint32_t> groupOfWord(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view suffix = m_index.suffix(words[i]);
        const auto [it, added] = groupOf.try_emplace(suffix, static_cast<std::uint32_t>(groupText.size()));
        if (added)
            groupText.push_back(suffix);
        groupOfWord[i] = it->second;
    }
    std::vector<std::uint32_t> byText(groupText.size());
    std::iota(byText.begin(), byText.end(), 0u);
    std::sort(byText.begin(), byText.end(),
              [&](std::uint32_t a, std::uint32_t b) { return groupText[a] < groupText[b]; });
    std::vector<std::uint32_t> size(groupText.size(), 0);
    for (const std::uint32_t group : groupOfWord)
        ++size[group];
    std::vector<std::uint32_t> place(groupText.size());  // the next place of each group
    std::uint32_t next = 0;
    for (const std::uint32_t group : byText) {
        place[group] = next;
        next += size[group];
    }
    std::vector<WordRef> sorted(words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        sorted[place[groupOfWord[i]]++] = words[i];
    return sorted;
}

// --- Stored lists: for each kind its whole names, then for each kind its later words, each
// list its length and then its words, each word one 32-bit number (entry << 9 | name << 8 |
// offset), in the machine's byte order. ---

namespace {

constexpr char kMagic[8] = {'S', 'X', 'W', 'O', 'R', 'D', 'S', '2'};
constexpr std::uint32_t kByteOrder = 0x01020304;
using WordLists = std::array<std::vector<WordRef>, FindIndex::kKinds>;

void appendBytes(std::string &out, const void *data, std::size_t size)
{
    out.append(static_cast<const char *>(data), size);
}

std::string packWords(const WordLists &whole, const WordLists &later)
{
    std::string out(kMagic, sizeof kMagic);
    appendBytes(out, &kByteOrder, sizeof kByteOrder);
    for (const WordLists *lists : {&whole, &later})
        for (const std::vector<WordRef> &words : *lists) {
            const std::uint64_t count = words.size();
            appendBytes(out, &count, sizeof count);
            for (const WordRef &word : words) {
                const std::uint32_t packed = word.entry << (kOffsetBits + 1)
                    | static_cast<std::uint32_t>(word.name) << kOffsetBits | word.offset;
                appendBytes(out, &packed, sizeof packed);
            }
        }
    return out;
}

// Reads the stored lists for `index`, each word checked against its entries: false when they do
// not fit (a damaged BLOB is refused, not read past its end).
bool unpackWords(std::string_view bytes, const FindIndex &index, WordLists &whole, WordLists &later)
{
    std::uint32_t byteOrder = 0;
    if (bytes.size() < sizeof kMagic + sizeof byteOrder
        || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return false;
    std::memcpy(&byteOrder, bytes.data() + sizeof kMagic, sizeof byteOrder);
    if (byteOrder != kByteOrder)
        return false;
    std::size_t at = sizeof kMagic + sizeof byteOrder;
    const auto &entries = index.entries();
    for (WordLists *lists : {&whole, &later}) {
        const bool wholeNames = lists == &whole;
        for (std::size_t kind = 0; kind < FindIndex::kKinds; ++kind) {
            std::uint64_t count = 0;
            if (bytes.size() - at < sizeof count)
                return false;
            std::memcpy(&count, bytes.data() + at, sizeof count);
            at += sizeof count;
            if (count > (bytes.size() - at) / sizeof(std::uint32_t))
                return false;
            std::vector<WordRef> &words = (*lists)[kind];
            words.resize(count);
            for (WordRef &word : words) {
                std::uint32_t packed = 0;
                std::memcpy(&packed, bytes.data() + at, sizeof packed);
                at += sizeof packed;
                word.entry = packed >> (kOffsetBits + 1);
                word.name = static_cast<std::uint16_t>((packed >> kOffsetBits) & 1u);
                word.offset = static_cast<std::uint16_t>(packed & ((1u << kOffsetBits) - 1));
                if (word.entry >= entries.size()
                    || static_cast<std::size_t>(entries[word.entry].kind) != kind
                    || word.name >= entries[word.entry].nameCount
                    || word.offset > index.name(word).foldedLength || wholeNames != (word.offset == 0))
                    return false;
            }
        }
    }
    return at == bytes.size();
}

} // namespace

std::optional<FindIndex> FindIndex::load(sqlite::Database &db, std::string *problem)
{
    FindIndex index;
    IndexBuilder builder(index, IndexBuilder::Reading::Full);
    if (!builder.read(db, problem))
        return std::nullopt;
    index.m_source = builder.source();
    // A store written before the index existed has no such table: then the lists are sorted here.
    Statement stored;
    if (stored.prepare(db, "SELECT data FROM " + sqlite::quoted(kIndexTable)
                               + " WHERE format = ? AND source = ? LIMIT 1")) {
        StatementScope scope(stored);
        stored.bind(1, kFormat);
        stored.bind(2, std::string_view(index.m_source));
        WordLists whole, later;
        if (stored.step() == Step::Row && unpackWords(stored.columnBlob(0), index, whole, later)) {
            index.m_wholeNames = std::move(whole);
            index.m_laterWords = std::move(later);
            index.m_wasStored = true;
            return index;
        }
    }
    builder.sortWords();
    return index;
}

bool writeFindIndex(sqlite::Database &db, std::string *problem)
{
    FindIndex index;
    IndexBuilder builder(index, IndexBuilder::Reading::NamesOnly);
    if (!builder.read(db, problem))
        return false;
    builder.sortWords();
    const std::string table = sqlite::quoted(kIndexTable);
    // Made afresh, so that a table left by another version of the program, whatever its
    // columns, never stands in the way of an import.
    if (!db.exec("DROP TABLE IF EXISTS " + table + ";\nCREATE TABLE " + table
                 + " (format INTEGER NOT NULL, source TEXT NOT NULL, data BLOB NOT NULL);"))
        return failed(db.status(), problem);
    Statement insert;
    if (!insert.prepare(db, "INSERT INTO " + table + " (format, source, data) VALUES (?, ?, ?)"))
        return failed(insert.status(), problem);
    if (!insert.bind(1, kFormat) || !insert.bind(2, std::string_view(builder.source()))
        || !insert.bindBlob(3, packWords(index.m_wholeNames, index.m_laterWords))
        || insert.step() != Step::Done)
        return failed(insert.status(), problem);
    return true;
}

} // namespace schemix::find
