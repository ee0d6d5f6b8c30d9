// The search index of Find. Every searchable text of the dictionary is held folded
// (text_fold.h) beside its text as shown, and the words of the names are kept sorted, so that a
// query reaches its best matches by binary search and reads only as many entries as it shows.
//
// Reading and folding every text and sorting the words is the part that costs: the import does
// it at its end, inside its own transaction, and stores the whole index in the table FindIndex
// of the store file (a killed import leaves the previous index with the previous records). A
// Find window or command then loads it with one read, as long as the store file has not changed
// since the import (the stamp beside it says so: schema::changeCounter); a store without it, of
// another format, or changed since by another program is served by an index built in memory,
// and nothing is written: loading works on a read-only store.
//
// One entry per file, field, key and relation, by kind (files, fields, keys, relations), each
// kind in the order of its serial numbers, which is the dictionary's own order. Texts of an
// entry come names first:
//   file      FIL:NAME | FIL:PRE, FIL:DRIVER, FIL:FULLPATH        (all four, even when empty)
//   field     FIE:FIELDNAME | FIE:TYPE, FIE:SCREENPICTURE, FIE:MESSAGE, FIE:HELP
//   key       KEY:KEYNAME | KFI:FIELDNAME of each component, in key order (with its KFI:ORDER)
//   relation  REL:PARENTFILE, REL:CHILDFILE | REL:PARENTKEY, REL:CHILDKEY
// Empty texts are left out, except names and a file's four (a field's prefix is looked up there).
#pragma once

#include "store/dictionary_names.h"
#include "store/snapshot.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace schemix::store {
class StoreTransaction;
}  // namespace schemix::store

namespace schemix::find {

enum class FindKind : std::uint8_t { File, Field, Key, Relation };
std::string_view kindName(FindKind kind);  // "File", "Field", "Key", "Relation"

enum class FindColumn : std::uint8_t {
    FileName,
    FilePrefix,
    FileDriver,
    FilePath,
    FieldName,
    FieldType,
    FieldPicture,
    FieldMessage,
    FieldHelp,
    KeyName,
    KeyComponent,
    RelationParentFile,
    RelationChildFile,
    RelationParentKey,
    RelationChildKey,
};
std::string_view columnName(FindColumn column);  // the dictionary's field name: "FIE:TYPE"

struct IndexText {
    std::uint32_t entry;
    FindColumn column;
    std::uint8_t order;                      // a key component's KFI:ORDER; 0 for every other text
    std::uint32_t displayAt, displayLength;  // the text as shown
    std::uint32_t foldedAt, foldedLength;    // its folded form
};

struct IndexEntry {
    FindKind kind;
    std::int32_t id;      // the record's SYSID
    std::int32_t fileId;  // the owning file's SYSID (a file: its own; a relation: 0)
    std::int32_t owner;   // the owning file's entry; a file: itself; none: -1
    std::uint32_t firstText;
    std::uint32_t nameCount;  // texts [firstText, firstText + nameCount) are names
    std::uint32_t textCount;
};

// Where a word of a name starts: the suffix of that name's folded text from `offset` on.
struct WordRef {
    std::uint32_t entry;
    std::uint16_t name;  // which name of the entry: 0, or 1 for a relation's child file
    std::uint16_t offset;
};

// The records an import kept, each kind in the order they were added: what its end step builds
// the index from without reading the tables back (the same index a snapshot of them gives).
struct ImportedRecords {
    std::vector<FilesRecord> files;
    std::vector<FieldsRecord> fields;
    std::vector<KeysRecord> keys;
    std::vector<KeyFieldsRecord> keyFields;
    std::vector<RelationsRecord> relations;
};

class FindIndex {
public:
    static constexpr std::size_t kKinds = 4;

    // The index of the store the snapshot reads: the one stored in FindIndex while the store is
    // as the import left it, otherwise built from the five tables here. Reads only. nullopt with
    // `problem` set when a table cannot be read.
    static std::optional<FindIndex> load(store::Snapshot &snapshot, std::string *problem);
    // The index built from the five tables the snapshot reads, whatever FindIndex holds.
    static std::optional<FindIndex> build(store::Snapshot &snapshot, std::string *problem);
    // The index of the records an import kept and of the whole prefixes it kept beside them,
    // those that fit their files as a snapshot reads them back. Touches nothing shared: it may
    // run on another thread.
    static FindIndex build(const ImportedRecords &records, const std::vector<KeptPrefix> &keptPrefixes);
    // The index that stored bytes of this program's format hold (indexToStore); nullopt when
    // they hold none, whatever they are.
    static std::optional<FindIndex> unpacked(std::string bytes);

    bool wasStored() const { return m_wasStored; }  // it came from FindIndex
    // The dictionary's names over the entries (handles are entry indexes): which files a
    // "PRE:" names, and each file's whole prefix as stored bytes.
    const DictionaryNames &names() const { return m_names; }

    // The lists, read out of the index's layout (below): each element is a value.
    class EntryList {
    public:
        std::size_t size() const;
        IndexEntry operator[](std::size_t entry) const;

    private:
        friend class FindIndex;
        explicit EntryList(const FindIndex &index) : m_index(&index) {}
        const FindIndex *m_index;
    };
    class TextList {
    public:
        std::size_t size() const;
        IndexText operator[](std::size_t text) const;

    private:
        friend class FindIndex;
        explicit TextList(const FindIndex &index) : m_index(&index) {}
        const FindIndex *m_index;
    };
    class WordList {
    public:
        // Reads the words of the index it came from: valid as long as the index.
        class Iterator {
        public:
            using iterator_category = std::random_access_iterator_tag;
            using value_type = WordRef;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = WordRef;
            Iterator() = default;
            WordRef operator*() const { return WordList(m_words, m_at + 1).at(m_at); }
            Iterator &operator++() { return ++m_at, *this; }
            Iterator &operator--() { return --m_at, *this; }
            Iterator &operator+=(difference_type n) { return m_at += static_cast<std::size_t>(n), *this; }
            friend difference_type operator-(const Iterator &a, const Iterator &b)
            {
                return static_cast<difference_type>(a.m_at) - static_cast<difference_type>(b.m_at);
            }
            friend bool operator==(const Iterator &a, const Iterator &b) { return a.m_at == b.m_at; }

        private:
            friend class WordList;
            Iterator(const char *words, std::size_t at) : m_words(words), m_at(at) {}
            const char *m_words = nullptr;
            std::size_t m_at = 0;
        };
        std::size_t size() const { return m_size; }
        WordRef at(std::size_t word) const;
        Iterator begin() const { return Iterator(m_words, 0); }
        Iterator end() const { return Iterator(m_words, m_size); }

    private:
        friend class FindIndex;
        WordList(const char *words, std::size_t size) : m_words(words), m_size(size) {}
        const char *m_words;
        std::size_t m_size;
    };

    EntryList entries() const { return EntryList(*this); }
    TextList texts() const { return TextList(*this); }
    // The first words of the names (the whole names) and their later words of one kind of
    // entry, each list sorted by the folded suffix from the word on, then by entry. A list is a
    // view of the index: it lives as long as the index.
    WordList wholeNames(FindKind kind) const { return wordList(index(kind)); }
    WordList laterWords(FindKind kind) const { return wordList(kKinds + index(kind)); }

    std::string_view display(const IndexText &text) const
    {
        return std::string_view(m_layout).substr(m_sections.display + text.displayAt, text.displayLength);
    }
    std::string_view folded(const IndexText &text) const
    {
        return std::string_view(m_folded).substr(text.foldedAt, text.foldedLength);
    }
    IndexText name(const WordRef &word) const { return texts()[entries()[word.entry].firstText + word.name]; }
    std::string_view suffix(const WordRef &word) const { return folded(name(word)).substr(word.offset); }

    // Where each part of the layout starts, in bytes from its beginning (find_index.cpp).
    struct Sections {
        std::size_t entries = 0, texts = 0;  // how many
        std::size_t firstText = 0, ids = 0, fileIds = 0, owners = 0, kinds = 0;
        std::size_t displayEnds = 0, foldedEnds = 0, columns = 0;
        std::array<std::size_t, 2 * kKinds> words{};
        std::array<std::size_t, 2 * kKinds> wordCounts{};
        std::size_t display = 0, ownFolds = 0, files = 0, end = 0;
    };

private:
    friend class IndexBuilder;
    friend class IndexPacker;
    static std::size_t index(FindKind kind) { return static_cast<std::size_t>(kind); }
    std::uint32_t number(std::size_t at) const;  // the 32-bit number at that byte of the layout
    WordList wordList(std::size_t list) const
    {
        return WordList(m_layout.data() + m_sections.words[list], m_sections.wordCounts[list]);
    }
    std::uint32_t entryOfText(std::uint32_t text) const;

    // What the build reads and makes, which layOut() then turns into the layout.
    struct FileLabel {
        std::int32_t id;
        std::uint32_t entry;
        std::string label, storedPrefix;
    };
    std::vector<IndexEntry> m_entries;
    std::vector<IndexText> m_texts;
    std::array<std::vector<WordRef>, kKinds> m_wholeNames;
    std::array<std::vector<WordRef>, kKinds> m_laterWords;
    std::string m_display;
    std::vector<FileLabel> m_fileLabels;

    // The index itself: every list in fixed-width numbers and the texts as shown, in the bytes
    // that FindIndex stores, so that loading a stored index checks them and keeps them as they
    // are. Only the folded texts are made on loading, in m_folded.
    std::string m_layout;
    Sections m_sections;
    std::string m_folded;
    bool m_wasStored = false;
    DictionaryNames m_names;
};

// The import's end step: stores `index` (indexToStore of the records the import kept) in
// FindIndex, emptied, in the running transaction, after the files' whole prefixes were written.
// false with `problem` set; the caller then must not commit, or the store would keep records
// whose index was not written.
bool writeFindIndex(store::StoreTransaction &transaction, const StoredIndex &index, std::string *problem);
// What that step stores: the index of the records the snapshot holds, packed.
std::optional<StoredIndex> indexToStore(store::Snapshot &snapshot, std::string *problem);
// The same from the records an import kept and its kept prefixes; may run on another thread.
StoredIndex indexToStore(const ImportedRecords &records, const std::vector<KeptPrefix> &keptPrefixes);

}  // namespace schemix::find
