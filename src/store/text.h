// The text helpers every layer uses: what a blank is, cutting blanks off a text, and ASCII case
// (store/ascii_case.h). Texts are bytes (of a code page or of UTF-8), never judged by the locale.
//
// Three ideas, each with one name:
//   - padding: the spaces that fill a fixed text on the right (clipped() cuts them);
//   - blanks: spaces and tabs, which stand around a name as the user or a dictionary writes it
//     (trimmed() cuts them at both ends);
//   - white space: blanks, and CR, LF, form feed and vertical tab, which separate the words of
//     the declaration syntax (trimmedWhiteSpace(), clippedWhiteSpace()).
#pragma once

#include "store/ascii_case.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace schemix {

constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

constexpr bool isWhiteSpace(char c) { return isBlank(c) || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The text without the spaces that pad it on the right (leading blanks and tabs stay). Eight
// bytes at a time, because most texts arrive padded to their field's or line's width.
inline std::string_view clipped(std::string_view text)
{
    constexpr std::uint64_t kEightSpaces = 0x2020202020202020ull;
    std::size_t end = text.size();
    while (end >= 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + end - 8, 8);
        if (word != kEightSpaces)
            break;
        end -= 8;
    }
    while (end > 0 && text[end - 1] == ' ')
        --end;
    return text.substr(0, end);
}

// The text without its leading and trailing blanks (spaces and tabs).
constexpr std::string_view trimmed(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The text without its trailing white space.
constexpr std::string_view clippedWhiteSpace(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && isWhiteSpace(text[end - 1]))
        --end;
    return text.substr(0, end);
}

// The text without its leading and trailing white space.
constexpr std::string_view trimmedWhiteSpace(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size() && isWhiteSpace(text[begin]))
        ++begin;
    return clippedWhiteSpace(text.substr(begin));
}

}  // namespace schemix
