#include "import/classic_reader.h"

#include "store/declaration_words.h"
#include "store/table_def.h"
#include "store/text.h"

#include <algorithm>
#include <cstring>

namespace schemix::import {

namespace {

constexpr int kLineWidth = 300;
constexpr std::size_t kComponentWorkWidth = 100;

constexpr std::string_view kRecordLine = "Record                   RECORD";
constexpr std::string_view kRelationsHeader = "[RELATIONS]";
constexpr std::string_view kEndLine = "      END    ";

}  // namespace

// Column arithmetic over one 300-byte line. Column c is byte c - 1. A search that would begin
// past column 300 finds nothing, and a cut never reaches past column 300.
class ClassicReader::Columns {
public:
    // `textLength`: the line's length up to its last non-blank byte.
    Columns(std::string_view line, std::size_t textLength) : m_line(line), m_textLength(textLength) {}

    // Where `text` begins, among occurrences beginning at column `from` or later; 0 when none.
    // Most of a line is its blank padding, and texts that begin with blanks (" FILE(",
    // "      END    ") would be tried at every blank of it. A match ends at most as many columns
    // after the line's last non-blank byte as the text has trailing blanks, so the search stops
    // there: the same answer, without walking the padding.
    // The search itself looks for the text after its leading blanks, whose first byte is rarer
    // than a blank, and then checks the blanks before it.
    int find(std::string_view text, int from) const
    {
        if (from < 1)
            from = 1;
        if (from > kLineWidth)
            return 0;
        const std::size_t reach = std::min(m_line.size(), m_textLength + (text.size() - clipped(text).size()));
        const std::string_view searched = m_line.substr(0, reach);
        const std::size_t blanks = std::min(text.find_first_not_of(' '), text.size());
        if (blanks == 0 || blanks == text.size()) {
            const std::size_t at = searched.find(text, static_cast<std::size_t>(from - 1));
            return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
        }
        const std::string_view rest = text.substr(blanks);
        for (std::size_t at = searched.find(rest, static_cast<std::size_t>(from - 1) + blanks);
             at != std::string_view::npos; at = searched.find(rest, at + 1)) {
            const std::size_t start = at - blanks;
            if (searched.substr(start, blanks).find_first_not_of(' ') == std::string_view::npos)
                return static_cast<int>(start) + 1;
        }
        return 0;
    }

    // Whether ",word" (a flag word after its comma) begins at column `from` or later.
    bool holdsFlag(std::string_view word, int from) const
    {
        for (int at = find(word, from + 1); at != 0; at = find(word, at + 1))
            if (this->at(at - 1) == ',')
                return true;
        return false;
    }

    // Columns first to last inclusive; empty when last falls before first. An empty value still
    // points into the line, so copying it never hands memcpy a null pointer.
    std::string_view cut(int first, int last) const
    {
        if (first < 1)
            first = 1;
        if (last > kLineWidth)
            last = kLineWidth;
        if (last < first)
            return m_line.substr(0, 0);
        return m_line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
    }

    // Columns first up to `back` columns before the ")" found from column closeFrom. A value whose
    // ")" is missing is empty.
    std::string_view cutBeforeParenthesis(int first, int closeFrom, int back) const
    {
        const int close = find(")", closeFrom);
        return close == 0 ? m_line.substr(0, 0) : cut(first, close - back);
    }

    bool isBlank(int first, int last) const { return clipped(cut(first, last)).empty(); }

    char at(int column) const
    {
        return column >= 1 && column <= kLineWidth ? m_line[static_cast<std::size_t>(column - 1)] : ' ';
    }

private:
    std::string_view m_line;
    std::size_t m_textLength;  // up to the last non-blank byte
};

ClassicReader::ClassicReader(RecordSink &sink) : m_sink(sink)
{
    clearRecord(m_field);
    clearRecord(m_key);
    clearRecord(m_relation);
    m_padded.clear();
}

void ClassicReader::handleLine(std::string_view record)
{
    if (m_counters.overflow())
        return;
    // Measured before the padding: most lines are short, and their padding is all blanks.
    const std::size_t textLength = clipped(record).size();
    if (record.size() != static_cast<std::size_t>(kLineWidth)) {
        // The bytes past the text are blanks, as the padding is.
        if (textLength > 0)
            std::memcpy(m_padded.bytes, record.data(), textLength);
        if (m_paddedText > textLength)
            std::memset(m_padded.bytes + textLength, ' ', m_paddedText - textLength);
        m_paddedText = textLength;
        record = m_padded.view();
    }
    const Columns line(record, textLength);

    if (m_fieldPending) {
        m_fieldPending = false;
        handleFieldAttributeLine(line);
    } else if (m_recordBlock) {
        handleRecordBlockLine(line);
    } else if (m_keyPending) {
        m_keyPending = false;
        handleKeyAttributeLine(line);
    } else if (m_relationsSection) {
        handleRelationLine(line);
    } else if (line.cut(1, static_cast<int>(kRecordLine.size())) == kRecordLine) {
        m_recordBlock = true;
    } else if (line.cut(1, static_cast<int>(kRelationsHeader.size())) == kRelationsHeader) {
        m_relationsSection = true;
        m_newRelationDue = true;
        handleRelationLine(line);
    } else if (const int fileAt = line.find("FILE,DRIVER(", 3); fileAt != 0) {
        handleFileLine(line, fileAt);
    } else if (line.find(" KEY(", 2) != 0 || line.find(" INDEX", 2) != 0) {
        handleKeyLine(line);
    }
}

void ClassicReader::handleFileLine(const Columns &line, int fileAt)
{
    FilesRecord file;
    clearRecord(file);
    if (!m_counters.take(DictTable::Files, file.SYSID))
        return;
    file.NAME = line.cut(1, fileAt - 2);
    // DRIVER('x'): the ")" is looked for from one column after the driver's first character.
    file.DRIVER = line.cutBeforeParenthesis(fileAt + 13, fileAt + 14, 2);
    if (const int name = line.find(",NAME(", 10); name != 0)
        file.FULLPATH = line.cutBeforeParenthesis(name + 6, name + 12, 1);
    std::string_view wholePrefix;
    if (const int prefix = line.find(",PRE(", 10); prefix != 0)
        file.PRE = wholePrefix = line.cutBeforeParenthesis(prefix + 5, prefix + 5, 1);
    storeFlagLetters(file, kFileFlagWords, [&line](std::string_view word) { return line.holdsFlag(word, 1); });
    m_sink.addFileWithPrefix(file, wholePrefix);
    m_currentFile = file.SYSID;  // also when the add failed: the fields still point to it
}

void ClassicReader::handleRecordBlockLine(const Columns &line)
{
    if (line.isBlank(1, 80)) {
        m_recordBlock = false;
        return;
    }
    if (line.isBlank(1, 20) || line.isBlank(31, 50))
        return;
    clearRecord(m_field);
    m_field.FILEID = m_currentFile;
    if (!m_counters.take(DictTable::Fields, m_field.SYSID))
        return;
    m_field.FIELDNAME = line.cut(1, 27);
    m_field.TYPE = line.cut(28, 50);
    m_fieldPending = true;
}

void ClassicReader::handleFieldAttributeLine(const Columns &line)
{
    if (const int picture = line.find(",PICTURE(", 20); picture != 0) {
        const int close = line.find(")", picture + 10);
        if (close == 0) {
            m_field.SCREENPICTURE.clear();
        } else {
            const char after = line.at(close + 1);
            const int last = (after == 'p' || after == 'k') ? close + 1 : close - 1;
            m_field.SCREENPICTURE = line.cut(picture + 9, last);
        }
    }
    if (const int message = line.find(",MESSAGE(", 20); message != 0)
        m_field.MESSAGE = line.cutBeforeParenthesis(message + 10, message + 11, 2);
    if (const int help = line.find(",HELP(", 20); help != 0)
        m_field.HELP = line.cutBeforeParenthesis(help + 7, help + 8, 2);
    m_sink.addField(m_field);
}

void ClassicReader::handleKeyLine(const Columns &line)
{
    clearRecord(m_key);
    bool dynamic = false;
    int at = line.find(" KEY(", 1);
    if (at != 0) {
        m_key.TYPE = "KEY";
    } else if ((at = line.find(" INDEX(", 1)) != 0) {
        m_key.TYPE = "INDEX";
    } else {
        at = line.find(" INDEX", 1);
        m_key.TYPE = "DYNAMIC INDEX";
        dynamic = true;
    }
    m_key.FILEID = m_currentFile;
    if (!m_counters.take(DictTable::Keys, m_key.SYSID))
        return;
    m_key.KEYNAME = line.cut(1, at);
    if (dynamic) {
        m_sink.addKey(m_key);
        return;
    }

    const int open = line.find("(", at);
    if (!addComponents(line.cutBeforeParenthesis(open + 1, open + 1, 1)))
        return;
    storeFlagLetters(m_key, kKeyFlagWords, [&line](std::string_view word) { return line.holdsFlag(word, 10); });
    m_keyPending = true;
}

// Splits a component list the way the work text of 100 characters is shortened: while its first
// three characters are not all blank, the component runs to the first comma (or, with no comma,
// to the first blank) and the work text continues after it. The work text is a window over the
// list followed by blanks, so shortening it moves the window instead of copying. False when the
// key-field counter overflowed.
bool ClassicReader::addComponents(std::string_view list)
{
    char work[2 * kComponentWorkWidth];
    const std::size_t length = std::min(list.size(), kComponentWorkWidth);
    if (length > 0)
        std::memcpy(work, list.data(), length);
    std::memset(work + length, ' ', sizeof work - length);

    std::uint8_t order = 0;
    std::size_t begin = 0;
    while (begin < kComponentWorkWidth) {
        const std::string_view text(work + begin, kComponentWorkWidth);
        if (text.substr(0, 3) == "   ")
            break;
        std::size_t cut = text.find(',');
        if (cut == std::string_view::npos)
            cut = text.find(' ');
        const bool last = cut == std::string_view::npos;  // neither: the whole text is the last one

        KeyFieldsRecord component;
        clearRecord(component);
        if (!m_counters.take(DictTable::KeyFields, component.SYSID))
            return false;
        component.KEYID = m_key.SYSID;
        component.FIELDNAME = last ? text : text.substr(0, cut);
        component.ORDER = ++order;
        m_sink.addKeyField(component);
        if (last)
            break;
        begin += cut + 1;
    }
    return true;
}

void ClassicReader::handleKeyAttributeLine(const Columns &line)
{
    storeFlagLetters(m_key, kKeyAttributeFlagWords,
                     [&line](std::string_view word) { return line.holdsFlag(word, 5); });
    m_sink.addKey(m_key);
}

void ClassicReader::handleRelationLine(const Columns &line)
{
    if (m_newRelationDue) {
        clearRecord(m_relation);
        m_endCount = 0;
        m_newRelationDue = false;
    }
    if (line.find(kEndLine, 1) != 0) {
        if (++m_endCount == 3) {
            if (!m_counters.take(DictTable::Relations, m_relation.SYSID))
                return;
            m_sink.addRelation(m_relation);
            m_newRelationDue = true;
        }
    } else if (line.find("    RELATION", 1) != 0) {
        // The rule's first letter; an empty rule, "UPDATE()", has none and stays blank.
        const auto ruleLetter = [&line](int opening) {
            const std::string_view letter = line.cut(opening + 8, opening + 8);
            return letter == ")" ? std::string_view() : letter;
        };
        if (const int update = line.find(",UPDATE(", 1); update != 0)
            m_relation.UPDATE = ruleLetter(update);
        if (const int remove = line.find(",DELETE(", 1); remove != 0)
            m_relation.DELETE = ruleLetter(remove);
    } else if (const int parent = line.find(" FILE(", 1); parent != 0) {
        const int open = line.find("(", parent);
        m_relation.PARENTFILE = line.cut(1, parent);
        m_relation.PARENTKEY = line.cutBeforeParenthesis(open + 1, open + 1, 1);
    } else if (const int child = line.find(" RELATED_FILE(", 1); child != 0) {
        const int open = line.find("(", child);
        m_relation.CHILDFILE = line.cut(1, child);
        m_relation.CHILDKEY = line.cutBeforeParenthesis(open + 1, open + 1, 1);
    }
}

}  // namespace schemix::import
