#include "store/json_text.h"

#include <cstdio>

namespace schemix {

void appendJsonString(std::string &out, std::string_view text)
{
    out += '"';
    std::size_t plain = 0;  // the start of the run of bytes that need no escape
    const auto flush = [&](std::size_t end) {
        if (end > plain)
            out.append(text.data() + plain, end - plain);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20)
            continue;
        flush(i);
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        }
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

} // namespace schemix
