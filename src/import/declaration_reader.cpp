#include "import/declaration_reader.h"

#include "import/decl_lexer.h"
#include "store/declaration_words.h"
#include "store/table_def.h"
#include "store/text.h"

namespace schemix::import {

namespace {

using decl::isWord;

constexpr std::size_t kValueBuffer = 300;  // wider than any field a value is stored in
constexpr int kMaxComponents = 255;        // KFI:ORDER is one byte

bool isEnd(const decl::Line &line)
{
    if (line.keyword.empty())  // "END" written in column 1 lexes as a label alone
        return isWord(line.label, "END") || line.label == ".";
    return isWord(line.keyword, "END") || line.keyword == ".";
}

// The words that begin the lines of a relation, other than its parent and child lines.
bool isRelationKeyword(std::string_view word)
{
    return isWord(word, "RELATION") || isWord(word, "END") || word == "."
           || isWord(word, "FILE_TO_RELATED_KEY") || isWord(word, "RELATED_FILE_TO_KEY")
           || isWord(word, "FIELD") || isWord(word, "FILE") || isWord(word, "RELATED_FILE");
}

// Whether the attribute list holds the attribute `word`, in any case.
bool holdsAttribute(std::string_view list, std::string_view word)
{
    decl::AttributeCursor attributes(list);
    for (decl::Attribute attribute; attributes.next(attribute);)
        if (isWord(attribute.name, word))
            return true;
    return false;
}

// Stores the first letter of a rule such as UPDATE(CASCADE) or DELETE('Restrict'); blank when
// the rule is empty.
void storeRuleLetter(FixedText<1> &field, std::string_view arguments)
{
    char buffer[kValueBuffer];
    field = decl::unquoted(arguments, buffer, sizeof buffer).substr(0, 1);
}

}  // namespace

DeclarationReader::DeclarationReader(RecordSink &sink) : m_sink(sink)
{
    clearRecord(m_field);
    clearRecord(m_key);
    clearRecord(m_relation);
    m_joined.reserve(4096);
}

void DeclarationReader::handleLine(std::string_view record)
{
    if (m_counters.overflow())
        return;
    std::string_view text = clipped(record);
    if (m_joining) {
        const std::string_view more = trimmedWhiteSpace(text);
        if (m_joined.size() < kMaxStatement && !more.empty()) {
            m_joined += ' ';
            m_joined.append(more.substr(0, kMaxStatement - m_joined.size()));
        }
        text = m_joined;
    }
    const decl::Line line = decl::lexLine(text);
    if (line.kind == decl::LineKind::Declaration && line.continuation != std::string_view::npos
        && text.size() < kMaxStatement) {
        if (m_joining) {
            m_joined.resize(line.continuation);
        } else {
            m_joined.assign(text.substr(0, line.continuation));
            m_joining = true;
        }
        return;
    }
    m_joining = false;

    switch (line.kind) {
    case decl::LineKind::Empty:
    case decl::LineKind::Comment: return;  // a "!!>" list may still follow for the declaration before
    case decl::LineKind::AttributeList: applyAttributeList(line); return;
    case decl::LineKind::Section:
        flushPending();
        enterSection(line.section);
        return;
    case decl::LineKind::Declaration:
        flushPending();
        if (m_counters.overflow())
            return;
        if (m_section == Section::Files)
            handleFilesDeclaration(line);
        else if (m_section == Section::Relations)
            handleRelationsDeclaration(line, text);
        return;  // the aliases name no file of their own
    }
}

void DeclarationReader::finish()
{
    m_pending = Pending::None;
    m_relationDepth = 0;
    m_joining = false;
}

// The sections that hold declarations; every other bracketed name is a subsection (a long
// description, quick codes, options, controls, triggers) whose "!" lines are passed over.
void DeclarationReader::enterSection(std::string_view name)
{
    Section section;
    if (isWord(name, "DICTIONARY") || isWord(name, "FILES"))
        section = Section::Files;
    else if (isWord(name, "RELATIONS"))
        section = Section::Relations;
    else if (isWord(name, "ALIASES"))
        section = Section::Aliases;
    else
        return;
    closeFile();
    if (m_relationDepth > 0)
        completeRelation();
    m_section = section;
}

void DeclarationReader::handleFilesDeclaration(const decl::Line &line)
{
    const std::string_view keyword = line.keyword;
    if (isEnd(line)) {
        if (m_recordDepth > 0)
            --m_recordDepth;
        else
            closeFile();
        return;
    }
    // A file declaration carries no parentheses; "Name FILE(key)" belongs to a relation.
    if (isWord(keyword, "FILE") && !line.hasParameters) {
        closeFile();
        openFile(line);
        return;
    }
    if (!m_inFile)
        return;
    if (isWord(keyword, "KEY") || isWord(keyword, "INDEX")) {
        // Keys belong to the file, before its record; one inside the record is neither a key of
        // the file nor a field, and is passed over.
        if (m_recordDepth == 0)
            declareKey(line);
    } else if (isWord(keyword, "MEMO") || isWord(keyword, "BLOB")) {
        declareField(line);
    } else if (isWord(keyword, "RECORD")) {
        ++m_recordDepth;
    } else if (m_recordDepth > 0 && !keyword.empty()) {
        declareField(line);
        if (isWord(keyword, "GROUP"))
            ++m_recordDepth;
    }
}

void DeclarationReader::openFile(const decl::Line &line)
{
    FilesRecord file;
    clearRecord(file);
    if (!m_counters.take(DictTable::Files, file.SYSID))
        return;
    file.NAME = line.label;
    char buffer[kValueBuffer];
    std::string wholePrefix;
    decl::AttributeCursor attributes(line.attributes);
    for (decl::Attribute attribute; attributes.next(attribute);) {
        const std::string_view name = attribute.name;
        if (isWord(name, "DRIVER"))
            file.DRIVER = decl::unquoted(attribute.arguments, buffer, sizeof buffer);
        else if (isWord(name, "NAME"))
            file.FULLPATH = attribute.arguments;  // quotes and all, as written
        else if (isWord(name, "PRE"))
            file.PRE = wholePrefix = decl::unquoted(attribute.arguments, buffer, sizeof buffer);
    }
    storeFlagLetters(file, kFileFlagWords,
                     [&line](std::string_view word) { return holdsAttribute(line.attributes, word); });
    m_sink.addFileWithPrefix(file, wholePrefix);
    m_currentFile = file.SYSID;
    m_inFile = true;
    m_recordDepth = 0;
}

void DeclarationReader::closeFile()
{
    m_inFile = false;
    m_recordDepth = 0;
}

void DeclarationReader::declareField(const decl::Line &line)
{
    clearRecord(m_field);
    m_field.FILEID = m_currentFile;
    if (!m_counters.take(DictTable::Fields, m_field.SYSID))
        return;
    m_field.FIELDNAME = line.label;
    m_field.TYPE = line.type;
    m_pending = Pending::Field;
}

void DeclarationReader::declareKey(const decl::Line &line)
{
    clearRecord(m_key);
    m_key.FILEID = m_currentFile;
    const bool index = isWord(line.keyword, "INDEX");
    const bool dynamic = index && !line.hasParameters;
    m_key.TYPE = dynamic ? "DYNAMIC INDEX" : index ? "INDEX" : "KEY";
    if (!m_counters.take(DictTable::Keys, m_key.SYSID))
        return;
    m_key.KEYNAME = line.label;
    if (dynamic) {
        m_sink.addKey(m_key);  // no flags, and nothing of its "!!>" list is kept
        return;
    }
    if (!addComponents(line.parameters))
        return;
    storeFlagLetters(m_key, kKeyFlagWords,
                     [&line](std::string_view word) { return holdsAttribute(line.attributes, word); });
    m_pending = Pending::Key;
}

// One KeyFields record per component, as written ("CUS:City", "-ORD:Date"); empty items between
// commas are no components. False when the key-field counter overflowed.
bool DeclarationReader::addComponents(std::string_view list)
{
    int order = 0;
    decl::ListCursor components(list);
    for (std::string_view component; components.next(component);) {
        if (component.empty())
            continue;
        if (order == kMaxComponents)
            break;
        KeyFieldsRecord keyField;
        clearRecord(keyField);
        if (!m_counters.take(DictTable::KeyFields, keyField.SYSID))
            return false;
        keyField.KEYID = m_key.SYSID;
        keyField.ORDER = static_cast<std::uint8_t>(++order);
        keyField.FIELDNAME = component;
        m_sink.addKeyField(keyField);
    }
    return true;
}

void DeclarationReader::applyAttributeList(const decl::Line &line)
{
    if (m_pending == Pending::None)
        return;  // the list of a file, a record or a dynamic index: nothing of it is stored
    if (m_pending == Pending::Key) {
        storeFlagLetters(m_key, kKeyAttributeFlagWords,
                         [&line](std::string_view word) { return holdsAttribute(line.attributes, word); });
        return;
    }
    char buffer[kValueBuffer];
    decl::AttributeCursor attributes(line.attributes);
    for (decl::Attribute attribute; attributes.next(attribute);) {
        const std::string_view name = attribute.name;
        if (isWord(name, "PICTURE")) {
            m_field.SCREENPICTURE = decl::unquoted(attribute.arguments, buffer, sizeof buffer);
        } else if (isWord(name, "MESSAGE")) {
            m_field.MESSAGE = decl::unquoted(attribute.arguments, buffer, sizeof buffer);
        } else if (isWord(name, "HELP")) {
            m_field.HELP = decl::unquoted(attribute.arguments, buffer, sizeof buffer);
        }
    }
}

void DeclarationReader::flushPending()
{
    if (m_pending == Pending::Field)
        m_sink.addField(m_field);
    else if (m_pending == Pending::Key)
        m_sink.addKey(m_key);
    m_pending = Pending::None;
}

void DeclarationReader::handleRelationsDeclaration(const decl::Line &lexed, std::string_view text)
{
    // A parent or child line written indented lexes as a bare word: its name is still the file's.
    decl::Line line = lexed;
    if (line.label.empty() && m_relationDepth > 0 && !isRelationKeyword(line.keyword)) {
        const decl::Line unindented = decl::lexLine(trimmedWhiteSpace(text));
        if (isWord(unindented.keyword, "FILE") || isWord(unindented.keyword, "RELATED_FILE"))
            line = unindented;
    }
    const std::string_view keyword = line.keyword;
    if (isWord(keyword, "RELATION")) {
        if (m_relationDepth > 0)
            completeRelation();  // the one before was never closed: it ends here
        if (!m_counters.overflow())
            openRelation(line);
        return;
    }
    if (m_relationDepth == 0)
        return;
    if (isEnd(line)) {
        if (--m_relationDepth == 0)
            completeRelation();
    } else if (isWord(keyword, "FILE_TO_RELATED_KEY") || isWord(keyword, "RELATED_FILE_TO_KEY")) {
        ++m_relationDepth;
    } else if (isWord(keyword, "FILE") || isWord(keyword, "RELATED_FILE")) {
        // FILE names the relation's first side, RELATED_FILE its second. The parent is the one
        // side: the first of ONE:MANY (and of a relation without a kind), the second of MANY:ONE.
        const bool parent = isWord(keyword, "FILE") != m_manyToOne;
        (parent ? m_relation.PARENTFILE : m_relation.CHILDFILE) = line.label;
        (parent ? m_relation.PARENTKEY : m_relation.CHILDKEY) = trimmedWhiteSpace(line.parameters);
    }
    // FIELD(...) pairs, NOLINK included, are not stored.
}

void DeclarationReader::openRelation(const decl::Line &line)
{
    clearRecord(m_relation);
    m_relationDepth = 1;
    m_manyToOne = false;
    decl::AttributeCursor attributes(line.attributes);
    for (decl::Attribute attribute; attributes.next(attribute);) {
        if (isWord(attribute.name, "MANY:ONE"))
            m_manyToOne = true;
        else if (isWord(attribute.name, "UPDATE"))
            storeRuleLetter(m_relation.UPDATE, attribute.arguments);
        else if (isWord(attribute.name, "DELETE"))
            storeRuleLetter(m_relation.DELETE, attribute.arguments);
    }
}

void DeclarationReader::completeRelation()
{
    m_relationDepth = 0;
    if (!m_counters.take(DictTable::Relations, m_relation.SYSID))
        return;
    m_sink.addRelation(m_relation);
}

}  // namespace schemix::import
