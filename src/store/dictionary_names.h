// What a text of the dictionary names: the file of a label, the field of a key component, the
// key of a relation, the files of a prefix.
//
// A file line may write a prefix of any length (PRE(CUR1)); FIL:PRE keeps its first three
// characters, fields are stored without it, and key components and relation keys keep it whole
// ("CUR1:IDINSCRIPCION", "-CUR1:Date"). A component or a relation key is therefore resolved by its
// label part, the part after the colon, among the fields or keys of the file it belongs to,
// whatever the prefix in front of it. Labels compare as the store's keys do: ASCII letters
// without regard to case, blanks around them ignored; of two equal labels the first added wins.
//
// A plain structure over values, so that any reader of the store (the model, Find) builds it
// from what it has read: files first, then their fields and keys, then the key components, each
// with a handle of the caller's choosing (an index into its own vectors) that the lookups give
// back. complete() then settles each file's whole prefix: the one the import kept
// (file_prefixes.h), else the one the file's key components and prefixed field labels are
// written with (the most frequent that begins with FIL:PRE), else FIL:PRE itself. Every lookup
// is one hash-map find.
#pragma once

#include "store/ascii_case.h"
#include "store/name_table.h"
#include "store/place_by_id.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace schemix {

class DictionaryNames {
public:
    using Handle = std::uint32_t;

    // Room for that many files, fields and keys, so that the maps are not rebuilt as they fill.
    void reserve(std::size_t files, std::size_t fields, std::size_t keys);
    // `fileId` is FIL:SYSID, by which fields and keys name their file; a second file of the same
    // SYSID is kept under its label but owns no fields or keys.
    void addFile(std::int32_t fileId, Handle handle, std::string_view label, std::string_view storedPrefix);
    // Fields and keys of a file that was not added are passed over.
    void addField(std::int32_t fileId, Handle handle, std::string_view label);
    void addKey(std::int32_t fileId, std::int32_t keyId, Handle handle, std::string_view label);
    // A component of the key `keyId`, as KFI:FIELDNAME holds it; only a witness of the prefix.
    void addComponent(std::int32_t keyId, std::string_view component);
    // The whole prefix the import kept for the file `fileId` (already checked against the file).
    // Any time after the file; added before its fields and components, it spares keeping them as
    // witnesses of a prefix that is known.
    void addKeptPrefix(std::int32_t fileId, std::string_view wholePrefix);
    // Settles the whole prefixes; call once, after everything was added and before the lookups.
    void complete();

    // The file of that label (a relation's file text, blanks in front included).
    std::optional<Handle> file(std::string_view label) const;
    // The field a key component names in `file`: "City", "CUS:City", "-CUR1:Date", "+Date".
    std::optional<Handle> field(Handle file, std::string_view component) const;
    // The key a relation names in `file`: "KeyCompany", "CUR1:KeyCompany".
    std::optional<Handle> key(Handle file, std::string_view name) const;
    // The file's whole prefix as written ("CUR1"); empty for a file without one.
    std::string_view wholePrefix(Handle file) const;
    // The files a query's "PRE:" names, in the order they were added: those whose whole prefix
    // is `prefix`; when there are none, those whose FIL:PRE is its first three characters.
    std::vector<Handle> filesWithPrefix(std::string_view prefix) const;

    // A text's label part: direction sign, blanks and prefix taken off ("-CUR1:Date" -> "Date").
    static std::string_view labelPart(std::string_view text);
    // Its prefix part, "" when it has no colon ("-CUR1:Date" -> "CUR1").
    static std::string_view prefixPart(std::string_view text);

private:
    struct FileNames {
        Handle handle = 0;
        std::string storedPrefix;
        std::string wholePrefix;
        bool prefixKept = false;
        std::vector<std::string> witnesses;  // the component texts of the file's keys
    };

    FileNames *owner(std::int32_t fileId);
    std::optional<std::size_t> placeOf(Handle file) const;
    bool hasField(std::size_t file, std::string_view label) const;
    void inferPrefix(std::size_t at);

    std::vector<FileNames> m_files;  // in the order added
    NameTable m_byLabel;             // label -> the handle of the first file of it
    // A field's or key's handle by the file it belongs to (an index into m_files, the scope) and
    // its label part. All files share one table of fields and one of keys: a table per file costs
    // more than its lookups when a dictionary has many small files.
    NameTable m_fields;
    NameTable m_keys;
    // The files of each prefix in the order added: the first and last of each prefix by the
    // prefix's place in a name table, the others chained through `next` (by m_files index).
    struct PrefixChains {
        static constexpr std::uint32_t kEnd = UINT32_MAX;
        NameTable places;
        std::vector<std::uint32_t> first, last, next;
        void clear() { *this = {}; }
        void add(std::string_view prefix, std::size_t at);
        const std::uint32_t *firstOf(std::string_view prefix) const;
    };

    std::vector<std::size_t> m_byHandle;  // handle -> m_files index, or npos
    PlaceById m_byId;                     // FIL:SYSID
    PlaceById m_keyOwner;                 // KEY:SYSID -> m_files index
    PrefixChains m_byWholePrefix;
    PrefixChains m_byStoredPrefix;
};

}  // namespace schemix
