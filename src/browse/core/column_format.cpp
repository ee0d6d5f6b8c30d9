/*
 * Turns a list's format string into column records in one pass from left to right, without
 * backtracking. Each step looks at the character at a shared offset and moves past it only when it
 * matches, so the parts of a column must come in their fixed order. The first fault leaves its
 * message and offset in the reader and discards the columns read so far. Cutting a cell's text to
 * its picture counts UTF-8 characters, not bytes.
 */
#include "browse/core/column_format.h"

#include "store/text.h"

#include <numeric>

namespace schemix::browse {

namespace {

// Reads one format string from left to right; the first fault stops it.
class FormatReader {
public:
    explicit FormatReader(std::string_view text) : m_text(text) {}

    ColumnFormatResult read()
    {
        ColumnFormatResult result;
        if (m_text.empty())
            return fail("the format string is empty");
        while (!atEnd()) {
            ColumnFormat column;
            if (!readColumn(column))
                return fail(m_error);
            // Reached only for a complete column; after a fault fail() builds a fresh result, so
            // columns already collected are never returned.
            result.columns.push_back(std::move(column));
        }
        return result;
    }

private:
    bool readColumn(ColumnFormat &column)
    {
        const auto width = readNumber();
        if (!width || *width <= 0)
            return error("a column must start with its width");
        column.width = *width;
        const auto alignment = readAlignment();
        if (!alignment)
            return error("the width must be followed by L, C or R");
        column.dataAlignment = *alignment;
        column.rightRule = accept('|');
        column.resizable = accept('M');
        // Must come before readHeading(), which replaces it only when a letter follows the
        // heading: in "66L|M~File Name~CS(40)@s30@?" the data stays left and the heading becomes
        // centred.
        column.headingAlignment = column.dataAlignment;
        if (accept('~') && !readHeading(column))
            return false;
        if (!accept('@'))
            return error("a column needs a picture between two @");
        if (!readPicture(column.picture))
            return false;
        column.tipWhenClipped = accept('?');
        return true;
    }

    bool readHeading(ColumnFormat &column)
    {
        // The heading runs to the next ~, so it may hold @, | or digits but no ~ itself; "~~"
        // gives a heading that is present but empty.
        const std::size_t end = m_text.find('~', m_at);
        if (end == std::string_view::npos)
            return error("the heading has no closing ~");
        column.hasHeading = true;
        column.heading = std::string(m_text.substr(m_at, end - m_at));
        m_at = end + 1;
        if (const auto alignment = readAlignment())
            column.headingAlignment = *alignment;
        if (accept('S')) {
            if (!accept('('))
                return error("S must be followed by (n)");
            // Zero is accepted here, unlike for the width and the character count.
            const auto space = readNumber();
            if (!space)
                return error("S( must be followed by a number");
            if (!accept(')'))
                return error("S(n must be closed by )");
            column.headingSpace = *space;
        }
        return true;
    }

    // After the opening @: "sN@" or "p...p@".
    bool readPicture(ColumnPicture &picture)
    {
        if (accept('s')) {
            const auto characters = readNumber();
            if (!characters || *characters <= 0)
                return error("@s must be followed by the number of characters");
            picture.kind = ColumnPicture::Kind::Text;
            picture.characters = *characters;
        } else if (accept('p')) {
            const std::size_t end = m_text.find("p@", m_at);
            if (end == std::string_view::npos)
                return error("a pattern picture must end with p@");
            picture.kind = ColumnPicture::Kind::Pattern;
            picture.pattern = std::string(m_text.substr(m_at, end - m_at));
            if (!clipped(picture.pattern).empty())
                return error("only a pattern of blanks (@p p@) is supported");
            // Stops on the @ of "p@", not behind it, because the shared check below consumes the
            // closing @ for both kinds of picture.
            m_at = end + 1;
        } else {
            return error("the picture must be @sN@ or @p p@");
        }
        if (!accept('@'))
            return error("the picture has no closing @");
        return true;
    }

    // Gives nothing both when no digit stands here and when the number exceeds 100000. Testing
    // after each digit keeps the value small enough that the next multiplication cannot overflow.
    std::optional<int> readNumber()
    {
        const std::size_t start = m_at;
        long value = 0;
        while (!atEnd() && isAsciiDigit(m_text[m_at])) {
            value = value * 10 + (m_text[m_at] - '0');
            if (value > 100000)
                return std::nullopt;
            ++m_at;
        }
        if (m_at == start)
            return std::nullopt;
        return static_cast<int>(value);
    }

    std::optional<ColumnAlignment> readAlignment()
    {
        if (accept('L'))
            return ColumnAlignment::Left;
        if (accept('C'))
            return ColumnAlignment::Centre;
        if (accept('R'))
            return ColumnAlignment::Right;
        return std::nullopt;
    }

    bool accept(char c)
    {
        if (atEnd() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }

    bool atEnd() const { return m_at >= m_text.size(); }

    // Returns false so that a caller can report and leave in one statement; call it before the
    // offset moves on, as the message records it.
    bool error(const std::string &what)
    {
        m_error = what + " (at offset " + std::to_string(m_at) + ")";
        return false;
    }

    ColumnFormatResult fail(std::string what) const
    {
        ColumnFormatResult result;
        result.error = std::move(what);
        return result;
    }

    // Only a view: the caller's text must outlive the reader.
    std::string_view m_text;
    std::size_t m_at = 0;
    std::string m_error;
};

// Bytes of the first `characters` code points of UTF-8 text.
std::size_t prefixBytes(std::string_view text, int characters)
{
    std::size_t at = 0;
    for (int counted = 0; at < text.size() && counted < characters; ++counted) {
        // Steps over a lead byte, then over its continuation bytes (10xxxxxx), so no character is
        // split: two characters of "aéb" give 3 bytes. Shorter text gives its whole length.
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return at;
}

}  // namespace

std::string ColumnFormat::cellText(std::string_view text) const
{
    if (picture.showsNothing())
        return {};
    return std::string(text.substr(0, prefixBytes(text, picture.characters)));
}

ColumnFormatResult parseColumnFormat(std::string_view format) { return FormatReader(format).read(); }

int totalWidth(const std::vector<ColumnFormat> &columns)
{
    return std::accumulate(columns.begin(), columns.end(), 0,
                           [](int sum, const ColumnFormat &column) { return sum + column.width; });
}

}  // namespace schemix::browse
