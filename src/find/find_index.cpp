#include "find/find_index.h"

#include "find/text_fold.h"
#include "store/store_transaction.h"
#include "store/text.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace schemix::find {

namespace {

// Changes whenever the stored index or the folding change: an index of another format is passed
// over and built again in memory.
constexpr std::int64_t kFormat = 3;
constexpr std::uint32_t kOffsetBits = 8;  // a stored word: entry, name (1 bit), offset (8 bits)

bool failed(const std::string &what, std::string *problem)
{
    if (problem)
        *problem = what.empty() ? std::string("the store cannot be read") : what;
    return false;
}

}  // namespace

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

// Reads the five tables into an index: its entries, texts and names, and the words of the
// names, which sortWords() then sorts.
class IndexBuilder {
public:
    explicit IndexBuilder(FindIndex &index) : m_index(index) {}

    bool read(store::Snapshot &snapshot, std::string *problem);
    // The same from the records an import kept, without reading the tables.
    void read(const ImportedRecords &records);
    // Sorts the words and deals them out to the index's lists by kind.
    void sortWords();

private:
    // A key's component as the keys need it, in the order of KFI:KEYFOREIGNKEY.
    struct Component {
        std::int16_t keyId;
        std::uint8_t order;
        FixedText<40> name;
    };
    bool readFiles(store::Snapshot &snapshot, std::string *problem);
    bool readFields(store::Snapshot &snapshot, std::string *problem);
    bool readKeys(store::Snapshot &snapshot, std::string *problem);
    bool readRelations(store::Snapshot &snapshot, std::string *problem);
    // One record of each kind, the kinds in the index's order and each in SYSID order.
    void addFile(const FilesRecord &r);
    void addField(const FieldsRecord &r);
    // A key with its components, found from `next` on in `components`.
    void addKey(const KeysRecord &r, const std::vector<Component> &components, std::size_t &next);
    void addRelation(const RelationsRecord &r);
    void beginEntry(FindKind kind, std::int64_t id, std::int64_t fileId, std::int32_t owner);
    // Appends a text to the entry begun last; an empty one is left out unless `keepEmpty`.
    void addText(FindColumn column, std::string_view stored, bool keepEmpty = false);
    void addName(FindColumn column, std::string_view stored);
    std::int32_t ownerOf(std::int64_t fileId) const;
    std::vector<WordRef> sortedWords(const std::vector<WordRef> &words) const;
    std::string_view suffixOf(const WordRef &word) const;

    FindIndex &m_index;
    // By SYSID, -1 where no file is; as long as the files need (a small dictionary builds its
    // index many times faster without a table for every possible SYSID to fill and free).
    std::vector<std::int32_t> m_fileEntry;
    std::vector<std::uint32_t> m_starts;  // scratch: the word starts of one name
    std::vector<WordRef> m_wholeNames;    // every kind's, in entry order until sortWords()
    std::vector<WordRef> m_laterWords;
};

void IndexBuilder::beginEntry(FindKind kind, std::int64_t id, std::int64_t fileId, std::int32_t owner)
{
    IndexEntry entry{};
    entry.kind = kind;
    entry.id = static_cast<std::int32_t>(id);
    entry.fileId = static_cast<std::int32_t>(fileId);
    entry.owner = owner;
    entry.firstText = static_cast<std::uint32_t>(m_index.m_texts.size());
    m_index.m_entries.push_back(entry);
}

void IndexBuilder::addText(FindColumn column, std::string_view stored, bool keepEmpty)
{
    stored = clipped(stored);
    if (stored.empty() && !keepEmpty)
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
    appendFolded(stored, m_index.m_display, m_index.m_folded, isName ? &m_starts : nullptr);
    text.displayLength = static_cast<std::uint32_t>(m_index.m_display.size()) - text.displayAt;
    text.foldedLength = static_cast<std::uint32_t>(m_index.m_folded.size()) - text.foldedAt;
    m_index.m_texts.push_back(text);
    ++entry.textCount;
    if (!isName)
        return;
    const auto name = static_cast<std::uint16_t>(entry.nameCount++);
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

void IndexBuilder::addFile(const FilesRecord &r)
{
    const std::int64_t id = r.SYSID;
    const auto self = static_cast<std::int32_t>(m_index.m_entries.size());
    beginEntry(FindKind::File, id, id, self);
    addName(FindColumn::FileName, r.NAME.view());
    m_index.m_names.addFile(r.SYSID, static_cast<DictionaryNames::Handle>(self), r.NAME.text(), r.PRE.text());
    m_index.m_fileLabels.push_back({r.SYSID, static_cast<std::uint32_t>(self), r.NAME.str(), r.PRE.str()});
    addText(FindColumn::FilePrefix, r.PRE.view(), true);
    addText(FindColumn::FileDriver, r.DRIVER.view(), true);
    addText(FindColumn::FilePath, r.FULLPATH.view(), true);
    if (id < 0 || id > std::numeric_limits<std::uint16_t>::max())
        return;
    if (id >= static_cast<std::int64_t>(m_fileEntry.size()))
        m_fileEntry.resize(static_cast<std::size_t>(id) + 1, -1);
    m_fileEntry[static_cast<std::size_t>(id)] = self;
}

void IndexBuilder::addField(const FieldsRecord &r)
{
    const std::int64_t fileId = r.FILEID;
    m_index.m_names.addField(r.FILEID, static_cast<DictionaryNames::Handle>(m_index.m_entries.size()),
                             r.FIELDNAME.text());
    beginEntry(FindKind::Field, r.SYSID, fileId, ownerOf(fileId));
    addName(FindColumn::FieldName, r.FIELDNAME.view());
    addText(FindColumn::FieldType, r.TYPE.view());
    addText(FindColumn::FieldPicture, r.SCREENPICTURE.view());
    addText(FindColumn::FieldMessage, r.MESSAGE.view());
    addText(FindColumn::FieldHelp, r.HELP.view());
}

void IndexBuilder::addKey(const KeysRecord &r, const std::vector<Component> &components, std::size_t &next)
{
    const std::int64_t id = r.SYSID;
    const std::int64_t fileId = r.FILEID;
    m_index.m_names.addKey(r.FILEID, r.SYSID, static_cast<DictionaryNames::Handle>(m_index.m_entries.size()),
                           r.KEYNAME.text());
    beginEntry(FindKind::Key, id, fileId, ownerOf(fileId));
    addName(FindColumn::KeyName, r.KEYNAME.view());
    while (next < components.size() && components[next].keyId < id)
        ++next;
    for (; next < components.size() && components[next].keyId == id; ++next) {
        const std::size_t texts = m_index.m_texts.size();
        addText(FindColumn::KeyComponent, components[next].name.view());
        if (m_index.m_texts.size() > texts)
            m_index.m_texts.back().order = components[next].order;
        m_index.m_names.addComponent(r.SYSID, components[next].name.text());
    }
}

void IndexBuilder::addRelation(const RelationsRecord &r)
{
    beginEntry(FindKind::Relation, r.SYSID, 0, -1);
    addName(FindColumn::RelationParentFile, r.PARENTFILE.view());
    addName(FindColumn::RelationChildFile, r.CHILDFILE.view());
    addText(FindColumn::RelationParentKey, r.PARENTKEY.view());
    addText(FindColumn::RelationChildKey, r.CHILDKEY.view());
}

bool IndexBuilder::readFiles(store::Snapshot &snapshot, std::string *problem)
{
    return snapshot.forEach<FilesRecord>([&](const FilesRecord &r) { addFile(r); }, problem);
}

bool IndexBuilder::readFields(store::Snapshot &snapshot, std::string *problem)
{
    return snapshot.forEach<FieldsRecord>([&](const FieldsRecord &r) { addField(r); }, problem);
}

// The components are read first, in key order, and dealt out to the keys as these are read.
bool IndexBuilder::readKeys(store::Snapshot &snapshot, std::string *problem)
{
    std::vector<Component> components;
    const KeyDef &byKey = *tables::keyFields().key("KFI:KEYFOREIGNKEY");
    if (!snapshot.forEach<KeyFieldsRecord>(
            byKey,
            [&](const KeyFieldsRecord &r) {
                components.push_back(Component{r.KEYID, r.ORDER, r.FIELDNAME});
            },
            problem))
        return false;
    std::size_t next = 0;
    return snapshot.forEach<KeysRecord>([&](const KeysRecord &r) { addKey(r, components, next); }, problem);
}

bool IndexBuilder::readRelations(store::Snapshot &snapshot, std::string *problem)
{
    return snapshot.forEach<RelationsRecord>([&](const RelationsRecord &r) { addRelation(r); }, problem);
}

bool IndexBuilder::read(store::Snapshot &snapshot, std::string *problem)
{
    return readFiles(snapshot, problem) && readFields(snapshot, problem) && readKeys(snapshot, problem)
           && readRelations(snapshot, problem);
}

namespace {

// The records of one table as a snapshot reads them: in SYSID order (a reader numbers them as it
// adds them, so they nearly always come so already).
template <typename Record>
std::vector<const Record *> bySerial(const std::vector<Record> &records)
{
    std::vector<const Record *> ordered;
    ordered.reserve(records.size());
    for (const Record &record : records)
        ordered.push_back(&record);
    const auto serial = [](const Record *a, const Record *b) { return int{a->SYSID} < int{b->SYSID}; };
    if (!std::is_sorted(ordered.begin(), ordered.end(), serial))
        std::stable_sort(ordered.begin(), ordered.end(), serial);
    return ordered;
}

}  // namespace

void IndexBuilder::read(const ImportedRecords &records)
{
    for (const FilesRecord *r : bySerial(records.files))
        addFile(*r);
    for (const FieldsRecord *r : bySerial(records.fields))
        addField(*r);
    // In the order of KFI:KEYFOREIGNKEY, completed by SYSID.
    std::vector<const KeyFieldsRecord *> byKey = bySerial(records.keyFields);
    // Copied out of the packed records: a reference to their members may be misaligned.
    const auto keyOrder = [](const KeyFieldsRecord *a, const KeyFieldsRecord *b) {
        const auto place = [](const KeyFieldsRecord *r) {
            return std::tuple<int, int, int>{int{r->KEYID}, int{r->ORDER}, int{r->SYSID}};
        };
        return place(a) < place(b);
    };
    if (!std::is_sorted(byKey.begin(), byKey.end(), keyOrder))
        std::sort(byKey.begin(), byKey.end(), keyOrder);
    std::vector<Component> components;
    components.reserve(byKey.size());
    for (const KeyFieldsRecord *r : byKey)
        components.push_back(Component{r->KEYID, r->ORDER, r->FIELDNAME});
    std::size_t next = 0;
    for (const KeysRecord *r : bySerial(records.keys))
        addKey(*r, components, next);
    for (const RelationsRecord *r : bySerial(records.relations))
        addRelation(*r);
}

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

std::string_view IndexBuilder::suffixOf(const WordRef &word) const
{
    const IndexText &name = m_index.m_texts[m_index.m_entries[word.entry].firstText + word.name];
    return std::string_view(m_index.m_folded).substr(name.foldedAt + word.offset, name.foldedLength - word.offset);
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
        const std::string_view suffix = suffixOf(words[i]);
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

// --- The layout, which FindIndex stores as it is: a header of 32-bit numbers (the magic, the
// byte order, the counts and sizes), then the entries (the first text of each and one past the
// last, the SYSIDs, the owning files' SYSIDs and entries, each kind with its number of names),
// the texts (where each one's shown and folded forms end, its column with its fold flag and a key
// component's order), the eight word lists (entry << 9 | name << 8 | offset), the texts as shown,
// the folded forms that are not the shown form with the ASCII letters lowered, and the files'
// names in LEB128 varints. Numbers are in the machine's byte order. The folded forms that are
// lowered copies, nearly every one, are lowered again on loading. ---

namespace {

constexpr char kMagic[8] = {'S', 'X', 'F', 'I', 'N', 'D', '0', '3'};
constexpr std::uint32_t kByteOrder = 0x01020304;
constexpr std::size_t kColumns = static_cast<std::size_t>(FindColumn::RelationChildKey) + 1;
constexpr std::size_t kWordLists = 2 * FindIndex::kKinds;
constexpr std::uint16_t kOwnFold = 0x10;  // in a text's column: its folded form is stored
using WordLists = std::array<std::vector<WordRef>, FindIndex::kKinds>;

// The counts and sizes of the header, in its order.
struct Counts {
    std::uint64_t entries = 0, texts = 0, displaySize = 0, ownFoldSize = 0, filesSize = 0;
    std::array<std::uint64_t, kWordLists> words{};
};
constexpr std::size_t kHeaderNumbers = 5 + kWordLists;
constexpr std::size_t kHeaderSize = sizeof kMagic + 4 * (1 + kHeaderNumbers);

std::size_t aligned(std::uint64_t at) { return static_cast<std::size_t>((at + 3) & ~std::uint64_t{3}); }

// Where each part starts for these counts. The counts are at most the size of the bytes they
// were read from, so nothing here overflows.
FindIndex::Sections sectionsOf(const Counts &c)
{
    FindIndex::Sections at;
    at.entries = static_cast<std::size_t>(c.entries);
    at.texts = static_cast<std::size_t>(c.texts);
    std::uint64_t next = kHeaderSize;
    const auto take = [&](std::uint64_t bytes) {
        const auto start = static_cast<std::size_t>(next);
        next += bytes;
        return start;
    };
    at.firstText = take(4 * (c.entries + 1));
    at.ids = take(4 * c.entries);
    at.fileIds = take(4 * c.entries);
    at.owners = take(4 * c.entries);
    at.kinds = take(c.entries);
    next = aligned(next);
    at.displayEnds = take(4 * c.texts);
    at.foldedEnds = take(4 * c.texts);
    at.columns = take(2 * c.texts);
    next = aligned(next);
    for (std::size_t list = 0; list < kWordLists; ++list) {
        at.wordCounts[list] = static_cast<std::size_t>(c.words[list]);
        at.words[list] = take(4 * c.words[list]);
    }
    at.display = take(c.displaySize);
    at.ownFolds = take(c.ownFoldSize);
    at.files = take(c.filesSize);
    at.end = static_cast<std::size_t>(next);
    return at;
}

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Lowers the ASCII capitals of `size` bytes from `from` onto `to`, eight bytes at a time: a byte
// with its high bit set (part of a UTF-8 character) is kept as it is.
void lowerAscii(const char *from, char *to, std::size_t size)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, from + i, 8);
        const std::uint64_t seven = bytes & (0x7F * kOnes);
        const std::uint64_t aboveZ = seven + (0x7F - 'Z') * kOnes;  // high bit: byte > 'Z'
        const std::uint64_t fromA = seven + (0x80 - 'A') * kOnes;   // high bit: byte >= 'A'
        const std::uint64_t capital = ~bytes & (fromA ^ aboveZ) & (0x80 * kOnes);
        bytes |= capital >> 2;  // 0x20, the distance to the small letter
        std::memcpy(to + i, &bytes, 8);
    }
    for (; i < size; ++i)
        to[i] = lowered(from[i]);
}

bool isLoweredCopy(std::string_view folded, std::string_view display)
{
    if (folded.size() != display.size())
        return false;
    for (std::size_t i = 0; i < folded.size(); ++i)
        if (folded[i] != lowered(display[i]))
            return false;
    return true;
}

template <typename Number>
void put(std::string &out, std::size_t at, Number value)
{
    std::memcpy(out.data() + at, &value, sizeof value);
}

template <typename Number>
Number get(std::string_view bytes, std::size_t at)
{
    Number value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

class Writer {
public:
    void number(std::uint64_t value)
    {
        while (value >= 0x80) {
            m_out += static_cast<char>(value | 0x80);
            value >>= 7;
        }
        m_out += static_cast<char>(value);
    }
    void signedNumber(std::int64_t value)
    {
        number((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
    }
    void text(std::string_view text)
    {
        number(text.size());
        m_out += text;
    }
    std::string take() { return std::move(m_out); }

private:
    std::string m_out;
};

// Reads what Writer wrote; every read past the end or out of range fails the reader for good.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at == m_bytes.size(); }
    std::uint64_t number()
    {
        std::uint64_t value = 0;
        for (unsigned shift = 0; m_ok; shift += 7) {
            if (m_at >= m_bytes.size() || shift > 63) {
                m_ok = false;
                break;
            }
            const auto byte = static_cast<unsigned char>(m_bytes[m_at++]);
            value |= std::uint64_t{byte & 0x7Fu} << shift;
            if (byte < 0x80)
                return value;
        }
        return 0;
    }
    // A number no greater than `most`.
    std::uint64_t upTo(std::uint64_t most)
    {
        const std::uint64_t value = number();
        if (value > most)
            m_ok = false;
        return m_ok ? value : 0;
    }
    std::int64_t signedNumber()
    {
        const std::uint64_t value = number();
        return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
    }
    std::string_view text()
    {
        const std::size_t size = upTo(m_bytes.size());
        if (!m_ok || m_bytes.size() - m_at < size) {
            m_ok = false;
            return {};
        }
        const std::string_view out = m_bytes.substr(m_at, size);
        m_at += size;
        return out;
    }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
    bool m_ok = true;
};

std::int32_t narrow(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::uint32_t packedWord(const WordRef &word)
{
    return word.entry << (kOffsetBits + 1) | static_cast<std::uint32_t>(word.name) << kOffsetBits | word.offset;
}

}  // namespace

class IndexPacker {
public:
    // Turns what the build made into the layout, and lets go of it.
    static void layOut(FindIndex &index);
    // The layout, for FindIndex to store.
    static std::string pack(FindIndex &&index) { return std::move(index.m_layout); }
    // Takes the bytes as the index's layout once every part is checked against the others: false
    // when they do not fit (damaged bytes are refused, never read past their end).
    static bool unpack(std::string &&bytes, FindIndex &index);

private:
    static bool checkEntries(const FindIndex &index);
    static bool checkTexts(const FindIndex &index, std::uint64_t &foldedSize);
    static bool checkWords(const FindIndex &index);
    static bool readFiles(FindIndex &index);
    static void foldTexts(FindIndex &index, std::uint64_t foldedSize);
};

void IndexPacker::layOut(FindIndex &index)
{
    Writer files;
    for (const FindIndex::FileLabel &file : index.m_fileLabels) {
        files.signedNumber(file.id);
        files.number(file.entry);
        files.text(file.label);
        files.text(file.storedPrefix);
        files.text(index.m_names.wholePrefix(file.entry));
    }
    const std::string fileNames = files.take();
    // Which texts keep a folded form of their own, told once: the pool and the columns need it.
    std::string ownFolds;
    std::vector<bool> ownFold(index.m_texts.size());
    for (std::size_t t = 0; t < index.m_texts.size(); ++t) {
        const IndexText &text = index.m_texts[t];
        const std::string_view folded = index.folded(text);
        ownFold[t] = !isLoweredCopy(
            folded, std::string_view(index.m_display).substr(text.displayAt, text.displayLength));
        if (ownFold[t])
            ownFolds += folded;
    }
    Counts counts;
    counts.entries = index.m_entries.size();
    counts.texts = index.m_texts.size();
    counts.displaySize = index.m_display.size();
    counts.ownFoldSize = ownFolds.size();
    counts.filesSize = fileNames.size();
    for (std::size_t kind = 0; kind < FindIndex::kKinds; ++kind) {
        counts.words[kind] = index.m_wholeNames[kind].size();
        counts.words[FindIndex::kKinds + kind] = index.m_laterWords[kind].size();
    }
    const FindIndex::Sections at = sectionsOf(counts);
    std::string out(at.end, '\0');
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    put(out, sizeof kMagic, kByteOrder);
    const std::array<std::uint64_t, 5> sizes = {counts.entries, counts.texts, counts.displaySize,
                                                counts.ownFoldSize, counts.filesSize};
    std::size_t header = sizeof kMagic + 4;
    for (const std::uint64_t size : sizes)
        put(out, (header += 4) - 4, static_cast<std::uint32_t>(size));
    for (const std::uint64_t size : counts.words)
        put(out, (header += 4) - 4, static_cast<std::uint32_t>(size));
    for (std::size_t e = 0; e < index.m_entries.size(); ++e) {
        const IndexEntry &entry = index.m_entries[e];
        put(out, at.firstText + 4 * e, entry.firstText);
        put(out, at.ids + 4 * e, entry.id);
        put(out, at.fileIds + 4 * e, entry.fileId);
        put(out, at.owners + 4 * e, entry.owner);
        put(out, at.kinds + e,
            static_cast<std::uint8_t>(static_cast<unsigned>(entry.kind) | entry.nameCount << 2));
    }
    put(out, at.firstText + 4 * index.m_entries.size(), static_cast<std::uint32_t>(index.m_texts.size()));
    // The build appends every text to the two pools in order: each one ends where the next begins.
    for (std::size_t t = 0; t < index.m_texts.size(); ++t) {
        const IndexText &text = index.m_texts[t];
        put(out, at.displayEnds + 4 * t, text.displayAt + text.displayLength);
        put(out, at.foldedEnds + 4 * t, text.foldedAt + text.foldedLength);
        put(out, at.columns + 2 * t,
            static_cast<std::uint16_t>(static_cast<unsigned>(text.column) | (ownFold[t] ? kOwnFold : 0u)
                                       | static_cast<unsigned>(text.order) << 8));
    }
    for (std::size_t list = 0; list < kWordLists; ++list) {
        const std::vector<WordRef> &words = list < FindIndex::kKinds
                                                ? index.m_wholeNames[list]
                                                : index.m_laterWords[list - FindIndex::kKinds];
        for (std::size_t w = 0; w < words.size(); ++w)
            put(out, at.words[list] + 4 * w, packedWord(words[w]));
    }
    std::memcpy(out.data() + at.display, index.m_display.data(), index.m_display.size());
    std::memcpy(out.data() + at.ownFolds, ownFolds.data(), ownFolds.size());
    std::memcpy(out.data() + at.files, fileNames.data(), fileNames.size());
    index.m_layout = std::move(out);
    index.m_sections = at;
    index.m_entries = {};
    index.m_texts = {};
    index.m_wholeNames = {};
    index.m_laterWords = {};
    index.m_display = {};
    index.m_fileLabels = {};
}

bool IndexPacker::unpack(std::string &&stored, FindIndex &index)
{
    if (stored.size() < kHeaderSize || std::memcmp(stored.data(), kMagic, sizeof kMagic) != 0
        || get<std::uint32_t>(stored, sizeof kMagic) != kByteOrder)
        return false;
    std::array<std::uint64_t, kHeaderNumbers> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        numbers[i] = get<std::uint32_t>(stored, sizeof kMagic + 4 * (i + 1));
        if (numbers[i] > stored.size())  // every part takes a byte an element at least
            return false;
    }
    Counts counts{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], {}};
    std::copy(numbers.begin() + 5, numbers.end(), counts.words.begin());
    const FindIndex::Sections at = sectionsOf(counts);
    if (at.end != stored.size())
        return false;
    index.m_layout = std::move(stored);
    index.m_sections = at;
    std::uint64_t foldedSize = 0;
    if (!checkEntries(index) || !checkTexts(index, foldedSize) || !checkWords(index))
        return false;
    if (!readFiles(index))
        return false;
    foldTexts(index, foldedSize);
    return true;
}

// Each entry has its names among its texts; an owner is a file read before it, or none.
bool IndexPacker::checkEntries(const FindIndex &index)
{
    const std::string_view bytes = index.m_layout;
    const FindIndex::Sections &at = index.m_sections;
    if (get<std::uint32_t>(bytes, at.firstText) != 0
        || get<std::uint32_t>(bytes, at.firstText + 4 * at.entries) != at.texts)
        return false;
    for (std::size_t e = 0; e < at.entries; ++e) {
        const auto first = get<std::uint32_t>(bytes, at.firstText + 4 * e);
        const auto next = get<std::uint32_t>(bytes, at.firstText + 4 * e + 4);
        const auto kind = static_cast<unsigned char>(bytes[at.kinds + e]);
        const unsigned names = kind >> 2;
        const auto owner = get<std::int32_t>(bytes, at.owners + 4 * e);
        if (next < first || names == 0 || names > 2 || names > next - first || owner < -1
            || owner > static_cast<std::int64_t>(e)
            || (owner >= 0
                && (static_cast<unsigned char>(bytes[at.kinds + static_cast<std::size_t>(owner)]) & 3)
                       != static_cast<unsigned>(FindKind::File)))
            return false;
    }
    return true;
}

// The texts follow one another in both pools; a text whose folded form is not stored is as long
// as its shown form.
bool IndexPacker::checkTexts(const FindIndex &index, std::uint64_t &foldedSize)
{
    const std::string_view bytes = index.m_layout;
    const FindIndex::Sections &at = index.m_sections;
    std::uint32_t displayed = 0, folded = 0;
    std::uint64_t ownFolds = 0;
    for (std::size_t t = 0; t < at.texts; ++t) {
        const auto displayEnd = get<std::uint32_t>(bytes, at.displayEnds + 4 * t);
        const auto foldedEnd = get<std::uint32_t>(bytes, at.foldedEnds + 4 * t);
        const auto column = get<std::uint16_t>(bytes, at.columns + 2 * t);
        if (displayEnd < displayed || foldedEnd < folded || (column & 0xF) >= kColumns || (column & 0xE0) != 0
            || ((column & 0xF) != static_cast<unsigned>(FindColumn::KeyComponent) && (column >> 8) != 0))
            return false;
        if (column & kOwnFold)
            ownFolds += foldedEnd - folded;
        else if (foldedEnd - folded != displayEnd - displayed)
            return false;
        displayed = displayEnd;
        folded = foldedEnd;
    }
    foldedSize = folded;
    return displayed == at.ownFolds - at.display && ownFolds == at.files - at.ownFolds;
}

// Each word lies in a name of an entry of its list's kind; the whole names start at 0.
bool IndexPacker::checkWords(const FindIndex &index)
{
    const std::string_view bytes = index.m_layout;
    const FindIndex::Sections &at = index.m_sections;
    for (std::size_t list = 0; list < kWordLists; ++list) {
        const bool wholeNames = list < FindIndex::kKinds;
        const FindIndex::WordList words = index.wordList(list);
        for (std::size_t w = 0; w < words.size(); ++w) {
            const WordRef word = words.at(w);
            if (word.entry >= at.entries
                || (static_cast<unsigned char>(bytes[at.kinds + word.entry]) & 3) != list % FindIndex::kKinds
                || word.name >= (static_cast<unsigned char>(bytes[at.kinds + word.entry]) >> 2)
                || wholeNames != (word.offset == 0))
                return false;
            const std::size_t text = get<std::uint32_t>(bytes, at.firstText + 4 * word.entry) + word.name;
            const std::uint32_t start = text ? get<std::uint32_t>(bytes, at.foldedEnds + 4 * (text - 1)) : 0;
            if (word.offset > get<std::uint32_t>(bytes, at.foldedEnds + 4 * text) - start)
                return false;
        }
    }
    return true;
}

// The names, as the build settled them: each file's whole prefix as it was kept or inferred.
bool IndexPacker::readFiles(FindIndex &index)
{
    const FindIndex::Sections &at = index.m_sections;
    Reader in(std::string_view(index.m_layout).substr(at.files, at.end - at.files));
    const FindIndex::EntryList entries = index.entries();
    std::size_t files = 0;  // the entries begin with the files
    while (files < at.entries && entries[files].kind == FindKind::File)
        ++files;
    index.m_names.reserve(files, 0, 0);
    while (in.ok() && !in.atEnd()) {
        const std::int32_t id = narrow(in.signedNumber());
        const auto entry = static_cast<std::uint32_t>(in.upTo(at.entries ? at.entries - 1 : 0));
        const std::string_view label = in.text();
        const std::string_view storedPrefix = in.text();
        const std::string_view wholePrefix = in.text();
        if (!in.ok() || at.entries == 0 || entries[entry].kind != FindKind::File)
            return false;
        index.m_names.addFile(id, entry, std::string(label), std::string(storedPrefix));
        index.m_names.addKeptPrefix(id, wholePrefix);
    }
    if (!in.ok())
        return false;
    index.m_names.complete();
    return true;
}

// The lowered copies come in long runs between the own folds: each run is lowered at once.
void IndexPacker::foldTexts(FindIndex &index, std::uint64_t foldedSize)
{
    const std::string_view bytes = index.m_layout;
    const FindIndex::Sections &at = index.m_sections;
    index.m_folded.resize(static_cast<std::size_t>(foldedSize));
    const char *const from = bytes.data() + at.display;
    char *const to = index.m_folded.data();
    const char *own = bytes.data() + at.ownFolds;
    std::size_t t = 0;
    std::uint32_t displayAt = 0, foldedAt = 0;
    while (t < at.texts) {
        const auto column = get<std::uint16_t>(bytes, at.columns + 2 * t);
        if (column & kOwnFold) {
            const auto foldedEnd = get<std::uint32_t>(bytes, at.foldedEnds + 4 * t);
            std::memcpy(to + foldedAt, own, foldedEnd - foldedAt);
            own += foldedEnd - foldedAt;
            foldedAt = foldedEnd;
            displayAt = get<std::uint32_t>(bytes, at.displayEnds + 4 * t);
            ++t;
            continue;
        }
        std::size_t run = t;
        while (run < at.texts && !(get<std::uint16_t>(bytes, at.columns + 2 * run) & kOwnFold))
            ++run;
        const auto displayEnd = get<std::uint32_t>(bytes, at.displayEnds + 4 * (run - 1));
        lowerAscii(from + displayAt, to + foldedAt, displayEnd - displayAt);
        foldedAt += displayEnd - displayAt;
        displayAt = displayEnd;
        t = run;
    }
}

std::uint32_t FindIndex::number(std::size_t at) const { return get<std::uint32_t>(m_layout, at); }

std::size_t FindIndex::EntryList::size() const { return m_index->m_sections.entries; }

IndexEntry FindIndex::EntryList::operator[](std::size_t e) const
{
    const Sections &at = m_index->m_sections;
    const auto kind = static_cast<unsigned char>(m_index->m_layout[at.kinds + e]);
    IndexEntry entry{};
    entry.kind = static_cast<FindKind>(kind & 3);
    entry.id = static_cast<std::int32_t>(m_index->number(at.ids + 4 * e));
    entry.fileId = static_cast<std::int32_t>(m_index->number(at.fileIds + 4 * e));
    entry.owner = static_cast<std::int32_t>(m_index->number(at.owners + 4 * e));
    entry.firstText = m_index->number(at.firstText + 4 * e);
    entry.nameCount = kind >> 2;
    entry.textCount = m_index->number(at.firstText + 4 * e + 4) - entry.firstText;
    return entry;
}

std::size_t FindIndex::TextList::size() const { return m_index->m_sections.texts; }

IndexText FindIndex::TextList::operator[](std::size_t t) const
{
    const Sections &at = m_index->m_sections;
    const auto column = get<std::uint16_t>(m_index->m_layout, at.columns + 2 * t);
    IndexText text{};
    text.entry = m_index->entryOfText(static_cast<std::uint32_t>(t));
    text.column = static_cast<FindColumn>(column & 0xF);
    text.order = static_cast<std::uint8_t>(column >> 8);
    text.displayAt = t ? m_index->number(at.displayEnds + 4 * (t - 1)) : 0;
    text.displayLength = m_index->number(at.displayEnds + 4 * t) - text.displayAt;
    text.foldedAt = t ? m_index->number(at.foldedEnds + 4 * (t - 1)) : 0;
    text.foldedLength = m_index->number(at.foldedEnds + 4 * t) - text.foldedAt;
    return text;
}

// Every entry has a text at least: the first texts rise strictly, and a binary search finds the
// entry whose texts hold this one.
std::uint32_t FindIndex::entryOfText(std::uint32_t text) const
{
    std::size_t low = 0, high = m_sections.entries;  // the entry is in [low, high)
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (number(m_sections.firstText + 4 * middle) <= text)
            low = middle;
        else
            high = middle;
    }
    return static_cast<std::uint32_t>(low);
}

WordRef FindIndex::WordList::at(std::size_t w) const
{
    const auto packed = get<std::uint32_t>(std::string_view(m_words, 4 * (w + 1)), 4 * w);
    return WordRef{packed >> (kOffsetBits + 1), static_cast<std::uint16_t>((packed >> kOffsetBits) & 1u),
                   static_cast<std::uint16_t>(packed & ((1u << kOffsetBits) - 1))};
}

std::optional<FindIndex> FindIndex::build(store::Snapshot &snapshot, std::string *problem)
{
    FindIndex index;
    IndexBuilder builder(index);
    if (!builder.read(snapshot, problem))
        return std::nullopt;
    const std::optional<std::vector<KeptPrefix>> kept = snapshot.keptPrefixes(problem);
    if (!kept)
        return std::nullopt;
    for (const KeptPrefix &prefix : *kept)
        index.m_names.addKeptPrefix(prefix.fileId, prefix.prefix);
    index.m_names.complete();
    builder.sortWords();
    IndexPacker::layOut(index);
    return index;
}

FindIndex FindIndex::build(const ImportedRecords &records, const std::vector<KeptPrefix> &keptPrefixes)
{
    FindIndex index;
    IndexBuilder builder(index);
    builder.read(records);
    // The kept prefixes a snapshot would read back: by file, and only those that still fit their file.
    std::vector<const KeptPrefix *> kept;
    for (const KeptPrefix &prefix : keptPrefixes)
        kept.push_back(&prefix);
    std::stable_sort(kept.begin(), kept.end(),
                     [](const KeptPrefix *a, const KeptPrefix *b) { return a->fileId < b->fileId; });
    std::unordered_map<std::int32_t, const FilesRecord *> fileOf;
    fileOf.reserve(records.files.size());
    for (const FilesRecord &file : records.files)
        fileOf.emplace(std::int32_t{file.SYSID}, &file);
    for (const KeptPrefix *prefix : kept) {
        const auto file = fileOf.find(prefix->fileId);
        if (file != fileOf.end() && keptPrefixFits(*prefix, file->second->NAME.text(), file->second->PRE.text()))
            index.m_names.addKeptPrefix(prefix->fileId, prefix->prefix);
    }
    index.m_names.complete();
    builder.sortWords();
    IndexPacker::layOut(index);
    return index;
}

std::optional<FindIndex> FindIndex::load(store::Snapshot &snapshot, std::string *problem)
{
    // A store written before the index existed has none, nor one another program changed since.
    if (std::optional<StoredIndex> stored = snapshot.storedIndex(kFormat))
        if (std::optional<FindIndex> index = unpacked(std::move(stored->data)))
            return index;
    return build(snapshot, problem);
}

std::optional<FindIndex> FindIndex::unpacked(std::string bytes)
{
    FindIndex index;
    if (!IndexPacker::unpack(std::move(bytes), index))
        return std::nullopt;
    index.m_wasStored = true;
    return index;
}

std::optional<StoredIndex> indexToStore(store::Snapshot &snapshot, std::string *problem)
{
    std::optional<FindIndex> index = FindIndex::build(snapshot, problem);
    if (!index)
        return std::nullopt;
    return StoredIndex{kFormat, -1, IndexPacker::pack(std::move(*index))};
}

StoredIndex indexToStore(const ImportedRecords &records, const std::vector<KeptPrefix> &keptPrefixes)
{
    return StoredIndex{kFormat, -1, IndexPacker::pack(FindIndex::build(records, keptPrefixes))};
}

bool writeFindIndex(store::StoreTransaction &transaction, const StoredIndex &index, std::string *problem)
{
    if (transaction.replaceStoredIndex(index) != store::ErrorCode::NoError)
        return failed(store::lastError().driverText.empty() ? store::lastError().text
                                                            : store::lastError().driverText,
                      problem);
    return true;
}

}  // namespace schemix::find
