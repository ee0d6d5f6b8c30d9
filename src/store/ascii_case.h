// Names in a dictionary (files, keys, fields, tables) compare without regard to the case of ASCII
// letters. Every other byte (of a code page or of UTF-8) compares as it is, so that no answer
// depends on the locale the program runs in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace schemix {

constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool isAsciiLetterOrDigit(char c) { return isAsciiLetter(c) || isAsciiDigit(c); }

constexpr char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// Hash and equality of hashed maps keyed by such names. Both are transparent: a lookup by a
// string_view neither copies nor lowers the text.
struct AsciiCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept
    {
        std::size_t hash = 14695981039346656037ull;  // FNV-1a over the lowered bytes
        for (const char c : text) {
            hash ^= static_cast<unsigned char>(lowerAscii(c));
            hash *= 1099511628211ull;
        }
        return hash;
    }
};
struct AsciiCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept
    {
        return equalsIgnoringCase(a, b);
    }
};

// `text` with its ASCII capitals made small: a key under which names that compare equal meet.
inline std::string loweredAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = lowerAscii(c);
    return out;
}

// `text` with its ASCII small letters made capitals: a keyword as the syntax spells it.
inline std::string upperedAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = upperAscii(c);
    return out;
}

}  // namespace schemix
