// What is wrong or doubtful in a dictionary: a field without a value of its own, a key whose
// components are not all fields, a relation whose keys do not join or whose fields are declared
// differently, a rule letter that names no one rule, autonumbering beyond one whole-number field,
// files that share a prefix or a label, a file without a primary key. Found once, from the
// dictionary alone, so that every output that reports them (the comments of the SQL, lint, the
// documentation, the Lint window) says the same thing in the same words.
//
// Each finding is about one file, field, key or relation and says why as one clause ("the
// component ITM:Nowhere names no field of Item"). A blocking finding keeps its field from being a
// column, its key from being an index, its relation from being a foreign key; the others are
// notes and warnings.
#pragma once

#include "model/address_map.h"
#include "model/dictionary.h"
#include "model/field_type.h"
#include "store/ascii_case.h"
#include "store/name_table.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace schemix::model {

enum class Check {
    // fields
    UnknownType,     // blocks: a type word this program does not know
    UnresolvedLike,  // blocks: LIKE names no field of the dictionary that has a type
    TypeCutShort,    // the store cut the declared type short: its arguments are not known
    // keys
    DynamicIndex,           // blocks: built at run time
    NoComponents,           // blocks
    ComponentNotAField,     // blocks
    ComponentWithoutValue,  // blocks: names a group, or a field that blocks
    ComponentTwice,         // blocks
    AutonumberOverSeveral,  // numbered within the other components
    AutonumberNotWhole,     // the component holds no whole number (or is dimensioned)
    // relations
    RelationFileMissing,  // blocks
    RelationKeyMissing,   // blocks
    ParentKeyDuplicates,  // blocks
    ParentKeyUnusable,    // blocks: the parent key blocks
    ChildKeyUnusable,     // blocks: the child key blocks
    ChildKeyShorter,      // blocks
    KindsDiffer,          // blocks: joined fields hold different kinds of value
    RuleNotOne,           // the rule letter names several rule words, or none
    TypesDiffer,          // joined fields hold the same kind of value, declared with other types
    // files
    NoFields,        // a file without fields
    NoPrimaryKey,    // a file with fields and without a primary key
    PrefixShared,    // another file has the same prefix: PRE:Label names are ambiguous
    FileLabelTwice,  // another file has the same label: relations cannot tell them apart
};

enum class Severity { Error, Warning, Note };

// The short code lint shows for a check ("kinds-differ"), and the word of a severity ("error").
std::string_view checkCode(Check check);
std::string_view severityWord(Severity severity);
// Blocking findings are errors; what a reader of the dictionary should look at is a warning; what
// only a schema loses is a note.
Severity severityOf(Check check, bool blocks);

struct Finding {
    Check check;
    bool blocks = false;
    const File *file = nullptr;  // the file itself, or of the field or key; for a relation its child file, if any
    const Field *field = nullptr;
    const Key *key = nullptr;
    const Relation *relation = nullptr;
    std::string text;
};

// The rule words a stored rule letter may stand for (the store keeps the first letter only):
// "R" gives {"RESTRICT"}, "C" gives {"CASCADE", "CLEAR"}, a blank gives none.
const std::vector<std::string_view> &ruleWordsOf(char letter);

class DictionaryChecks {
public:
    explicit DictionaryChecks(const Dictionary &dictionary);  // `dictionary` must outlive it

    const std::vector<Finding> &findings() const { return m_findings; }
    using Findings = std::span<const Finding *const>;  // valid while the checks are
    Findings about(const File &file) const;            // about the file itself
    Findings about(const Field &field) const;
    Findings about(const Key &key) const;
    Findings about(const Relation &relation) const;
    // The first blocking finding about it; nullptr when it can be carried over.
    const Finding *blocking(const Field &field) const;
    const Finding *blocking(const Key &key) const;
    const Finding *blocking(const Relation &relation) const;

    // The field a LIKE of `file` names: in the same file, or "PRE:Label" in the file of that
    // prefix; nullptr when none.
    const Field *likedField(const File &file, std::string_view name) const;
    // The type that holds a field's values: its own, or for LIKE the type of the field it names
    // with the LIKE's own DIM; nullptr when it has none (a group, a field that blocks).
    const FieldType *valueType(const Field &field) const;
    // The fields of a key's components in order; empty when the key blocks.
    std::span<const Field *const> componentFields(const Key &key) const;
    // The files and keys a relation joins; nullptr for what is not in the dictionary.
    const File *parentFile(const Relation &relation) const;
    const File *childFile(const Relation &relation) const;
    const Key *parentKey(const Relation &relation) const;
    const Key *childKey(const Relation &relation) const;

private:
    // Index in the dictionary's files of the first file of each lowered label and prefix.
    struct FirstFiles {
        NameTable byLabel, byPrefix;
    };
    void checkFile(std::size_t index, const FirstFiles &first);
    void checkField(const File &file, const Field &field);
    void checkKey(const File &file, const Key &key);
    void checkRelation(const Relation &relation);
    // What a relation joins, resolved once by name: most outputs ask it several times per relation.
    struct Ends {
        const File *parentFile = nullptr;
        const File *childFile = nullptr;
        const Key *parentKey = nullptr;
        const Key *childKey = nullptr;
    };
    Ends resolve(const Relation &relation) const;
    Ends endsOf(const Relation &relation) const;
    void add(Finding finding);
    Findings findingsOf(const void *subject) const;
    const Finding *firstBlocking(const void *subject) const;

    const Dictionary &m_dictionary;
    std::vector<Finding> m_findings;
    // The findings of each file, field, key or relation side by side in m_bySubjectOrder (where
    // each subject's run begins, and how long it is), filled once every finding is made; the
    // first blocking one of each (an index into m_findings), as the checks of relations ask it.
    struct Run {
        static constexpr std::uint32_t kUnplaced = UINT32_MAX;
        std::uint32_t begin = kUnplaced;
        std::uint32_t count = 0;
    };
    std::vector<const Finding *> m_bySubjectOrder;
    AddressMap<Run> m_bySubject;
    AddressMap<std::size_t> m_firstBlocking;
    // The value type of each field that has one, and the fields of each key's components (runs
    // of m_componentList), by the field's or key's address.
    std::vector<FieldType> m_valueTypes;
    AddressMap<std::uint32_t> m_valueTypeOf;
    std::vector<const Field *> m_componentList;
    AddressMap<Run> m_components;
    std::vector<Ends> m_ends;  // of each of the dictionary's relations, in their order
};

}  // namespace schemix::model
