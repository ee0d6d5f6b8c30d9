// One dictionary as the writers see it: its files, each with its fields and its keys (keys with
// their components in order), and the relations between files. Built from the store's five
// tables by readDictionary() (store_reader.h); plain values, no link back to the store.
//
// Texts are as the store keeps them, without trailing blanks, decoded to UTF-8 (UTF-8 when the
// bytes are valid UTF-8, else Windows-1252). Files, fields and keys keep the order of their
// serial numbers, which is the order of the TXD file. Relations name their files and keys by
// text, as the TXD file does; fileNamed(), File::keyNamed() and File::fieldNamed() find what a
// text names through the dictionary's names (store/dictionary_names.h), whatever the length of
// the prefix it is written with.
#pragma once

#include "store/dictionary_names.h"
#include "store/file_prefixes.h"
#include "store/import_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace schemix::model {

struct Field {
    int id = 0;         // FIE:SYSID
    std::string label;  // as written: "CustNumber", or with the prefix: "CUS:CustNumber"
    std::string type;   // the declared type as text: "STRING(30)", "DECIMAL(11,2)"
    std::string picture;
    std::string message;
    std::string help;
};

struct Key {
    int id = 0;  // KEY:SYSID
    std::string label;
    std::string kind;                     // "KEY", "INDEX" or "DYNAMIC INDEX"
    std::vector<std::string> components;  // KFI:FIELDNAME in KFI:ORDER: "CUS:City", "-ORD:Date"
    bool autonumber = false;
    bool unique = false;
    bool caseSensitive = false;
    bool excludeNulls = false;
    bool primary = false;
};

struct File {
    int id = 0;  // FIL:SYSID
    std::string label;
    std::string prefix;  // whole, as the file line writes it ("CUR1"), once names are resolved
    std::string driver;
    std::string fullPath;  // quotes and all, as written
    bool create = false;
    bool reclaim = false;
    bool threaded = false;
    bool bindable = false;
    bool oem = false;
    std::vector<Field> fields;
    std::vector<Key> keys;
    std::string storedPrefix;  // FIL:PRE: the prefix's first three characters

    // The key a relation names: "KeyCompany", "CUS:KeyCompany", "CUR1:KeyCompany" (by the part
    // after the colon); nullptr when there is none or the names are not resolved.
    const Key *keyNamed(std::string_view name) const;
    // The field a key component names: "City", "CUS:City", "-CUR1:Date", "+Date"; nullptr when
    // none of this file's fields has that label.
    const Field *fieldNamed(std::string_view component) const;

    // Set by Dictionary::resolveNames(): the names of the dictionary, and this file's place in it.
    std::shared_ptr<const DictionaryNames> names;
    std::uint32_t handle = 0;
};

struct Relation {
    int id = 0;              // REL:SYSID
    std::string parentFile;  // as stored; leading blanks may stand in front of the name
    std::string childFile;
    std::string parentKey;
    std::string childKey;
    char updateRule = ' ';  // the first letter of the rule word, ' ' when none
    char deleteRule = ' ';
};

struct Dictionary {
    std::vector<File> files;
    std::vector<Relation> relations;
    // Records the store holds that belong to no file or no key: fields and keys whose file is
    // not in Files, components whose key is not in Keys. Kept as a count so writers can say so.
    int strayRecords = 0;
    // The TXD file the import read and when, when the store says (an older store does not).
    ImportSource source;

    // Resolves the names of every file, field and key and settles each file's whole prefix
    // (File::prefix): `kept` are the prefixes the import kept. readDictionary() calls it; a
    // dictionary put together by hand calls it once complete, and again after changing it.
    void resolveNames(const std::vector<KeptPrefix> &kept = {});
    std::shared_ptr<const DictionaryNames> names;

    // The file of that label (blanks around it and case ignored); nullptr when none.
    const File *fileNamed(std::string_view label) const;
    // The files a "PRE:" names (DictionaryNames::filesWithPrefix), in the dictionary's order.
    std::vector<const File *> filesWithPrefix(std::string_view prefix) const;
};

// Labels of the dictionary compare as its keys do: ASCII letters without regard to case,
// blanks around them ignored.
bool sameLabel(std::string_view a, std::string_view b);
std::string_view trimmedLabel(std::string_view text);  // trimmed() of fixed_text.h
// "CUS:City" with the file's prefix "CUS" gives "City"; a label without that prefix is returned
// as it stands (prefixes compare without regard to case).
std::string_view withoutPrefix(std::string_view label, std::string_view prefix);
// A key component's field label without its direction: "-ORD:Date" gives "ORD:Date".
std::string_view componentLabel(std::string_view component);
// True for a key component written "-Label": a descending component.
bool isDescending(std::string_view component);

}  // namespace schemix::model
