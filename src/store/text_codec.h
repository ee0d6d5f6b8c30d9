// Texts of a dictionary are kept as the file's bytes. Wherever one is shown or exported it is
// decoded: as UTF-8 when its bytes are valid UTF-8, otherwise as Windows-1252 (the five bytes that
// code page leaves undefined map to the same code points, as in Latin-1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace schemix {

bool isValidUtf8(std::string_view bytes);
std::string displayText(std::string_view bytes);  // UTF-8, every character as it is

// Characters a stored text may hold that must never reach a screen or a written file as they
// are: the control characters (C0, DEL, C1), which end strings, break file formats or vanish,
// and the bidirectional controls (U+202A..U+202E, U+2066..U+2069, U+200E, U+200F, U+061C), which
// reorder the text around them.
bool isHiddenCharacter(char32_t code);
// displayText() with every hidden character replaced by a visible stand-in: a C0 control or DEL
// by its control picture ("␀" for NUL, U+2400..U+2421), a C1 control by U+FFFD, a bidirectional
// control by its code in angle brackets ("⟨U+202E⟩"). What the browses, Find, the diagram and
// every writer show of a stored text; the store itself keeps the bytes as they were.
std::string visibleText(std::string_view bytes);
// The Windows-1252 bytes of a UTF-8 text (the reverse of displayText for a text that is not
// UTF-8); nullopt when the text is no valid UTF-8 or holds a character that code page lacks.
std::optional<std::string> windows1252Bytes(std::string_view utf8);

// One character of a text known to be valid UTF-8: its code point and how many bytes it takes.
struct Utf8Char {
    char32_t code;
    std::uint32_t length;
};
Utf8Char decodeUtf8At(std::string_view utf8, std::size_t at);
void appendUtf8(std::string &out, char32_t code);

}  // namespace schemix
