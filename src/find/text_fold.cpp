#include "find/text_fold.h"

#include "store/fixed_text.h"
#include "store/text_codec.h"
#include "store/text.h"

#include <algorithm>

namespace schemix::find {

namespace {

enum class CharClass { Other, Lower, Upper, Digit };

// U+00C0..U+00FF without their accents, lower case; "" keeps the character (the signs × and ÷).
constexpr const char *kLatin1[64] = {"a", "a", "a", "a", "a",  "a",  "ae", "c", "e", "e", "e",  "e", "i",
                                     "i", "i", "i", "d", "n",  "o",  "o",  "o", "o", "o", "",   "o", "u",
                                     "u", "u", "u", "y", "th", "ss", "a",  "a", "a", "a", "a",  "a", "ae",
                                     "c", "e", "e", "e", "e",  "i",  "i",  "i", "i", "d", "n",  "o", "o",
                                     "o", "o", "o", "",  "o",  "u",  "u",  "u", "u", "y", "th", "y"};

// U+0100..U+017F by ranges of one base letter.
struct LatinRange {
    char32_t first, last;
    const char *base;
};
constexpr LatinRange kLatinExtended[] = {{0x100, 0x105, "a"}, {0x106, 0x10D, "c"},  {0x10E, 0x111, "d"},
                                         {0x112, 0x11B, "e"}, {0x11C, 0x123, "g"},  {0x124, 0x127, "h"},
                                         {0x128, 0x131, "i"}, {0x132, 0x133, "ij"}, {0x134, 0x135, "j"},
                                         {0x136, 0x138, "k"}, {0x139, 0x142, "l"},  {0x143, 0x14B, "n"},
                                         {0x14C, 0x151, "o"}, {0x152, 0x153, "oe"}, {0x154, 0x159, "r"},
                                         {0x15A, 0x161, "s"}, {0x162, 0x167, "t"},  {0x168, 0x173, "u"},
                                         {0x174, 0x175, "w"}, {0x176, 0x178, "y"},  {0x179, 0x17E, "z"},
                                         {0x17F, 0x17F, "s"}};

bool isUpperExtended(char32_t code)
{
    if (code == 0x178)
        return true;
    if ((code >= 0x139 && code <= 0x148) || (code >= 0x179 && code <= 0x17E))
        return code % 2 == 1;
    return code % 2 == 0 && code != 0x138;
}

// The folded form of one character, appended to `out`, and its class for the word rule.
CharClass foldChar(char32_t code, std::string &out)
{
    if (code < 0x80) {
        const char c = static_cast<char>(code);
        out += lowerAscii(c);
        if (c >= 'A' && c <= 'Z')
            return CharClass::Upper;
        if (c >= 'a' && c <= 'z')
            return CharClass::Lower;
        return isAsciiDigit(c) ? CharClass::Digit : CharClass::Other;
    }
    if (code >= 0xC0 && code <= 0xFF && kLatin1[code - 0xC0][0] != '\0') {
        out += kLatin1[code - 0xC0];
        return code < 0xDF ? CharClass::Upper : CharClass::Lower;
    }
    if (code >= 0x100 && code <= 0x17F) {
        for (const LatinRange &range : kLatinExtended)
            if (code >= range.first && code <= range.last) {
                out += range.base;
                return isUpperExtended(code) ? CharClass::Upper : CharClass::Lower;
            }
    }
    if (code == 0x192) {  // the florin sign of Windows-1252, a small f
        out += 'f';
        return CharClass::Lower;
    }
    // Greek and Cyrillic capitals have their small letters at fixed distances.
    if ((code >= 0x391 && code <= 0x3A9 && code != 0x3A2) || (code >= 0x410 && code <= 0x42F)) {
        appendUtf8(out, code + 0x20);
        return CharClass::Upper;
    }
    if (code >= 0x400 && code <= 0x40F) {
        appendUtf8(out, code + 0x50);
        return CharClass::Upper;
    }
    appendUtf8(out, code);
    const bool letter = (code >= 0x3B1 && code <= 0x3C9) || (code >= 0x430 && code <= 0x45F);
    return letter ? CharClass::Lower : CharClass::Other;
}

bool startsWord(CharClass here, CharClass before, CharClass after)
{
    if (here == CharClass::Other)
        return false;
    if (before == CharClass::Other)
        return true;
    if (here == CharClass::Digit)
        return before != CharClass::Digit;
    if (before == CharClass::Digit)
        return true;
    if (here == CharClass::Upper)
        return before == CharClass::Lower || (before == CharClass::Upper && after == CharClass::Lower);
    return false;
}

// Folds the decoded `display` onto the end of `out`. With `origin`, notes for each folded byte
// the offset of its character in display (and display.size() at the end); with `wordStarts`, the
// offsets (from the start of this text's folded bytes) where words start, 0 always first.
void foldDisplay(std::string_view display, std::string &out, std::vector<std::uint32_t> *origin,
                 std::vector<std::uint32_t> *wordStarts)
{
    const std::size_t base = out.size();
    CharClass before = CharClass::Other;
    CharClass here = CharClass::Other;
    std::uint32_t hereAt = 0;
    bool haveHere = false;
    // A word start depends on the next character too, so each is decided one character late.
    auto decide = [&](CharClass after) {
        if (wordStarts && haveHere && hereAt != 0 && startsWord(here, before, after))
            wordStarts->push_back(hereAt);
    };
    if (wordStarts)
        wordStarts->push_back(0);
    for (std::size_t at = 0; at < display.size();) {
        const auto c = static_cast<unsigned char>(display[at]);
        const Utf8Char decoded = c < 0x80 ? Utf8Char{c, 1} : decodeUtf8At(display, at);
        const auto foldedAt = static_cast<std::uint32_t>(out.size() - base);
        const CharClass kind = foldChar(decoded.code, out);
        decide(kind);
        before = haveHere ? here : CharClass::Other;
        here = kind;
        hereAt = foldedAt;
        haveHere = true;
        if (origin)
            origin->resize(out.size() - base, static_cast<std::uint32_t>(at));
        at += decoded.length;
    }
    decide(CharClass::Other);
    if (origin)
        origin->push_back(static_cast<std::uint32_t>(display.size()));
}

}  // namespace

FoldedText foldText(std::string_view storedBytes)
{
    FoldedText text;
    text.display = visibleText(clipped(storedBytes));
    foldDisplay(text.display, text.folded, &text.origin, &text.wordStarts);
    return text;
}

void appendFolded(std::string_view storedBytes, std::string &display, std::string &folded,
                  std::vector<std::uint32_t> *wordStarts)
{
    const std::string_view stored = clipped(storedBytes);
    // Printable ASCII, as nearly every text of a dictionary is, is shown as it is stored and
    // folds by lowering its capitals; only a name needs its word starts found.
    if (!wordStarts && std::all_of(stored.begin(), stored.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
        display += stored;
        for (const char c : stored)
            folded += lowerAscii(c);
        return;
    }
    const std::size_t displayAt = display.size();
    display += visibleText(stored);
    foldDisplay(std::string_view(display).substr(displayAt), folded, nullptr, wordStarts);
}

std::string folded(std::string_view bytes)
{
    std::string out;
    foldDisplay(visibleText(bytes), out, nullptr, nullptr);
    return out;
}

}  // namespace schemix::find
