#include "import/layout_chooser.h"

#include "import/line_stream.h"
#include "store/declaration_words.h"
#include "store/text.h"

#include <algorithm>

namespace schemix::import {

namespace {

constexpr std::size_t kLineWidth = 300;
constexpr std::size_t kFileLabelWidth = FixedText<30>::size();  // FIL:NAME

// Names are kept as 64-bit hashes (FNV-1a) of their lowered bytes: the pass only asks whether a
// name was met, and a hash keeps that question cheap for any number of fields.
class NameHash {
public:
    NameHash &add(std::string_view bytes)
    {
        for (const char c : bytes)
            m_value = (m_value ^ static_cast<unsigned char>(lowerAscii(c))) * 0x100000001b3ull;
        return *this;
    }
    NameHash &add(std::int16_t number)
    {
        const char bytes[2] = {static_cast<char>(number & 0xff), static_cast<char>(number >> 8)};
        return add(std::string_view(bytes, 2));
    }
    std::uint64_t value() const { return m_value; }

private:
    std::uint64_t m_value = 0xcbf29ce484222325ull;
};

// A field label or key component as both meet: without a leading + or - (the order of a
// component), the part after the colon (the prefix), in any case, within the file it belongs to.
std::uint64_t fieldOfFile(std::int16_t file, std::string_view name)
{
    name = trimmed(name);
    if (!name.empty() && (name.front() == '+' || name.front() == '-'))
        name = trimmed(name.substr(1));
    if (const std::size_t colon = name.find(':'); colon != std::string_view::npos)
        name = name.substr(colon + 1);
    return NameHash().add(file).add(name).value();
}

std::uint64_t fileLabel(std::string_view name)
{
    return NameHash().add(trimmed(name).substr(0, kFileLabelWidth)).value();
}

// The names met, for the question whether a name is among them. They are hashes already, so
// their low bits index a table of at least twice as many slots, and a question takes about one
// look; sorting tens of thousands of them to search them would cost several times more.
class NameSet {
public:
    explicit NameSet(const std::vector<std::uint64_t> &names)
    {
        std::size_t size = 16;
        while (size < 2 * names.size())
            size *= 2;
        m_slots.assign(size, kEmpty);
        m_mask = size - 1;
        for (const std::uint64_t name : names) {
            if (name == kEmpty) {
                m_holdsEmpty = true;
                continue;
            }
            std::size_t at = name & m_mask;
            while (m_slots[at] != kEmpty && m_slots[at] != name)
                at = (at + 1) & m_mask;
            m_slots[at] = name;
        }
    }

    bool holds(std::uint64_t name) const
    {
        if (name == kEmpty)
            return m_holdsEmpty;
        for (std::size_t at = name & m_mask;; at = (at + 1) & m_mask) {
            if (m_slots[at] == name)
                return true;
            if (m_slots[at] == kEmpty)
                return false;
        }
    }

private:
    static constexpr std::uint64_t kEmpty = 0;  // the mark of a free slot; a name hashed to it is kept apart
    std::vector<std::uint64_t> m_slots;
    std::size_t m_mask = 0;
    bool m_holdsEmpty = false;
};

// The type text begins with a data type keyword: "STRING(30)", "LONG,DIM(4)", " DATE".
bool hasKnownType(std::string_view type)
{
    type = trimmed(type);
    std::size_t end = 0;
    while (end < type.size() && isAsciiLetterOrDigit(type[end]))
        ++end;
    return typeKeywordOf(type.substr(0, end)) != TypeKeyword::Unknown;
}

}  // namespace

void ReadingSense::addFile(const FilesRecord &record)
{
    m_records = true;
    m_currentFile = record.SYSID;
    m_files.push_back(fileLabel(record.NAME.text()));
}

void ReadingSense::addField(const FieldsRecord &record)
{
    m_records = true;
    weigh(hasKnownType(record.TYPE.text()));
    m_fields.push_back(fieldOfFile(record.FILEID, record.FIELDNAME.text()));
}

void ReadingSense::addKey(const KeysRecord &) { m_records = true; }

void ReadingSense::addKeyField(const KeyFieldsRecord &record)
{
    m_records = true;
    // Both readers hand a key's components over right after its file's line and before its
    // fields, so the file is the one last added.
    m_components.push_back(fieldOfFile(m_currentFile, record.FIELDNAME.text()));
}

void ReadingSense::addRelation(const RelationsRecord &record)
{
    m_records = true;
    m_relationFiles.push_back(fileLabel(record.PARENTFILE.text()));
    m_relationFiles.push_back(fileLabel(record.CHILDFILE.text()));
}

void ReadingSense::finish()
{
    const NameSet fields(m_fields);
    for (const std::uint64_t component : m_components)
        weigh(fields.holds(component));
    const NameSet files(m_files);
    for (const std::uint64_t file : m_relationFiles)
        weigh(files.holds(file));
    m_components.clear();
    m_relationFiles.clear();
}

void LayoutChooser::look(std::string_view line)
{
    lookClassic(line);
    lookDeclarations(line);
}

void LayoutChooser::ReadingSinks::addFile(const FilesRecord &record)
{
    m_sense.addFile(record);
    if (kept)
        kept->addFile(record);
}

void LayoutChooser::ReadingSinks::addFileWithPrefix(const FilesRecord &record, std::string_view wholePrefix)
{
    m_sense.addFileWithPrefix(record, wholePrefix);
    if (kept)
        kept->addFileWithPrefix(record, wholePrefix);
}

void LayoutChooser::ReadingSinks::addField(const FieldsRecord &record)
{
    m_sense.addField(record);
    if (kept)
        kept->addField(record);
}

void LayoutChooser::ReadingSinks::addKey(const KeysRecord &record)
{
    m_sense.addKey(record);
    if (kept)
        kept->addKey(record);
}

void LayoutChooser::ReadingSinks::addKeyField(const KeyFieldsRecord &record)
{
    m_sense.addKeyField(record);
    if (kept)
        kept->addKeyField(record);
}

void LayoutChooser::ReadingSinks::addRelation(const RelationsRecord &record)
{
    m_sense.addRelation(record);
    if (kept)
        kept->addRelation(record);
}

void LayoutChooser::keepReadings(std::uint64_t bytes)
{
    for (ReadingSinks *sinks : {&m_classicSinks, &m_declarationSinks}) {
        sinks->kept = std::make_shared<KeptReading>();
        (void)sinks->kept->reserveFor(bytes);  // one that fails is not whole: not used
    }
}

std::shared_ptr<const KeptReading> LayoutChooser::keptReading(Layout layout) const
{
    const auto &kept = (layout == Layout::Declarations ? m_declarationSinks : m_classicSinks).kept;
    return kept && kept->isWhole() ? kept : nullptr;
}

void LayoutChooser::lookClassic(std::string_view line)
{
    // The kept length is the whole line's; the column rules see its first 300 bytes.
    if (m_classicSinks.kept)
        m_classicSinks.kept->beginLine(line.size());
    m_classic.handleLine(line.substr(0, kLineWidth));
    if (m_classicSinks.kept)
        m_classicSinks.kept->endLine(m_classic.counters());
}

void LayoutChooser::lookDeclarations(std::string_view line)
{
    if (m_declarationSinks.kept)
        m_declarationSinks.kept->beginLine(line.size());
    m_declarations.handleLine(line);
    if (m_declarationSinks.kept)
        m_declarationSinks.kept->endLine(m_declarations.counters());
}

void LayoutChooser::finishClassic()
{
    if (m_classicFinished)
        return;
    m_classicFinished = true;
    m_classic.finish();
    m_classicSense.finish();
}

namespace {

bool misreads(const ReadingSense &classic) { return classic.senseless() >= classic.sensible(); }

}  // namespace

void LayoutChooser::finish()
{
    finishClassic();
    m_declarations.finish();
    // Weighing the declaration reading would not change a choice the column rules settled.
    if (misreads(m_classicSense))
        m_declarationSense.finish();
}

bool LayoutChooser::classicSettles()
{
    finishClassic();
    return !misreads(m_classicSense);
}

Layout LayoutChooser::layout() const
{
    const ReadingSense &classic = m_classicSense;
    const ReadingSense &later = m_declarationSense;
    const bool classicMisreads = misreads(classic);
    const bool laterReads = later.sensible() > later.senseless() && later.sensible() > classic.sensible();
    return classicMisreads && laterReads ? Layout::Declarations : Layout::Classic;
}

namespace {

Layout chooseFromLines(LineStream &lines)
{
    LayoutChooser chooser;
    for (std::string_view line; lines.next(line);)
        chooser.look(line);
    chooser.finish();
    return chooser.layout();
}

}  // namespace

Layout chooseLayoutOfText(std::string_view bytes) noexcept
{
    try {
        LineStream lines(bytes);
        return chooseFromLines(lines);
    } catch (...) {  // std::bad_alloc: the chooser must never end the program
        return Layout::Classic;
    }
}

Layout chooseLayout(const std::string &path) noexcept
{
    try {
        LineStream lines(path);
        return chooseFromLines(lines);
    } catch (...) {  // std::bad_alloc: the chooser must never end the program
        return Layout::Classic;
    }
}

}  // namespace schemix::import
