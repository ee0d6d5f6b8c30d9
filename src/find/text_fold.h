// The form in which Find compares texts: decoded as the store decodes them (UTF-8 when valid,
// otherwise Windows-1252), lower case, with the accents of the Latin letters taken off
// ("Müller" and "MULLER" both fold to "muller"; "ß" to "ss", "Æ" to "ae"). Letters outside the
// Latin ranges are kept as they are, lower-cased where they have a simple lower case.
//
// Folding also says where each folded byte came from in the decoded text, so a match found in
// the folded form can be highlighted in the text as shown, and where the words of a name start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace schemix::find {

struct FoldedText {
    std::string display;                    // the decoded text, UTF-8
    std::string folded;                     // the folded text, UTF-8
    std::vector<std::uint32_t> origin;      // for each folded byte, its character's offset in display;
                                            // one more entry at the end: display.size()
    std::vector<std::uint32_t> wordStarts;  // offsets in folded where a word starts, 0 first
};

// Folds the stored bytes of a text (trailing blanks are ignored). Words start after a blank or a
// punctuation mark, at a capital that follows a small letter or a digit ("CustomerID" has words
// at "Customer" and "ID"), at the last capital of a run followed by a small letter ("XMLFile":
// "XML", "File"), and where digits begin or end ("Phone2": "Phone", "2").
FoldedText foldText(std::string_view storedBytes);

// The same onto the ends of two pools, without the origins: the decoded text onto `display`, its
// folded form onto `folded`, and with `wordStarts` the word starts relative to that folded text.
void appendFolded(std::string_view storedBytes, std::string &display, std::string &folded,
                  std::vector<std::uint32_t> *wordStarts);

// The folded form alone, for queries and for texts that need no highlighting.
std::string folded(std::string_view bytes);

}  // namespace schemix::find
