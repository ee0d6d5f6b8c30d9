/*
 * Prepares texts for SQL output: names are quoted with inner quotes doubled, comment texts are
 * flattened to one line, and unique names come from a set. Each candidate is cut to the byte limit
 * before it is looked up, so the set compares names exactly as they are handed out.
 */
#include "writers/sql_names.h"

#include "store/ascii_case.h"

namespace schemix::writers {

namespace {

std::string doubled(std::string_view text, char quote)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += quote;
    for (std::size_t at = 0;;) {
        const std::size_t found = text.find(quote, at);
        out.append(text.substr(at, found == std::string_view::npos ? std::string_view::npos : found + 1 - at));
        if (found == std::string_view::npos)
            break;
        out += quote;
        at = found + 1;
    }
    out += quote;
    return out;
}

// The first `bytes` bytes of `text`, or fewer so as not to split a UTF-8 character.
std::string cut(std::string_view text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return std::string(text);
    // text[bytes] is the first byte left out; while it continues a character the cut moves back.
    // After 62 ASCII letters and a two-byte letter, a limit of 63 becomes 62.
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return std::string(text.substr(0, bytes));
}

}  // namespace

std::string sqlIdentifier(std::string_view name) { return doubled(name, '"'); }

std::string sqlCommentText(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c == '\n' || c == '\r')
            c = ' ';
    return out;
}

bool UniqueNames::taken(std::string_view name) const { return m_taken.find(0, name).has_value(); }

std::string UniqueNames::claim(std::string_view wanted, std::initializer_list<std::string_view> fallbacks)
{
    std::string name = cut(wanted, kMaxBytes);
    if (m_taken.tryAdd(0, name, 0).second)
        return name;  // free: the usual case, one lookup
    bool found = false;
    for (const std::string_view fallback : fallbacks)
        if (!fallback.empty() && !taken(cut(fallback, kMaxBytes))) {
            name = cut(fallback, kMaxBytes);
            found = true;
            break;
        }
    for (int n = 2; !found; ++n) {
        // The suffix is taken off the limit first: "_2" leaves 61 bytes for the name, so the
        // number itself is never cut away.
        const std::string suffix = "_" + std::to_string(n);
        name = cut(wanted, kMaxBytes - suffix.size()) + suffix;
        found = !taken(name);
    }
    m_taken.tryAdd(0, name, 0);
    return name;
}

void UniqueNames::reserve(std::size_t names) { m_taken.reserve(names, names * 24); }

}  // namespace schemix::writers
