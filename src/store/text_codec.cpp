/*
 * Converts stored bytes to UTF-8 for display and back to Windows-1252, working on whole strings
 * with no state kept between calls. isValidUtf8 is the gate: displayText uses it to choose the
 * decoding for the entire text, and windows1252Bytes to refuse its input. Past that gate,
 * decodeUtf8At steps through the characters without checking them again, and appendUtf8 writes
 * code points out. visibleText builds on displayText, so its loop also walks valid UTF-8.
 */
#include "store/text_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace schemix {

namespace {

// Windows-1252 0x80..0x9F; the undefined 0x81, 0x8D, 0x8F, 0x90 and 0x9D keep their own values.
constexpr char16_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

Utf8Char decodeUtf8At(std::string_view utf8, std::size_t at)
{
    const auto c = static_cast<unsigned char>(utf8[at]);
    if (c < 0x80)
        return {c, 1};
    // The lead byte alone gives the length, and anything that is not a two- or three-byte lead
    // counts as four, which holds only for text already validated.
    const std::uint32_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82
    // AC starts with 2, becomes 0x82 and ends as 0x20AC.
    char32_t code = c & (0x3F >> (length - 1));
    for (std::uint32_t k = 1; k < length && at + k < utf8.size(); ++k)
        code = (code << 6) | (static_cast<unsigned char>(utf8[at + k]) & 0x3F);
    return {code, length};
}

void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length;
        char32_t cp;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            cp = c & 0x07;
        } else
            return false;
        // Checked before the continuation bytes are read, so a sequence cut off by the end of the
        // text is invalid and not read past.
        if (i + length > n)
            return false;
        for (int k = 1; k < length; ++k) {
            const auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000)
            || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string displayText(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    // One invalid sequence anywhere sends the whole text here, so even its well-formed UTF-8
    // sequences are then decoded byte by byte.
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            appendUtf8(out, kHighControls[c - 0x80]);
        else
            appendUtf8(out, c);
    }
    return out;
}

std::optional<std::string> windows1252Bytes(std::string_view utf8)
{
    if (!isValidUtf8(utf8))
        return std::nullopt;
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto [cp, length] = decodeUtf8At(utf8, i);
        i += length;
        // These code points equal their byte values. U+0080 to U+009F must go through the table
        // instead: U+0081 is found there and gives 0x81, but U+0080 is absent, because that slot
        // holds U+20AC, and the text is refused.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        int byte = -1;
        for (int k = 0; k < 32 && byte < 0; ++k)
            if (kHighControls[k] == cp)
                byte = 0x80 + k;
        if (byte < 0)
            return std::nullopt;
        out += static_cast<char>(byte);
    }
    return out;
}

bool isHiddenCharacter(char32_t code)
{
    // Tab, CR and LF count as hidden too, so visibleText yields a single line.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F
           || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

std::string visibleText(std::string_view bytes)
{
    // Printable ASCII reads the same in both encodings and hides nothing, so it is returned
    // without decoding; an empty text also leaves here.
    const bool plain = std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
    if (plain)
        return std::string(bytes);
    const std::string decoded = displayText(bytes);
    std::string out;
    out.reserve(decoded.size() + 8);
    for (std::size_t i = 0; i < decoded.size();) {
        const auto [code, length] = decodeUtf8At(decoded, i);
        if (!isHiddenCharacter(code)) {
            out.append(decoded, i, length);
        } else if (code < 0x20) {
            // The control pictures follow the order of the C0 codes: tab, 0x09, becomes U+2409.
            appendUtf8(out, 0x2400 + code);
        } else if (code == 0x7F) {
            appendUtf8(out, 0x2421);
        } else if (code <= 0x9F) {
            // Reached by a byte such as 0x81 in a Windows-1252 text, which displayText maps to
            // U+0081.
            appendUtf8(out, 0xFFFD);
        } else {
            // Only bidirectional controls remain, all of four hex digits, so the name takes six
            // characters and its terminator.
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
            appendUtf8(out, 0x27E8);
            out += name;
            appendUtf8(out, 0x27E9);
        }
        // Advances by the length of the character read, whatever the size of its replacement.
        i += length;
    }
    return out;
}

}  // namespace schemix
