/*
 * Takes the text of a declared type apart and sorts type keywords by the kind of value they hold.
 * The parser reads left to right: the keyword, the parentheses directly behind it, then the
 * comma-separated attributes. Two scanners serve it, one finding a matching parenthesis and one
 * splitting at top-level commas, and both ignore what stands between apostrophes. Parentheses that
 * never close mark the result as cut, and a number that cannot be read becomes -1.
 */
#include "model/field_type.h"

#include "store/text.h"

namespace schemix::model {

namespace {

// The text inside the parentheses that open at text[open], quotes and nested parentheses
// respected; false when they never close.
bool enclosed(std::string_view text, std::size_t open, std::string_view &inside, std::size_t &close)
{
    // The scan starts on the opening parenthesis itself, which raises the depth to 1. In
    // "STRING(30)" it opens at 6 and closes at 9, so the inside is the two characters from 7.
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && c == '(')
            ++depth;
        else if (!quoted && c == ')' && --depth == 0) {
            inside = text.substr(open + 1, i - open - 1);
            close = i;
            return true;
        }
    }
    return false;
}

// Calls onItem(std::string_view) with each comma-separated item of `list`, trimmed, quotes and
// nested parentheses respected; an empty list is one empty item.
template <typename OnItem>
void eachArgument(std::string_view list, OnItem onItem)
{
    int depth = 0;
    bool quoted = false;
    std::size_t start = 0;
    // Runs one step past the end so that the last item is handed over too: "11,2" gives "11" at
    // the comma and "2" at the end.
    for (std::size_t i = 0; i <= list.size(); ++i) {
        const char c = i < list.size() ? list[i] : '\0';  // the end closes the last item, open or not
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && c == '(')
            ++depth;
        else if (!quoted && c == ')')
            --depth;
        else if ((!quoted && depth == 0 && c == ',') || i == list.size()) {
            onItem(trimmed(list.substr(start, i - start)));
            start = i + 1;
        }
    }
}

std::vector<std::string> splitArguments(std::string_view list)
{
    // Empty parentheses give one empty string, not an empty vector.
    std::vector<std::string> items;
    eachArgument(list, [&](std::string_view item) { items.emplace_back(item); });
    return items;
}

int wholeNumber(std::string_view text)
{
    text = trimmed(text);
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow.
    if (text.empty() || text.size() > 9)
        return -1;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

int FieldType::number(std::size_t argument) const
{
    // An argument that is absent and one that is not a plain number both give -1.
    return argument < arguments.size() ? wholeNumber(arguments[argument]) : -1;
}

ValueKind valueKindOf(TypeKeyword keyword)
{
    switch (keyword) {
    case TypeKeyword::Byte:
    case TypeKeyword::Short:
    case TypeKeyword::UShort:
    case TypeKeyword::Long:
    case TypeKeyword::ULong:
    case TypeKeyword::Signed:
    case TypeKeyword::Unsigned:
    case TypeKeyword::SReal:
    case TypeKeyword::Real:
    case TypeKeyword::BFloat4:
    case TypeKeyword::BFloat8:
    case TypeKeyword::Decimal:
    case TypeKeyword::PDecimal: return ValueKind::Number;
    case TypeKeyword::String:
    case TypeKeyword::CString:
    case TypeKeyword::PString:
    case TypeKeyword::AString:
    case TypeKeyword::BString:
    case TypeKeyword::Memo: return ValueKind::Text;
    case TypeKeyword::Date: return ValueKind::Date;
    case TypeKeyword::Time: return ValueKind::Time;
    case TypeKeyword::Blob: return ValueKind::Binary;
    case TypeKeyword::Any: return ValueKind::Any;
    case TypeKeyword::Group:
    case TypeKeyword::Like:
    case TypeKeyword::Unknown: break;
    }
    return ValueKind::None;
}

bool holdsWholeNumbers(TypeKeyword keyword)
{
    // Only the keyword counts: a DECIMAL declared without decimals is still not whole.
    switch (keyword) {
    case TypeKeyword::Byte:
    case TypeKeyword::Short:
    case TypeKeyword::UShort:
    case TypeKeyword::Long:
    case TypeKeyword::ULong:
    case TypeKeyword::Signed:
    case TypeKeyword::Unsigned: return true;
    default: return false;
    }
}

FieldType parseFieldType(std::string_view text)
{
    FieldType type;
    text = trimmed(text);
    std::size_t end = 0;
    while (end < text.size() && (isAsciiLetterOrDigit(text[end]) || text[end] == '_'))
        ++end;
    type.word = upperedAscii(text.substr(0, end));
    type.keyword = typeKeywordOf(type.word);

    std::size_t rest = end;
    if (rest < text.size() && text[rest] == '(') {
        std::string_view inside;
        std::size_t close = 0;
        if (!enclosed(text, rest, inside, close)) {
            // The keyword stays usable, but the arguments remain empty and no attribute is read.
            type.cut = true;
            return type;
        }
        type.arguments = splitArguments(inside);
        rest = close + 1;
    }
    // The attributes after the type: only DIM changes what a column holds.
    // Read in place: nearly every type has no attribute at all.
    eachArgument(text.substr(rest), [&](std::string_view word) {
        // The text left after the type begins with a comma, as in ",DIM(4)", so the first item is
        // empty and falls out here by its length.
        if (type.cut || word.size() < 4 || (word.substr(0, 3) != "DIM" && word.substr(0, 3) != "dim"))
            return;
        std::string_view inside;
        std::size_t close = 0;
        const std::size_t open = word.find('(');
        // Blanks may stand between DIM and its parenthesis. An unclosed "DIM(2" arrives here as
        // the last item and sets the cut mark.
        if (open == std::string_view::npos || trimmed(word.substr(3, open - 3)).size() != 0
            || !enclosed(word, open, inside, close)) {
            type.cut = true;  // what follows is not read
            return;
        }
        // A size that cannot be read is stored as -1, so the number of dimensions still holds.
        eachArgument(inside, [&](std::string_view size) { type.dimensions.push_back(wholeNumber(size)); });
    });
    return type;
}

}  // namespace schemix::model
