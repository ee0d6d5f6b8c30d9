// A text as a JSON string, for the tools that write JSON lines (the export, find, the comparison).
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace schemix {

// Writes `text` quoted, with quotes, backslashes and every hidden character (text_codec.h:
// control and bidirectional characters) escaped as \uXXXX; the other bytes are written as they
// are: the caller passes UTF-8.
void writeJsonString(std::ostream &out, std::string_view text);
// The same appended to `out`: a whole line is built so and written at once.
void appendJsonString(std::string &out, std::string_view text);

}  // namespace schemix
