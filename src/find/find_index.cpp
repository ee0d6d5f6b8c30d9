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
constexpr std::int64_t kFormat = 2;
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

    FindIndex &m_index;
    std::vector<std::int32_t> m_fileEntry = std::vector<std::int32_t>(65536, -1);  // by SYSID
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
    if (id >= 0 && id < static_cast<std::int64_t>(m_fileEntry.size()))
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

// --- The stored index: a header, then the entries, the texts (a key component's with its
// order), the files' names, the two pools of text and the word lists. Numbers are LEB128 varints
// (signed ones zigzagged), except the words, each one 32-bit number (entry << 9 | name << 8 |
// offset) in the machine's byte order. A text's folded form is left out when it is its shown
// form with the ASCII letters lowered, as nearly every text of a dictionary is, and lowered
// again on loading. ---

namespace {

constexpr char kMagic[8] = {'S', 'X', 'F', 'I', 'N', 'D', '0', '2'};
constexpr std::uint32_t kByteOrder = 0x01020304;
constexpr std::size_t kColumns = static_cast<std::size_t>(FindColumn::RelationChildKey) + 1;
using WordLists = std::array<std::vector<WordRef>, FindIndex::kKinds>;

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

class Writer {
public:
    void raw(const void *data, std::size_t size) { m_out.append(static_cast<const char *>(data), size); }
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
    bool raw(void *data, std::size_t size)
    {
        if (!m_ok || m_bytes.size() - m_at < size)
            return m_ok = false;
        std::memcpy(data, m_bytes.data() + m_at, size);
        m_at += size;
        return true;
    }
    std::uint64_t number()
    {
        if (m_at < m_bytes.size() && static_cast<unsigned char>(m_bytes[m_at]) < 0x80)
            return static_cast<unsigned char>(m_bytes[m_at++]);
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
    std::string_view bytes(std::size_t size)
    {
        if (!m_ok || m_bytes.size() - m_at < size) {
            m_ok = false;
            return {};
        }
        const std::string_view out = m_bytes.substr(m_at, size);
        m_at += size;
        return out;
    }
    std::string_view text() { return bytes(upTo(m_bytes.size())); }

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

}  // namespace

class IndexPacker {
public:
    static std::string pack(const FindIndex &index);
    // The index the bytes hold, each part checked against the others: false when they do not fit
    // (damaged bytes are refused, not read past their end).
    static bool unpack(std::string_view bytes, FindIndex &index);
};

std::string IndexPacker::pack(const FindIndex &index)
{
    Writer out;
    out.raw(kMagic, sizeof kMagic);
    out.raw(&kByteOrder, sizeof kByteOrder);
    out.number(index.m_entries.size());
    out.number(index.m_texts.size());
    out.number(index.m_fileLabels.size());
    for (const IndexEntry &entry : index.m_entries) {
        out.number(static_cast<std::uint64_t>(entry.kind));
        out.number(entry.nameCount);
        out.number(entry.textCount);
        out.signedNumber(entry.id);
        out.signedNumber(entry.fileId);
        out.signedNumber(entry.owner);
    }
    std::string ownFolds;
    for (const IndexText &text : index.m_texts) {
        const std::string_view folded = index.folded(text);
        const bool own = !isLoweredCopy(folded, index.display(text));
        out.number(static_cast<std::uint64_t>(text.column));
        if (text.column == FindColumn::KeyComponent)
            out.number(text.order);
        out.number(text.displayLength);
        out.number(std::uint64_t{text.foldedLength} << 1 | (own ? 1u : 0u));
        if (own)
            ownFolds += folded;
    }
    for (const FindIndex::FileLabel &file : index.m_fileLabels) {
        out.signedNumber(file.id);
        out.number(file.entry);
        out.text(file.label);
        out.text(file.storedPrefix);
        out.text(index.m_names.wholePrefix(file.entry));
    }
    out.text(index.m_display);
    out.text(ownFolds);
    for (const WordLists *lists : {&index.m_wholeNames, &index.m_laterWords})
        for (const std::vector<WordRef> &words : *lists) {
            out.number(words.size());
            for (const WordRef &word : words) {
                const std::uint32_t packed = word.entry << (kOffsetBits + 1)
                                             | static_cast<std::uint32_t>(word.name) << kOffsetBits
                                             | word.offset;
                out.raw(&packed, sizeof packed);
            }
        }
    return out.take();
}

bool IndexPacker::unpack(std::string_view bytes, FindIndex &index)
{
    Reader in(bytes);
    char magic[sizeof kMagic];
    std::uint32_t byteOrder = 0;
    if (!in.raw(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0
        || !in.raw(&byteOrder, sizeof byteOrder) || byteOrder != kByteOrder)
        return false;
    // Every entry, text and file takes a byte at least: counts beyond the bytes are damage.
    const std::size_t entryCount = in.upTo(bytes.size());
    const std::size_t textCount = in.upTo(bytes.size());
    const std::size_t fileCount = in.upTo(bytes.size());
    if (!in.ok())
        return false;
    index.m_entries.resize(entryCount);
    std::uint32_t nextText = 0;
    for (IndexEntry &entry : index.m_entries) {
        entry.kind = static_cast<FindKind>(in.upTo(FindIndex::kKinds - 1));
        entry.nameCount = static_cast<std::uint32_t>(in.upTo(2));
        entry.textCount = static_cast<std::uint32_t>(in.upTo(textCount - nextText));
        entry.id = narrow(in.signedNumber());
        entry.fileId = narrow(in.signedNumber());
        entry.owner = narrow(in.signedNumber());
        entry.firstText = nextText;
        nextText += entry.textCount;
        // Every entry has its name; an owner is a file read before it, or none.
        if (!in.ok() || entry.nameCount == 0 || entry.nameCount > entry.textCount || entry.owner < -1
            || entry.owner >= static_cast<std::int64_t>(&entry - index.m_entries.data() + 1)
            || (entry.owner >= 0
                && index.m_entries[static_cast<std::size_t>(entry.owner)].kind != FindKind::File))
            return false;
    }
    if (nextText != textCount)
        return false;
    index.m_texts.resize(textCount);
    std::vector<std::uint8_t> ownFold(textCount);
    // The folded length of each entry's names, two an entry: what the words are checked against
    // without reaching into the texts.
    std::vector<std::uint32_t> nameLength(2 * entryCount, 0);
    std::uint64_t displayAt = 0, foldedAt = 0, ownFoldSize = 0;
    for (std::uint32_t e = 0; e < entryCount; ++e) {
        const IndexEntry &owner = index.m_entries[e];
        for (std::uint32_t t = owner.firstText; t < owner.firstText + owner.textCount; ++t) {
            IndexText &text = index.m_texts[t];
            text.entry = e;
            text.column = static_cast<FindColumn>(in.upTo(kColumns - 1));
            text.order = text.column == FindColumn::KeyComponent ? static_cast<std::uint8_t>(in.upTo(255)) : 0;
            text.displayLength = static_cast<std::uint32_t>(in.upTo(bytes.size()));
            const std::uint64_t folded = in.upTo(std::uint64_t{bytes.size()} << 1 | 1);
            text.foldedLength = static_cast<std::uint32_t>(folded >> 1);
            ownFold[t] = static_cast<std::uint8_t>(folded & 1);
            if (!ownFold[t] && text.foldedLength != text.displayLength)
                return false;
            text.displayAt = static_cast<std::uint32_t>(displayAt);
            text.foldedAt = static_cast<std::uint32_t>(foldedAt);
            displayAt += text.displayLength;
            foldedAt += text.foldedLength;
            ownFoldSize += ownFold[t] ? text.foldedLength : 0;
            if (t < owner.firstText + owner.nameCount)
                nameLength[2 * e + (t - owner.firstText)] = text.foldedLength;
        }
        if (!in.ok() || displayAt > bytes.size() || foldedAt > 2 * bytes.size())
            return false;
    }
    index.m_fileLabels.resize(fileCount);
    std::vector<std::string_view> wholePrefixes(fileCount);
    for (std::size_t f = 0; f < fileCount; ++f) {
        FindIndex::FileLabel &file = index.m_fileLabels[f];
        file.id = narrow(in.signedNumber());
        file.entry = static_cast<std::uint32_t>(in.upTo(entryCount ? entryCount - 1 : 0));
        file.label = in.text();
        file.storedPrefix = in.text();
        wholePrefixes[f] = in.text();
        if (!in.ok() || entryCount == 0 || index.m_entries[file.entry].kind != FindKind::File)
            return false;
    }
    const std::string_view display = in.text();
    const std::string_view ownFolds = in.text();
    if (!in.ok() || display.size() != displayAt || ownFolds.size() != ownFoldSize)
        return false;
    index.m_display.assign(display);
    index.m_folded.resize(foldedAt);
    // The lowered copies come in long runs between the own folds: each run is lowered at once.
    const char *const from = index.m_display.data();
    char *const to = index.m_folded.data();
    const char *own = ownFolds.data();
    std::size_t t = 0;
    while (t < textCount) {
        const IndexText &first = index.m_texts[t];
        if (ownFold[t]) {
            std::memcpy(to + first.foldedAt, own, first.foldedLength);
            own += first.foldedLength;
            ++t;
            continue;
        }
        std::size_t length = 0;
        for (; t < textCount && !ownFold[t]; ++t)
            length += index.m_texts[t].displayLength;
        lowerAscii(from + first.displayAt, to + first.foldedAt, length);
    }
    for (WordLists *lists : {&index.m_wholeNames, &index.m_laterWords}) {
        const bool wholeNames = lists == &index.m_wholeNames;
        for (std::size_t kind = 0; kind < FindIndex::kKinds; ++kind) {
            std::vector<WordRef> &words = (*lists)[kind];
            words.resize(in.upTo(bytes.size() / sizeof(std::uint32_t)));
            for (WordRef &word : words) {
                std::uint32_t packed = 0;
                if (!in.raw(&packed, sizeof packed))
                    return false;
                word.entry = packed >> (kOffsetBits + 1);
                word.name = static_cast<std::uint16_t>((packed >> kOffsetBits) & 1u);
                word.offset = static_cast<std::uint16_t>(packed & ((1u << kOffsetBits) - 1));
                if (word.entry >= entryCount || static_cast<std::size_t>(index.m_entries[word.entry].kind) != kind
                    || word.name >= index.m_entries[word.entry].nameCount
                    || word.offset > nameLength[2 * word.entry + word.name] || wholeNames != (word.offset == 0))
                    return false;
            }
        }
    }
    if (!in.ok() || !in.atEnd())
        return false;
    // The names, as the build settled them: each file's whole prefix as it was kept or inferred.
    for (std::size_t f = 0; f < fileCount; ++f) {
        const FindIndex::FileLabel &file = index.m_fileLabels[f];
        index.m_names.addFile(file.id, file.entry, file.label, file.storedPrefix);
        index.m_names.addKeptPrefix(file.id, wholePrefixes[f]);
    }
    index.m_names.complete();
    return true;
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
    return index;
}

std::optional<FindIndex> FindIndex::load(store::Snapshot &snapshot, std::string *problem)
{
    // A store written before the index existed has none, nor one another program changed since.
    if (const std::optional<StoredIndex> stored = snapshot.storedIndex(kFormat)) {
        FindIndex index;
        if (IndexPacker::unpack(stored->data, index)) {
            index.m_wasStored = true;
            return index;
        }
    }
    return build(snapshot, problem);
}

std::optional<StoredIndex> indexToStore(store::Snapshot &snapshot, std::string *problem)
{
    const std::optional<FindIndex> index = FindIndex::build(snapshot, problem);
    if (!index)
        return std::nullopt;
    return StoredIndex{kFormat, -1, IndexPacker::pack(*index)};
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

bool writeFindIndex(store::StoreTransaction &transaction, std::string *problem)
{
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::within(transaction, problem);
    if (!snapshot)
        return false;
    const std::optional<StoredIndex> stored = indexToStore(*snapshot, problem);
    if (!stored)
        return false;
    if (transaction.replaceStoredIndex(*stored) != store::ErrorCode::NoError)
        return failed(store::lastError().driverText.empty() ? store::lastError().text
                                                            : store::lastError().driverText,
                      problem);
    return true;
}

}  // namespace schemix::find
