/*
 * Checks a dictionary once, in the constructor, and then answers questions from what it stored.
 * The passes build on each other: files, then fields, whose value types the keys need, then keys,
 * whose component lists and blocking findings the relations need. All findings land in one vector,
 * which is finally grouped by the record each is about. Answers are looked up by the address of a
 * record, so the dictionary must stay in place and unchanged as long as they are wanted, and a
 * copy of a field or key has no findings of its own.
 */
#include "model/dictionary_checks.h"

#include "store/ascii_case.h"

#include <algorithm>
#include <array>
#include <functional>
#include <set>

namespace schemix::model {

namespace {

constexpr std::string_view kRuleWords[] = {"RESTRICT", "CASCADE", "CLEAR", "NONE"};

std::string shown(std::string_view text) { return std::string(trimmedLabel(text)); }

// Up to so many components a key's are compared with each other one by one, rather than through
// a set of them.
constexpr std::size_t kFewComponents = 16;

// The order of the tests matters, because a finding about a field or key also carries its file,
// and one about a relation carries the child file. Asking for the file first would credit all of
// them to the file.
const void *subjectOf(const Finding &finding)
{
    return finding.relation ? static_cast<const void *>(finding.relation)
           : finding.key    ? static_cast<const void *>(finding.key)
           : finding.field  ? static_cast<const void *>(finding.field)
                            : static_cast<const void *>(finding.file);
}

}  // namespace

// The words that begin with the letter, in either case: 'r' gives RESTRICT alone, 'C' gives
// CASCADE and CLEAR, 'X' gives an empty list. The reference goes into a static table and stays
// valid.
const std::vector<std::string_view> &ruleWordsOf(char letter)
{
    // Every relation asks for two letters, in the checks and again in the SQL: the answers of all
    // 256 letters are made once.
    static const std::array<std::vector<std::string_view>, 256> wordsOf = [] {
        std::array<std::vector<std::string_view>, 256> table;
        for (std::size_t c = 0; c < table.size(); ++c) {
            const char upper = upperAscii(static_cast<char>(c));
            for (const std::string_view word : kRuleWords)
                if (word.front() == upper)
                    table[c].push_back(word);
        }
        return table;
    }();
    // A plain char may be signed, and a letter above 127 would then give a negative index.
    return wordsOf[static_cast<unsigned char>(letter)];
}

std::string_view checkCode(Check check)
{
    // Without a default label, a compiler can warn when a check is added that has no code here.
    // The return behind the switch catches values outside the enumeration.
    switch (check) {
    case Check::UnknownType: return "type-unknown";
    case Check::UnresolvedLike: return "like-unresolved";
    case Check::TypeCutShort: return "type-cut-short";
    case Check::DynamicIndex: return "key-dynamic";
    case Check::NoComponents: return "key-empty";
    case Check::ComponentNotAField: return "component-no-field";
    case Check::ComponentWithoutValue: return "component-no-value";
    case Check::ComponentTwice: return "component-twice";
    case Check::AutonumberOverSeveral: return "autonumber-several";
    case Check::AutonumberNotWhole: return "autonumber-not-whole";
    case Check::RelationFileMissing: return "relation-file-missing";
    case Check::RelationKeyMissing: return "relation-key-missing";
    case Check::ParentKeyDuplicates: return "parent-key-duplicates";
    case Check::ParentKeyUnusable: return "parent-key-unusable";
    case Check::ChildKeyUnusable: return "child-key-unusable";
    case Check::ChildKeyShorter: return "child-key-shorter";
    case Check::KindsDiffer: return "kinds-differ";
    case Check::RuleNotOne: return "rule-not-one";
    case Check::TypesDiffer: return "types-differ";
    case Check::NoFields: return "file-no-fields";
    case Check::NoPrimaryKey: return "file-no-primary-key";
    case Check::PrefixShared: return "prefix-shared";
    case Check::FileLabelTwice: return "file-label-twice";
    }
    return "unknown";
}

std::string_view severityWord(Severity severity)
{
    switch (severity) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Note: return "note";
    }
    return "note";
}

Severity severityOf(Check check, bool blocks)
{
    // Blocking outranks the kind of check. The switch below ranks findings that block nothing, and
    // a check not named there counts as a note.
    if (blocks)
        return Severity::Error;
    switch (check) {
    case Check::FileLabelTwice: return Severity::Error;
    case Check::TypesDiffer:
    case Check::NoFields:
    case Check::NoPrimaryKey:
    case Check::PrefixShared: return Severity::Warning;
    default: return Severity::Note;
    }
}

DictionaryChecks::DictionaryChecks(const Dictionary &dictionary) : m_dictionary(dictionary)
{
    // The first file of each label and of each prefix, so that each file finds an earlier one
    // sharing its label or prefix without scanning them all.
    FirstFiles first;
    first.byLabel.reserve(dictionary.files.size());
    first.byPrefix.reserve(dictionary.files.size());
    for (std::size_t i = 0; i < dictionary.files.size(); ++i) {
        const File &file = dictionary.files[i];
        first.byLabel.tryAdd(0, trimmedLabel(file.label), static_cast<std::uint32_t>(i));
        if (const std::string_view prefix = trimmedLabel(file.prefix); !prefix.empty())
            first.byPrefix.tryAdd(0, prefix, static_cast<std::uint32_t>(i));
    }
    std::size_t fields = 0, keys = 0;
    for (const File &file : dictionary.files) {
        fields += file.fields.size();
        keys += file.keys.size();
    }
    // Sized for every field and key: a value type handed out stays where it is.
    m_valueTypes.reserve(fields);
    m_valueTypeOf.reserve(fields);
    m_components.reserve(keys);
    for (std::size_t i = 0; i < dictionary.files.size(); ++i)
        checkFile(i, first);
    // Fields of all files come before the first key, since checkKey() asks valueType() about each
    // component. Keys come before relations, since checkRelation() asks for the blocking findings
    // and component fields of both keys.
    for (const File &file : dictionary.files)
        for (const Field &field : file.fields)
            checkField(file, field);
    for (const File &file : dictionary.files)
        for (const Key &key : file.keys)
            checkKey(file, key);
    // One entry for each relation, in the dictionary's order: endsOf() uses a relation's position
    // there as the index here.
    m_ends.reserve(dictionary.relations.size());
    for (const Relation &relation : dictionary.relations)
        m_ends.push_back(resolve(relation));
    for (const Relation &relation : dictionary.relations)
        checkRelation(relation);
    // Each subject's findings in their order, all in one vector: a vector each would cost an
    // allocation for nearly every finding.
    m_bySubject.reserve(m_findings.size());
    // These pointers lead into the map's own slots, which a rebuild would move. The reserve above
    // leaves room for as many subjects as there are findings, so no rebuild happens while they are
    // in use.
    std::vector<Run *> runOf;  // of each finding
    runOf.reserve(m_findings.size());
    for (const Finding &finding : m_findings) {
        runOf.push_back(&m_bySubject[subjectOf(finding)]);
        ++runOf.back()->count;
    }
    // The runs in the order of each subject's first finding; then each run filled in order.
    std::uint32_t next = 0;
    // For findings about A, B, A the counts are 2 and 1, so A begins at 0 and B at 2; the second A
    // is already placed and is skipped. The count goes back to 0 because the next loop uses it as
    // the fill position and thereby restores it.
    for (Run *run : runOf)
        if (run->begin == Run::kUnplaced) {
            run->begin = next;
            next += run->count;
            run->count = 0;
        }
    m_bySubjectOrder.resize(m_findings.size());
    // In the example A, B, A, the three findings go to places 0, 2 and 1. The entries point into
    // m_findings, so no finding may be added after this.
    for (std::size_t i = 0; i < m_findings.size(); ++i)
        m_bySubjectOrder[runOf[i]->begin + runOf[i]->count++] = &m_findings[i];
}

void DictionaryChecks::add(Finding finding)
{
    // The position is noted before the push, when the size is the index the finding will get. An
    // index outlives the growth of the vector, where a pointer would not. A later blocking finding
    // of the same subject leaves the first one in place. As this map is filled at once, blocking()
    // already works during the passes, while about() has to wait for the grouping at the end.
    if (finding.blocks)
        m_firstBlocking.tryEmplace(subjectOf(finding), m_findings.size());
    m_findings.push_back(std::move(finding));
}

// "PRE:Label" names a field of the file of that prefix (of whatever length), "Label" one of the
// same file.
const Field *DictionaryChecks::likedField(const File &file, std::string_view name) const
{
    const std::string_view prefix = DictionaryNames::prefixPart(name);
    // A name with the file's own prefix, or with none, is looked for in this file alone, even when
    // other files share the prefix.
    if (prefix.empty() || sameLabel(prefix, file.prefix))
        return file.fieldNamed(name);
    // Several files can share a prefix: the first in the dictionary's order that has such a field
    // decides.
    for (const File *other : m_dictionary.filesWithPrefix(prefix))
        if (const Field *field = other->fieldNamed(name))
            return field;
    return nullptr;
}

void DictionaryChecks::checkFile(std::size_t index, const FirstFiles &first)
{
    const File &file = m_dictionary.files[index];
    auto finding = [&](Check check, std::string text) {
        add({check, false, &file, nullptr, nullptr, nullptr, std::move(text)});
    };
    // Only the first file of a label or prefix is named in the finding of each later one; of an
    // earlier file that shares both, the label is told.
    const std::size_t sameLabelAt = first.byLabel.find(0, trimmedLabel(file.label)).value_or(index);
    const std::string_view prefix = trimmedLabel(file.prefix);
    const std::size_t samePrefixAt = prefix.empty() ? index : first.byPrefix.find(0, prefix).value_or(index);
    // At most one of the two findings is made, for the earlier of the two files found. With the
    // label at file 1 and the prefix at file 3, the label is told; with the label at 2 and the
    // prefix at 1, the prefix is. A file that is itself the first has its own index in both and
    // gets neither.
    if (sameLabelAt < index && sameLabelAt <= samePrefixAt)
        finding(Check::FileLabelTwice, "the label is also the label of an earlier file");
    else if (samePrefixAt < index)
        finding(Check::PrefixShared, "the prefix " + shown(file.prefix) + " is also the prefix of "
                                         + shown(m_dictionary.files[samePrefixAt].label));
    // A file without fields gets this one finding and is not also asked for a primary key.
    if (file.fields.empty()) {
        finding(Check::NoFields, "no fields");
    } else if (std::none_of(file.keys.begin(), file.keys.end(), [](const Key &key) { return key.primary; })) {
        finding(Check::NoPrimaryKey, "no primary key");
    }
}

// Settles the type of a field for the later passes. A type that holds a value is stored for
// valueType(); a field without one has no entry, which checkKey() takes as a component that cannot
// be indexed.
void DictionaryChecks::checkField(const File &file, const Field &field)
{
    FieldType type = parseFieldType(field.type);
    auto finding = [&](Check check, bool blocks, std::string text) {
        add({check, blocks, &file, &field, nullptr, nullptr, std::move(text)});
    };
    if (type.keyword == TypeKeyword::Like) {
        const std::string target = type.arguments.empty() ? std::string() : type.arguments[0];
        // One step is followed and no more: the liked field's type is parsed as written, so two
        // fields that name each other cannot cause a loop.
        const Field *liked = likedField(file, target);
        const FieldType likedType = liked ? parseFieldType(liked->type) : FieldType{};
        if (valueKindOf(likedType.keyword) == ValueKind::None) {
            finding(Check::UnresolvedLike, true, "the type it names is not in the dictionary");
            return;  // no value type
        }
        // Both are saved before `type` is overwritten. Dimensions written on this field replace
        // those of the liked one: 5 here and 3 there give 5, none here and 3 there give 3. A cut
        // in either declaration marks the result as cut.
        const auto dimensions = type.dimensions;
        const bool cut = type.cut;
        type = likedType;
        type.cut = type.cut || cut;
        if (!dimensions.empty())
            type.dimensions = dimensions;
    } else if (type.keyword == TypeKeyword::Unknown) {
        // There is no return here, so a type that is both unknown and cut short gets both
        // findings.
        finding(Check::UnknownType, true, "a type this program does not know");
    }
    if (type.cut)
        finding(Check::TypeCutShort, false, "the declared type is cut short in the store");
    // The map receives the position the type is about to take, so the push has to follow directly.
    // A field already entered adds nothing, which keeps m_valueTypes within the room reserved for
    // it and the pointers from valueType() valid.
    if (valueKindOf(type.keyword) != ValueKind::None
        && m_valueTypeOf.tryEmplace(&field, m_valueTypes.size()).second)
        m_valueTypes.push_back(std::move(type));
}

// Stops at the first blocking fault, so a key has at most one blocking finding. A key that passes
// gets an entry in m_components; for any other, componentFields() gives an empty span.
void DictionaryChecks::checkKey(const File &file, const Key &key)
{
    auto finding = [&](Check check, bool blocks, std::string text) {
        add({check, blocks, &file, nullptr, &key, nullptr, std::move(text)});
    };
    if (key.kind == "DYNAMIC INDEX") {
        finding(Check::DynamicIndex, true, "built at run time");
        return;
    }
    if (key.components.empty()) {
        finding(Check::NoComponents, true, "no components");
        return;
    }
    // The fields go straight into the list of every key's components, and come out again when
    // the key blocks.
    const std::size_t begin = m_componentList.size();
    // Takes back the fields this key has already put in the list. If the list held 7 fields and
    // the third component fails, it has grown to 9 and is cut back to 7, ready for the next key.
    const auto blocks = [&](Check check, std::string text) {
        m_componentList.resize(begin);
        finding(check, true, std::move(text));
    };
    std::set<const Field *> seen;  // only for keys of many components
    for (const std::string &component : key.components) {
        const Field *field = file.fieldNamed(component);
        const std::string_view label = trimmedLabel(component);
        if (!field) {
            blocks(Check::ComponentNotAField,
                   "the component " + std::string(label) + " names no field of " + shown(file.label));
            return;
        }
        if (!valueType(*field)) {
            // The type is parsed again for the wording alone; whether the field holds a value was
            // settled by checkField().
            const bool group = parseFieldType(field->type).keyword == TypeKeyword::Group;
            blocks(Check::ComponentWithoutValue,
                   "the component " + std::string(label)
                       + (group ? " is a group" : " has no type that holds a value"));
            return;
        }
        const auto chosen = m_componentList.begin() + static_cast<std::ptrdiff_t>(begin);
        // The fields found are compared, not the texts, so "City" and "-CUS:City" count as the
        // same component when both name one field. The direction makes no difference.
        const bool twice = key.components.size() <= kFewComponents
                               ? std::find(chosen, m_componentList.end(), field) != m_componentList.end()
                               : !seen.insert(field).second;
        if (twice) {
            blocks(Check::ComponentTwice, "the component " + std::string(label) + " stands twice");
            return;
        }
        m_componentList.push_back(field);
    }
    // Valid for the rest of this call, during which the list does not grow. The next key may make
    // it move.
    const std::span<const Field *const> fields = std::span<const Field *const>(m_componentList).subspan(begin);
    if (key.autonumber) {
        // Not null: the loop above has returned for any component without a value type. The list
        // is not empty either, as a key without components left earlier.
        const FieldType *type = valueType(*fields.back());
        // The last component is taken as the numbered one and those before it as its scope: two
        // components give "within its first component", three give "within its first 2
        // components". Neither autonumber finding blocks the key.
        if (fields.size() > 1)
            finding(Check::AutonumberOverSeveral, false,
                    "autonumbered within "
                        + (fields.size() == 2 ? std::string("its first component")
                                              : "its first " + std::to_string(fields.size() - 1) + " components")
                        + ", not carried over");
        else if (!holdsWholeNumbers(type->keyword) || !type->dimensions.empty())
            finding(Check::AutonumberNotWhole, false,
                    "autonumbered, but " + shown(fields.back()->label)
                        + " holds no single whole number,"
                          " not carried over");
    }
    // Kept as begin and count rather than as a span, since the list may still move as later keys
    // append to it.
    m_components.tryEmplace(&key,
                            Run{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(fields.size())});
}

// Two independent questions: whether the relation can be carried over at all, where the first
// obstacle ends the search, and whether its two rule letters have one clear meaning. The findings
// name the child file, which may be nullptr, but belong to the relation.
void DictionaryChecks::checkRelation(const Relation &relation)
{
    const File *parent = parentFile(relation);
    const File *child = childFile(relation);
    auto finding = [&](Check check, bool blocks, std::string text) {
        add({check, blocks, child, nullptr, nullptr, &relation, std::move(text)});
    };
    auto rule = [&](char letter, std::string_view event) {
        if (letter == ' ' || letter == '\0')
            return;
        const std::vector<std::string_view> &words = ruleWordsOf(letter);
        // One matching word leaves nothing to report, as with 'R'. A 'C' on update gives "update
        // rule C may be CASCADE or CLEAR, not carried over".
        if (words.size() == 1)
            return;
        std::string text = std::string(event) + " rule " + std::string(1, letter);
        if (words.empty()) {
            text += " is no rule this program knows";
        } else {
            text += " may be";
            for (std::size_t i = 0; i < words.size(); ++i)
                text += std::string(i == 0 ? " " : " or ") + std::string(words[i]);
            text += ", not carried over";
        }
        finding(Check::RuleNotOne, false, text);
    };
    // Each test relies on those before it: keys are looked at once both files are known, component
    // lists once neither key blocks. Moving a test up could dereference nullptr.
    auto blocked = [&]() -> bool {
        if (!parent || !child) {
            // When both files are missing, the parent is the one named; the test of the keys below
            // does the same.
            finding(Check::RelationFileMissing, true,
                    "the file " + shown(parent ? relation.childFile : relation.parentFile)
                        + " is not in the dictionary");
            return true;
        }
        const Key *parentKeyOf = parentKey(relation);
        const Key *childKeyOf = childKey(relation);
        if (!parentKeyOf || !childKeyOf) {
            finding(Check::RelationKeyMissing, true,
                    "the key " + shown(parentKeyOf ? relation.childKey : relation.parentKey)
                        + " is not a key of " + shown(parentKeyOf ? child->label : parent->label));
            return true;
        }
        if (!parentKeyOf->unique) {
            finding(Check::ParentKeyDuplicates, true, "the parent key allows duplicates");
            return true;
        }
        // The message is put together from `why` before add() runs. Adding can move the findings,
        // after which `why` must not be used.
        if (const Finding *why = blocking(*parentKeyOf)) {
            finding(Check::ParentKeyUnusable, true, "the parent key is no index, " + why->text);
            return true;
        }
        if (const Finding *why = blocking(*childKeyOf)) {
            finding(Check::ChildKeyUnusable, true, "in the child key " + why->text);
            return true;
        }
        // Neither key blocks, so both have passed checkKey(): the lists are not empty, and
        // valueType() gives a type for each field in them.
        const auto &parentFields = componentFields(*parentKeyOf);
        const auto &childFields = componentFields(*childKeyOf);
        // A longer child key is accepted, and its extra components are not compared: with 1 parent
        // and 2 child components, the first pair alone is looked at.
        if (childFields.size() < parentFields.size()) {
            finding(Check::ChildKeyShorter, true, "the child key has fewer components than the parent key");
            return true;
        }
        // ANY holds text as well as anything else.
        auto comparable = [](ValueKind kind) { return kind == ValueKind::Any ? ValueKind::Text : kind; };
        for (std::size_t i = 0; i < parentFields.size(); ++i)
            if (comparable(valueKindOf(valueType(*childFields[i])->keyword))
                != comparable(valueKindOf(valueType(*parentFields[i])->keyword))) {
                finding(Check::KindsDiffer, true,
                        "the fields " + shown(childFields[i]->label) + " and " + shown(parentFields[i]->label)
                            + " hold different kinds of value");
                return true;
            }
        // Reached when the kinds agree in all pairs. Here the declarations are compared as text,
        // ignoring case: "string(20)" equals "STRING(20)", while a LIKE differs from the type it
        // stands for. Each differing pair gets its own finding, and none of them blocks.
        for (std::size_t i = 0; i < parentFields.size(); ++i) {
            const std::string_view childType = trimmedLabel(childFields[i]->type);
            const std::string_view parentType = trimmedLabel(parentFields[i]->type);
            if (!sameLabel(childType, parentType))
                finding(Check::TypesDiffer, false,
                        "the fields " + shown(childFields[i]->label) + " (" + std::string(childType)
                            + ") and " + shown(parentFields[i]->label) + " (" + std::string(parentType)
                            + ") are declared with different types");
        }
        return false;
    };
    // The rule letters are examined whether or not the relation is blocked, and their findings
    // follow those about files, keys and fields.
    blocked();
    rule(relation.updateRule, "update");
    rule(relation.deleteRule, "delete");
}

// The findings about one record in the order they were made, as a span into m_bySubjectOrder;
// empty when there are none. The span is valid as long as this object is.
DictionaryChecks::Findings DictionaryChecks::findingsOf(const void *subject) const
{
    const Run *run = m_bySubject.find(subject);
    if (!run)
        return {};
    return Findings(m_bySubjectOrder).subspan(run->begin, run->count);
}

const Finding *DictionaryChecks::firstBlocking(const void *subject) const
{
    const std::size_t *at = m_firstBlocking.find(subject);
    return at ? &m_findings[*at] : nullptr;
}

DictionaryChecks::Findings DictionaryChecks::about(const File &file) const { return findingsOf(&file); }
DictionaryChecks::Findings DictionaryChecks::about(const Field &field) const { return findingsOf(&field); }
DictionaryChecks::Findings DictionaryChecks::about(const Key &key) const { return findingsOf(&key); }
DictionaryChecks::Findings DictionaryChecks::about(const Relation &relation) const
{
    return findingsOf(&relation);
}
const Finding *DictionaryChecks::blocking(const Field &field) const { return firstBlocking(&field); }
const Finding *DictionaryChecks::blocking(const Key &key) const { return firstBlocking(&key); }
const Finding *DictionaryChecks::blocking(const Relation &relation) const { return firstBlocking(&relation); }

// The type after LIKE has been resolved, or nullptr for a field that holds no value. Callers must
// test for nullptr unless the field comes from componentFields().
const FieldType *DictionaryChecks::valueType(const Field &field) const
{
    const std::uint32_t *at = m_valueTypeOf.find(&field);
    return at ? &m_valueTypes[*at] : nullptr;
}

// The fields in the order of the key's components, without their directions, which isDescending()
// reads from the component text. Empty for a key that blocks.
std::span<const Field *const> DictionaryChecks::componentFields(const Key &key) const
{
    const Run *run = m_components.find(&key);
    if (!run)
        return {};
    return std::span<const Field *const>(m_componentList).subspan(run->begin, run->count);
}

DictionaryChecks::Ends DictionaryChecks::resolve(const Relation &relation) const
{
    Ends ends;
    ends.parentFile = m_dictionary.fileNamed(relation.parentFile);
    ends.childFile = m_dictionary.fileNamed(relation.childFile);
    // A key is looked for only in the file already found, so a missing file leaves its key nullptr
    // too.
    ends.parentKey = ends.parentFile ? ends.parentFile->keyNamed(relation.parentKey) : nullptr;
    ends.childKey = ends.childFile ? ends.childFile->keyNamed(relation.childKey) : nullptr;
    return ends;
}

// A relation of the dictionary by its place; one put together elsewhere is resolved on the spot.
DictionaryChecks::Ends DictionaryChecks::endsOf(const Relation &relation) const
{
    const std::vector<Relation> &relations = m_dictionary.relations;
    // The relation may lie outside the vector, and comparing unrelated pointers with the plain
    // operator gives no dependable order; std::less does. The subtraction below is defined only
    // once the address is known to lie inside.
    const std::less<const Relation *> before;
    if (!before(&relation, relations.data()) && before(&relation, relations.data() + relations.size())) {
        const auto index = static_cast<std::size_t>(&relation - relations.data());
        // Holds for any relation once the constructor has filled m_ends; a position beyond it is
        // resolved afresh below.
        if (index < m_ends.size())
            return m_ends[index];
    }
    return resolve(relation);
}

const File *DictionaryChecks::parentFile(const Relation &relation) const
{
    return endsOf(relation).parentFile;
}
const File *DictionaryChecks::childFile(const Relation &relation) const { return endsOf(relation).childFile; }
const Key *DictionaryChecks::parentKey(const Relation &relation) const { return endsOf(relation).parentKey; }
const Key *DictionaryChecks::childKey(const Relation &relation) const { return endsOf(relation).childKey; }

}  // namespace schemix::model
