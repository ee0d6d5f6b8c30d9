// The lexer of the declaration reader: cuts one line of a later-layout TXD file into its parts
// (label, keyword, parameters, attribute list, comment) without copying anything. Every part is a
// view into the text it was given, so the text must outlive the result.
//
// The syntax, as the dictionary exports write it:
//   label keyword(parameters),attribute,attribute(arguments)  !comment
// The label stands in column 1; a line that starts with a blank has no label. Quotes are single,
// a doubled quote inside them stands for one; parentheses nest. A "!" outside quotes and
// parentheses starts a comment, so apostrophes inside a comment never open a string. A line that
// starts with "!!>" is the attribute list of the declaration before it; any other "!" line is a
// comment, and a line that starts with "[" names a section or subsection. A "|" that ends the code
// of a declaration continues it on the next line.
//
// Keywords and attribute names are compared without regard to case, as the language does. The
// lexer never reads outside the text and always ends: every loop moves forward by one byte or more.
#pragma once

#include <cstddef>
#include <string_view>

namespace schemix::import::decl {

enum class LineKind {
    Empty,          // blanks only
    Comment,        // "!" text, including the lines of subsections
    AttributeList,  // "!!>" followed by an attribute list
    Section,        // "[NAME]"
    Declaration,    // a label, a keyword or both
};

// Parts that are absent are empty views that still point at text ("" by default), so copying any
// part is always defined.
struct Line {
    LineKind kind = LineKind::Empty;
    std::string_view label = "";       // the word in column 1; empty when the line is indented
    std::string_view keyword = "";     // the word after the label: "FILE", "STRING", "END"
    std::string_view type = "";        // the keyword with its parentheses: "DECIMAL(11,2)"
    std::string_view parameters = "";  // inside those parentheses, as written
    bool hasParameters = false;        // the keyword is directly followed by "("
    // Declaration: what follows the comma after the keyword (or its parentheses).
    // AttributeList: what follows "!!>". Both end where the comment begins.
    std::string_view attributes = "";
    std::string_view section = "";  // Section: the name between the brackets
    // Declaration: where the "|" that continues it on the next line stands; npos when it ends here.
    std::size_t continuation = std::string_view::npos;
};

Line lexLine(std::string_view text);

// One item of an attribute list: NAME or NAME(arguments).
struct Attribute {
    std::string_view name = "";
    std::string_view arguments = "";  // as written inside the parentheses, blanks around it removed
    bool hasArguments = false;
};

// Walks an attribute list item by item. Commas inside quotes or parentheses belong to the item.
class AttributeCursor {
public:
    explicit AttributeCursor(std::string_view list) : m_list(list) {}
    bool next(Attribute &attribute);  // false at the end of the list

private:
    std::string_view m_list;
    std::size_t m_at = 0;
};

// Walks the items of a comma-separated list such as the components of a key, each without the
// blanks around it; an item between two commas may be empty.
class ListCursor {
public:
    explicit ListCursor(std::string_view list) : m_list(list) {}
    bool next(std::string_view &item);  // false after the last item

private:
    std::string_view m_list;
    std::size_t m_at = 0;
    bool m_done = false;
};

// True when `word` is `upper` in any case; `upper` is written in upper case.
bool isWord(std::string_view word, std::string_view upper);
// The index of the ")" that closes the "(" at `open`, skipping quoted text and nested pairs; npos
// when the text ends first.
std::size_t closingParenthesis(std::string_view text, std::size_t open);
// The text inside the first quoted string of `value`, with doubled quotes made single, copied into
// `buffer` (cut at `capacity` bytes); `value` itself, trimmed, when it does not start with a quote.
std::string_view unquoted(std::string_view value, char *buffer, std::size_t capacity);

}  // namespace schemix::import::decl
