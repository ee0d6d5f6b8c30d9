// Texts of a dictionary are kept as the file's bytes. Wherever one is shown or exported it is
// decoded: as UTF-8 when its bytes are valid UTF-8, otherwise as Windows-1252 (the five bytes that
// code page leaves undefined map to the same code points, as in Latin-1).
#pragma once

#include <string>
#include <string_view>

namespace schemix {

bool isValidUtf8(std::string_view bytes);
std::string displayText(std::string_view bytes);  // UTF-8 for showing or exporting

} // namespace schemix
