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

    bool wasStored() const { return m_wasStored; }  // it came from FindIndex
    // The dictionary's names over the entries (handles are entry indexes): which files a
    // "PRE:" names, and each file's whole prefix as stored bytes.
    const DictionaryNames &names() const { return m_names; }

    const std::vector<IndexEntry> &entries() const { return m_entries; }
    const std::vector<IndexText> &texts() const { return m_texts; }
    // The first words of the names (the whole names) and their later words of one kind of
    // entry, each list sorted by the folded suffix from the word on, then by entry.
    const std::vector<WordRef> &wholeNames(FindKind kind) const { return m_wholeNames[index(kind)]; }
    const std::vector<WordRef> &laterWords(FindKind kind) const { return m_laterWords[index(kind)]; }
    static constexpr std::size_t kKinds = 4;

    std::string_view display(const IndexText &text) const
    {
        return std::string_view(m_display).substr(text.displayAt, text.displayLength);
    }
    std::string_view folded(const IndexText &text) const
    {
        return std::string_view(m_folded).substr(text.foldedAt, text.foldedLength);
    }
    const IndexText &name(const WordRef &word) const
    {
        return m_texts[m_entries[word.entry].firstText + word.name];
    }
    std::string_view suffix(const WordRef &word) const { return folded(name(word)).substr(word.offset); }

private:
    friend class IndexBuilder;
    friend class IndexPacker;
    static std::size_t index(FindKind kind) { return static_cast<std::size_t>(kind); }
    // A file's names as the store holds them, which DictionaryNames is made from.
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
    std::string m_folded;
    std::vector<FileLabel> m_fileLabels;
    bool m_wasStored = false;
    DictionaryNames m_names;
};

// The import's end step: builds the index of the records the tables hold in the running
// transaction and stores it in FindIndex (made afresh) in the same transaction, after the
// files' whole prefixes were written. false with `problem` set; the caller then must not commit,
// or the store would keep records whose index was not written.
bool writeFindIndex(store::StoreTransaction &transaction, std::string *problem);
// The same step with the index already packed (indexToStore of the records the import kept).
bool writeFindIndex(store::StoreTransaction &transaction, const StoredIndex &index, std::string *problem);
// What that step stores: the index of the records the snapshot holds, packed.
std::optional<StoredIndex> indexToStore(store::Snapshot &snapshot, std::string *problem);
// The same from the records an import kept and its kept prefixes; may run on another thread.
StoredIndex indexToStore(const ImportedRecords &records, const std::vector<KeptPrefix> &keptPrefixes);

}  // namespace schemix::find
