#include "import/decl_lexer.h"

#include "store/text.h"

#include <array>

namespace schemix::import::decl {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// A word runs to a blank or to a byte that has a meaning of its own in the syntax.
bool endsWord(char c)
{
    return isWhiteSpace(c) || c == '(' || c == ')' || c == ',' || c == '!' || c == '\'' || c == '|';
}

std::size_t wordEnd(std::string_view text, std::size_t from)
{
    while (from < text.size() && !endsWord(text[from]))
        ++from;
    return from;
}

std::size_t skipBlanks(std::string_view text, std::size_t from)
{
    while (from < text.size() && isWhiteSpace(text[from]))
        ++from;
    return from;
}

// Walks `text` from `from`, passing over quoted text (a doubled quote closes and at once
// reopens), and returns the index of the first `Stop` byte outside quotes at whose depth
// stopsAt(depth) holds, depth being the number of parentheses open before that byte; text.size()
// when none does. *inQuote, when asked for, tells whether the walk ended inside a quote never
// closed. Only quotes, parentheses and `Stop` matter, and a table lookup finds the next of them
// (a walk asking of every byte what it is costs several comparisons a byte).
template <char Stop, typename AtDepth>
std::size_t scanCode(std::string_view text, std::size_t from, AtDepth stopsAt, bool *inQuote = nullptr)
{
    static constexpr std::array<bool, 256> kMarks = [] {
        std::array<bool, 256> marks{};
        for (const char c : {'\'', '(', ')', Stop})
            marks[static_cast<unsigned char>(c)] = true;
        return marks;
    }();
    bool quoted = false;
    int depth = 0;
    std::size_t i = from;
    while (i < text.size()) {
        if (quoted) {
            const std::size_t close = text.find('\'', i);
            quoted = close == std::string_view::npos;
            i = quoted ? text.size() : close + 1;
            continue;
        }
        while (i < text.size() && !kMarks[static_cast<unsigned char>(text[i])])
            ++i;
        if (i == text.size())
            break;
        const char c = text[i];
        if (c == '\'') {
            quoted = true;
        } else if (c == Stop && stopsAt(depth)) {
            break;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            depth = depth > 0 ? depth - 1 : 0;
        }
        ++i;
    }
    if (inQuote)
        *inQuote = quoted;
    return i < text.size() ? i : text.size();
}

// Where the code of a line ends: at a "!" outside quotes and parentheses, else at its end.
// *inQuote tells whether the code ends inside a quoted string that was never closed.
std::size_t codeEnd(std::string_view text, std::size_t from, bool *inQuote)
{
    return scanCode<'!'>(
        text, from, [](int depth) { return depth == 0; }, inQuote);
}

// The index of the first comma from `from` that is outside quotes and parentheses; text.size()
// when there is none.
std::size_t nextComma(std::string_view text, std::size_t from)
{
    return scanCode<','>(text, from, [](int depth) { return depth == 0; });
}

}  // namespace

bool isWord(std::string_view word, std::string_view upper)
{
    return equalsIgnoringCase(word, upper);  // `upper` holds no small letters
}

std::size_t closingParenthesis(std::string_view text, std::size_t open)
{
    // The ")" that leaves no parenthesis open; one without a "(" before it closes too.
    const std::size_t close = scanCode<')'>(text, open, [](int depth) { return depth <= 1; });
    return close < text.size() ? close : npos;
}

std::string_view unquoted(std::string_view value, char *buffer, std::size_t capacity)
{
    value = trimmedWhiteSpace(value);
    if (value.empty() || value.front() != '\'')
        return value;
    std::size_t length = 0;
    for (std::size_t i = 1; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\'') {
            if (i + 1 >= value.size() || value[i + 1] != '\'')
                break;
            ++i;  // a doubled quote stands for one
        }
        if (length < capacity)
            buffer[length++] = c;
    }
    return {buffer, length};
}

Line lexLine(std::string_view text)
{
    Line line;
    if (text.empty())
        return line;
    const std::size_t start = skipBlanks(text, 0);
    if (start == text.size())
        return line;

    if (text[start] == '!') {
        if (text.substr(start, 3) == "!!>") {
            line.kind = LineKind::AttributeList;
            bool inQuote = false;
            const std::size_t end = codeEnd(text, start + 3, &inQuote);
            line.attributes = trimmedWhiteSpace(text.substr(start + 3, end - (start + 3)));
        } else {
            line.kind = LineKind::Comment;
        }
        return line;
    }
    if (text[start] == '[') {
        line.kind = LineKind::Section;
        const std::size_t close = text.find(']', start);
        const std::size_t end = close == npos ? text.size() : close;
        line.section = trimmedWhiteSpace(text.substr(start + 1, end - start - 1));
        return line;
    }

    line.kind = LineKind::Declaration;
    bool inQuote = false;
    std::string_view code = clippedWhiteSpace(text.substr(0, codeEnd(text, start, &inQuote)));
    if (!inQuote && !code.empty() && code.back() == '|') {
        line.continuation = code.size() - 1;
        code = clippedWhiteSpace(code.substr(0, code.size() - 1));
    }

    std::size_t at = start < code.size() ? start : code.size();  // "   |" leaves no code at all
    if (start == 0) {
        const std::size_t end = wordEnd(code, 0);
        if (end > 0 && (end == code.size() || isWhiteSpace(code[end]))) {
            line.label = code.substr(0, end);
            at = skipBlanks(code, end);
        }
    }
    const std::size_t keywordBegin = at;
    at = wordEnd(code, at);
    line.keyword = code.substr(keywordBegin, at - keywordBegin);
    line.type = line.keyword;
    if (at < code.size() && code[at] == '(') {
        const std::size_t close = closingParenthesis(code, at);
        const std::size_t end = close == npos ? code.size() : close;
        line.hasParameters = true;
        line.parameters = code.substr(at + 1, end - at - 1);
        at = close == npos ? code.size() : close + 1;
        line.type = code.substr(keywordBegin, at - keywordBegin);
    }
    at = skipBlanks(code, at);
    if (at < code.size() && code[at] == ',')
        line.attributes = trimmedWhiteSpace(code.substr(at + 1));
    return line;
}

bool AttributeCursor::next(Attribute &attribute)
{
    while (m_at < m_list.size() && (isWhiteSpace(m_list[m_at]) || m_list[m_at] == ','))
        ++m_at;
    if (m_at >= m_list.size())
        return false;

    std::size_t end = m_at;
    while (end < m_list.size() && !isWhiteSpace(m_list[end]) && m_list[end] != '(' && m_list[end] != ',')
        ++end;
    attribute = Attribute{};
    attribute.name = m_list.substr(m_at, end - m_at);
    std::size_t at = skipBlanks(m_list, end);
    if (at < m_list.size() && m_list[at] == '(') {
        const std::size_t close = closingParenthesis(m_list, at);
        const std::size_t argumentsEnd = close == npos ? m_list.size() : close;
        attribute.hasArguments = true;
        attribute.arguments = trimmedWhiteSpace(m_list.substr(at + 1, argumentsEnd - at - 1));
        at = close == npos ? m_list.size() : close + 1;
    }
    // Whatever stands between this item and the next comma is not part of any item.
    m_at = nextComma(m_list, at > end ? at : end);
    return true;
}

bool ListCursor::next(std::string_view &item)
{
    if (m_done)
        return false;
    const std::size_t comma = nextComma(m_list, m_at);
    item = trimmedWhiteSpace(m_list.substr(m_at, comma - m_at));
    if (comma >= m_list.size())
        m_done = true;
    else
        m_at = comma + 1;
    return true;
}

}  // namespace schemix::import::decl
