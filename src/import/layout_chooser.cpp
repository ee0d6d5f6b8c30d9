#include "import/layout_chooser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <memory>

namespace schemix::import {

namespace {

constexpr std::size_t kLineWidth = 300;
constexpr std::string_view kRecordLine = "Record                   RECORD";
constexpr int kClassicTypeColumn = 28;

constexpr std::array<std::string_view, 25> kDataTypes = {
    "BYTE",    "SHORT",   "USHORT",  "LONG",    "ULONG",    "SIGNED", "UNSIGNED",
    "SREAL",   "REAL",    "BFLOAT4", "BFLOAT8", "DECIMAL",  "PDECIMAL", "STRING",
    "CSTRING", "PSTRING", "ASTRING", "BSTRING", "DATE",     "TIME",   "MEMO",
    "BLOB",    "GROUP",   "LIKE",    "ANY"};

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

bool isDataType(std::string_view keyword)
{
    for (std::string_view type : kDataTypes)
        if (keyword == type)
            return true;
    return false;
}

// Follows a file line by line with the reading state of the column rules, and tells when a line
// is one the classic layout never has.
class LayoutEvidence {
public:
    bool isLaterLayout(std::string_view line)
    {
        if (startsWith(line, "[") && !startsWith(line, "[DICTIONARY]")
            && !startsWith(line, "[FILES]") && !startsWith(line, "[RELATIONS]"))
            return true;
        if (m_fieldPending) {  // the field's attribute line, whatever it holds
            m_fieldPending = false;
            return false;
        }
        if (m_keyPending && isAttributeList(line)) {  // the key's attribute line
            m_keyPending = false;
            return false;
        }
        if (isAttributeList(line))
            return true;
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
        else if (!found(line, "FILE,DRIVER(", 3)
                 && (found(line, " KEY(", 2) || found(line, " INDEX", 2)))
            m_keyPending = found(line, " KEY(", 1) || found(line, " INDEX(", 1);  // not dynamic
        return false;
    }

private:
    bool isLaterRecordBlockLine(std::string_view line)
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

    bool m_recordBlock = false;
    bool m_relationsSection = false;
    bool m_fieldPending = false;
    bool m_keyPending = false;
};

// Where the line that starts at `at` ends: the first CR or LF from there, or the end of the
// bytes. Each search looks a window ahead at most, so a file with only one kind of line end
// never has the other looked for to its end at every line.
std::size_t lineEndFrom(std::string_view bytes, std::size_t at)
{
    constexpr std::size_t kWindow = 512;
    while (at < bytes.size()) {
        const std::size_t span = std::min(kWindow, bytes.size() - at);
        const char *from = bytes.data() + at;
        const void *lf = std::memchr(from, '\n', span);
        const std::size_t beforeLf = lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - from) : span;
        if (const void *cr = std::memchr(from, '\r', beforeLf))
            return at + static_cast<std::size_t>(static_cast<const char *>(cr) - from);
        if (lf)
            return at + beforeLf;
        at += span;
    }
    return bytes.size();
}

} // namespace

Layout chooseLayoutOfText(std::string_view bytes)
{
    LayoutEvidence evidence;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = lineEndFrom(bytes, at);
        const std::string_view line = bytes.substr(at, std::min(end - at, kLineWidth));
        if (evidence.isLaterLayout(line))
            return Layout::Declarations;
        at = end + 1;
        if (end < bytes.size() && bytes[end] == '\r' && at < bytes.size() && bytes[at] == '\n')
            ++at;  // CRLF
    }
    return Layout::Classic;
}

Layout chooseLayout(const std::string &path)
{
    struct Closer {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return Layout::Classic;
    // Read whole: sized from the file's length up front, grown only if the file grows meanwhile.
    std::string bytes;
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    bytes.resize(error ? std::size_t(1 << 16) : static_cast<std::size_t>(size) + 1);
    std::size_t length = 0;
    for (std::size_t n; (n = std::fread(bytes.data() + length, 1, bytes.size() - length, file.get())) > 0;) {
        length += n;
        if (length == bytes.size())
            bytes.resize(bytes.size() * 2);
    }
    bytes.resize(length);
    return chooseLayoutOfText(bytes);
}

} // namespace schemix::import
