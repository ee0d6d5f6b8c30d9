#include "find/find_index.h"

#include "find/text_fold.h"
#include "store/store_transaction.h"
#include "store/text.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace schemix::find {

namespace {

// Changes whenever the stored lists or the folding change: lists of another format are passed
// over and sorted again in memory.
constexpr std::int64_t kFormat = 1;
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

// Reads the tables into an index: every text (Full), or the names alone (the import's end step,
// which needs only the word lists). Both read the names in the same order, so both make the
// same entries, words and hash.
class IndexBuilder {
public:
    enum class Reading { Full, NamesOnly };
    IndexBuilder(FindIndex &index, Reading reading) : m_index(index), m_full(reading == Reading::Full) {}

    bool read(store::Snapshot &snapshot, std::string *problem);
    // Sorts the words and deals them out to the index's lists by kind.
    void sortWords();
    std::string source() const;  // the hash of the names, as stored beside the lists

private:
    bool readFiles(store::Snapshot &snapshot, std::string *problem);
    bool readFields(store::Snapshot &snapshot, std::string *problem);
    bool readKeys(store::Snapshot &snapshot, std::string *problem);
    bool readRelations(store::Snapshot &snapshot, std::string *problem);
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

bool IndexBuilder::readFiles(store::Snapshot &snapshot, std::string *problem)
{
    return snapshot.forEach<FilesRecord>(
        [&](const FilesRecord &r) {
            const std::int64_t id = r.SYSID;
            const auto self = static_cast<std::int32_t>(m_index.m_entries.size());
            beginEntry(FindKind::File, id, id, self);
            addName(FindColumn::FileName, r.NAME.view());
            if (m_full) {
                m_index.m_names.addFile(r.SYSID, static_cast<DictionaryNames::Handle>(self), r.NAME.text(),
                                        r.PRE.text());
                addText(FindColumn::FilePrefix, r.PRE.view(), true);
                addText(FindColumn::FileDriver, r.DRIVER.view(), true);
                addText(FindColumn::FilePath, r.FULLPATH.view(), true);
            }
            if (id >= 0 && id < static_cast<std::int64_t>(m_fileEntry.size()))
                m_fileEntry[static_cast<std::size_t>(id)] = self;
        },
        problem);
}

bool IndexBuilder::readFields(store::Snapshot &snapshot, std::string *problem)
{
    return snapshot.forEach<FieldsRecord>(
        [&](const FieldsRecord &r) {
            const std::int64_t fileId = r.FILEID;
            if (m_full)
                m_index.m_names.addField(r.FILEID,
                                         static_cast<DictionaryNames::Handle>(m_index.m_entries.size()),
                                         r.FIELDNAME.text());
            beginEntry(FindKind::Field, r.SYSID, fileId, ownerOf(fileId));
            addName(FindColumn::FieldName, r.FIELDNAME.view());
            if (m_full) {
                addText(FindColumn::FieldType, r.TYPE.view());
                addText(FindColumn::FieldPicture, r.SCREENPICTURE.view());
                addText(FindColumn::FieldMessage, r.MESSAGE.view());
                addText(FindColumn::FieldHelp, r.HELP.view());
            }
        },
        problem);
}

// The components are read first, in key order, and dealt out to the keys as these are read.
bool IndexBuilder::readKeys(store::Snapshot &snapshot, std::string *problem)
{
    struct Component {
        std::int16_t keyId;
        std::uint8_t order;
        FixedText<40> name;
    };
    std::vector<Component> components;
    if (m_full) {
        const KeyDef &byKey = *tables::keyFields().key("KFI:KEYFOREIGNKEY");
        if (!snapshot.forEach<KeyFieldsRecord>(
                byKey,
                [&](const KeyFieldsRecord &r) {
                    components.push_back(Component{r.KEYID, r.ORDER, r.FIELDNAME});
                },
                problem))
            return false;
    }
    std::size_t next = 0;
    return snapshot.forEach<KeysRecord>(
        [&](const KeysRecord &r) {
            const std::int64_t id = r.SYSID;
            const std::int64_t fileId = r.FILEID;
            if (m_full)
                m_index.m_names.addKey(r.FILEID, r.SYSID,
                                       static_cast<DictionaryNames::Handle>(m_index.m_entries.size()),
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
                if (m_full)
                    m_index.m_names.addComponent(r.SYSID, components[next].name.text());
            }
        },
        problem);
}

bool IndexBuilder::readRelations(store::Snapshot &snapshot, std::string *problem)
{
    return snapshot.forEach<RelationsRecord>(
        [&](const RelationsRecord &r) {
            beginEntry(FindKind::Relation, r.SYSID, 0, -1);
            addName(FindColumn::RelationParentFile, r.PARENTFILE.view());
            addName(FindColumn::RelationChildFile, r.CHILDFILE.view());
            if (m_full) {
                addText(FindColumn::RelationParentKey, r.PARENTKEY.view());
                addText(FindColumn::RelationChildKey, r.CHILDKEY.view());
            }
        },
        problem);
}

bool IndexBuilder::read(store::Snapshot &snapshot, std::string *problem)
{
    return readFiles(snapshot, problem) && readFields(snapshot, problem) && readKeys(snapshot, problem)
           && readRelations(snapshot, problem);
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
                                             | static_cast<std::uint32_t>(word.name) << kOffsetBits
                                             | word.offset;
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
    if (bytes.size() < sizeof kMagic + sizeof byteOrder || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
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
                if (word.entry >= entries.size() || static_cast<std::size_t>(entries[word.entry].kind) != kind
                    || word.name >= entries[word.entry].nameCount
                    || word.offset > index.name(word).foldedLength || wholeNames != (word.offset == 0))
                    return false;
            }
        }
    }
    return at == bytes.size();
}

}  // namespace

std::optional<FindIndex> FindIndex::load(store::Snapshot &snapshot, std::string *problem)
{
    FindIndex index;
    IndexBuilder builder(index, IndexBuilder::Reading::Full);
    if (!builder.read(snapshot, problem))
        return std::nullopt;
    const std::optional<std::vector<KeptPrefix>> kept = snapshot.keptPrefixes(problem);
    if (!kept)
        return std::nullopt;
    for (const KeptPrefix &prefix : *kept)
        index.m_names.addKeptPrefix(prefix.fileId, prefix.prefix);
    index.m_names.complete();
    index.m_source = builder.source();
    // A store written before the index existed has none: then the lists are sorted here.
    if (const std::optional<StoredIndex> stored = snapshot.storedIndex(kFormat, index.m_source)) {
        WordLists whole, later;
        if (unpackWords(stored->data, index, whole, later)) {
            index.m_wholeNames = std::move(whole);
            index.m_laterWords = std::move(later);
            index.m_wasStored = true;
            return index;
        }
    }
    builder.sortWords();
    return index;
}

std::optional<StoredIndex> wordListsToStore(store::Snapshot &snapshot, std::string *problem)
{
    FindIndex index;
    IndexBuilder builder(index, IndexBuilder::Reading::NamesOnly);
    if (!builder.read(snapshot, problem))
        return std::nullopt;
    builder.sortWords();
    return StoredIndex{kFormat, builder.source(), packWords(index.m_wholeNames, index.m_laterWords)};
}

bool writeFindIndex(store::StoreTransaction &transaction, std::string *problem)
{
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::within(transaction, problem);
    if (!snapshot)
        return false;
    const std::optional<StoredIndex> stored = wordListsToStore(*snapshot, problem);
    if (!stored)
        return false;
    if (transaction.replaceStoredIndex(*stored) != store::ErrorCode::NoError)
        return failed(store::lastError().driverText.empty() ? store::lastError().text
                                                            : store::lastError().driverText,
                      problem);
    return true;
}

}  // namespace schemix::find
