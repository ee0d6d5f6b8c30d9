#include "import/layout_chooser.h"

#include "import/line_stream.h"
#include "store/declaration_words.h"

#include <utility>

namespace schemix::import {

namespace {

constexpr std::size_t kLineWidth = 300;
constexpr std::string_view kRecordLine = "Record                   RECORD";
constexpr int kClassicTypeColumn = 28;

bool startsWith(std::string_view line, std::string_view text)
{
    return line.substr(0, text.size()) == text;
}

// Columns first to last (from 1) are blank; columns past the end of the line are blank.
bool isBlank(std::string_view line, std::size_t first, std::size_t last)
{
    for (std::size_t column = first; column <= last && column <= line.size(); ++column)
        if (line[column - 1] != ' ')
            return false;
    return true;
}

// The column rules' search: `text` begins at column `from` or later.
bool found(std::string_view line, std::string_view text, std::size_t from)
{
    return from <= line.size() && line.find(text, from - 1) != std::string_view::npos;
}

// A declaration with a label in column 1: the keyword after the label and its column, or an
// empty keyword when the line has no such shape.
struct LabelledKeyword {
    std::string_view keyword;
    std::size_t column = 0;
};

LabelledKeyword labelledKeyword(std::string_view line)
{
    if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '!' || line[0] == '[')
        return {};
    std::size_t at = 1;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t')
        ++at;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    if (at == line.size())
        return {};
    std::size_t end = at;
    while (end < line.size() && ((line[end] >= 'A' && line[end] <= 'Z')
                                 || (line[end] >= '0' && line[end] <= '9')))
        ++end;
    if (end < line.size() && line[end] != '(' && line[end] != ',' && line[end] != ' '
        && line[end] != '\t' && line[end] != '!')
        return {};
    return {line.substr(at, end - at), at + 1};
}

// A "!!>" list, after blanks or tabs if any.
bool isAttributeList(std::string_view line)
{
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    return line.substr(at, 3) == "!!>";
}

// The keyword holds capitals and digits only, so it is a type word only as written in capitals.
bool isDataType(std::string_view keyword)
{
    return typeKeywordOf(keyword) != TypeKeyword::Unknown;
}

} // namespace

bool LayoutEvidence::isLaterLayout(std::string_view line)
{
    if (startsWith(line, "[") && !startsWith(line, "[DICTIONARY]")
        && !startsWith(line, "[FILES]") && !startsWith(line, "[RELATIONS]"))
        return true;
    const bool afterFileLine = std::exchange(m_afterFileLine, false);
    if (m_fieldPending) {  // the field's attribute line, whatever it holds
        m_fieldPending = false;
        return false;
    }
    if (m_keyPending && isAttributeList(line)) {  // the key's attribute line
        m_keyPending = false;
        return false;
    }
    if (isAttributeList(line))
        return !afterFileLine;  // after a file line, one the column rules pass over
    if (m_recordBlock)
        return isLaterRecordBlockLine(line);

    const LabelledKeyword declared = labelledKeyword(line);
    if (declared.keyword == "MEMO" || declared.keyword == "BLOB")
        return true;
    if (declared.keyword == "RECORD" && !startsWith(line, kRecordLine))
        return true;
    if (m_keyPending) {  // the key's attribute line
        m_keyPending = false;
        return false;
    }
    if (m_relationsSection)
        return false;
    if (startsWith(line, kRecordLine))
        m_recordBlock = true;
    else if (startsWith(line, "[RELATIONS]"))
        m_relationsSection = true;
    else if (found(line, "FILE,DRIVER(", 3))
        m_afterFileLine = true;
    else if (found(line, " KEY(", 2) || found(line, " INDEX", 2))
        m_keyPending = found(line, " KEY(", 1) || found(line, " INDEX(", 1);  // not dynamic
    return false;
}

bool LayoutEvidence::isLaterRecordBlockLine(std::string_view line)
{
    if (isBlank(line, 1, 80)) {
        m_recordBlock = false;
        return false;
    }
    const LabelledKeyword declared = labelledKeyword(line);
    if (declared.column != 0 && declared.column < kClassicTypeColumn
        && isDataType(declared.keyword))
        return true;
    if (!isBlank(line, 1, 20) && !isBlank(line, 31, 50))
        m_fieldPending = true;
    return false;
}

namespace {

Layout chooseFromLines(LineStream &lines)
{
    LayoutEvidence evidence;
    for (std::string_view line; lines.next(line);) {
        if (evidence.isLaterLayout(line.substr(0, kLineWidth)))
            return Layout::Declarations;
    }
    return Layout::Classic;
}

} // namespace

Layout chooseLayoutOfText(std::string_view bytes) noexcept
{
    LineStream lines(bytes);
    return chooseFromLines(lines);
}

Layout chooseLayout(const std::string &path) noexcept
{
    try {
        LineStream lines(path);
        return chooseFromLines(lines);
    } catch (...) {  // nothing here should throw, and the chooser must never end the program
        return Layout::Classic;
    }
}

} // namespace schemix::import
