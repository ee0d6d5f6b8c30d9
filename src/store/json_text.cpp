#include "store/json_text.h"

#include "store/text_codec.h"

#include <cstdio>

namespace schemix {

namespace {

// The bytes that may begin something to escape: ASCII controls, quote, backslash, DEL, and the
// lead bytes of the hidden characters past ASCII (C1 controls, U+061C, U+200E.., U+202A..,
// U+2066..).
bool mayNeedEscape(unsigned char c)
{
    return c < 0x20 || c == '"' || c == '\\' || c == 0x7F || c == 0xC2 || c == 0xD8 || c == 0xE2;
}

void appendEscaped(std::string &out, char32_t code)
{
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code));
    out += escaped;
}

}  // namespace

void appendJsonString(std::string &out, std::string_view text)
{
    out += '"';
    std::size_t plain = 0;  // the start of the run of bytes that need no escape
    const auto flush = [&](std::size_t end) {
        if (end > plain)
            out.append(text.data() + plain, end - plain);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!mayNeedEscape(c))
            continue;
        if (c >= 0x80) {
            // A hidden character (a C1 control, a bidirectional control) as its escape: the JSON
            // keeps it, and no reader of the file sees it act on the text around it.
            const std::size_t length = c == 0xE2 ? 3 : 2;
            if (i + length > text.size() || !isValidUtf8(text.substr(i, length)))
                continue;
            const Utf8Char decoded = decodeUtf8At(text, i);
            if (!isHiddenCharacter(decoded.code))
                continue;
            flush(i);
            appendEscaped(out, decoded.code);
            i += decoded.length - 1;
            plain = i + 1;
            continue;
        }
        flush(i);
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: appendEscaped(out, c);
        }
    }
    flush(text.size());
    out += '"';
}

void writeJsonString(std::ostream &out, std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    appendJsonString(quoted, text);
    out << quoted;
}

}  // namespace schemix
