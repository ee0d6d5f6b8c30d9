// The words of a dictionary's declarations that both TXD readers and the model know: the data
// type keywords, and the flag words of file and key declarations with the letter each stores.
// The column rules look for ",WORD" from their fixed columns; the declaration reader compares the
// names of an attribute list with the words, in any case. Either way the words and their letters
// come from here, so the two readers cannot come to store a flag differently.
#pragma once

#include "store/ascii_case.h"
#include "store/fixed_text.h"
#include "store/records.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace schemix {

// Every data type keyword of the declaration syntax; Unknown is any other word.
enum class TypeKeyword {
    Byte,
    Short,
    UShort,
    Long,
    ULong,
    Signed,
    Unsigned,
    SReal,
    Real,
    BFloat4,
    BFloat8,
    Decimal,
    PDecimal,
    String,
    CString,
    PString,
    AString,
    BString,
    Date,
    Time,
    Memo,
    Blob,
    Group,
    Like,
    Any,
    Unknown,
};

// The keywords as written, in upper case and in the order of TypeKeyword.
inline constexpr std::array<std::string_view, static_cast<std::size_t>(TypeKeyword::Unknown)> kTypeWords = {
    "BYTE",    "SHORT",   "USHORT",  "LONG",     "ULONG",  "SIGNED",  "UNSIGNED", "SREAL",   "REAL",
    "BFLOAT4", "BFLOAT8", "DECIMAL", "PDECIMAL", "STRING", "CSTRING", "PSTRING",  "ASTRING", "BSTRING",
    "DATE",    "TIME",    "MEMO",    "BLOB",     "GROUP",  "LIKE",    "ANY"};

static_assert(kTypeWords[static_cast<std::size_t>(TypeKeyword::Decimal)] == "DECIMAL"
              && kTypeWords[static_cast<std::size_t>(TypeKeyword::Any)] == "ANY");

// The keyword that `word` is, in any case of its ASCII letters.
constexpr TypeKeyword typeKeywordOf(std::string_view word)
{
    for (std::size_t i = 0; i < kTypeWords.size(); ++i)
        if (equalsIgnoringCase(word, kTypeWords[i]))
            return static_cast<TypeKeyword>(i);
    return TypeKeyword::Unknown;
}

// One word of a declaration that sets a one-letter flag of its record: `letter` goes into `flag`
// when the word is written, or, for a word that turns a flag off, when it is not.
template <typename Record>
struct FlagWord {
    std::string_view word;
    FixedText<1> Record::*flag;
    std::string_view letter;
    bool storedWhenAbsent = false;
};

// The words of a file declaration (FILE,DRIVER(...),...,RECLAIM,THREAD).
inline constexpr std::array<FlagWord<FilesRecord>, 5> kFileFlagWords = {{
    {"RECLAIM", &FilesRecord::RECLAIM, "R"},
    {"BINDABLE", &FilesRecord::BINDABLE, "B"},
    {"CREATE", &FilesRecord::CREATE, "C"},
    {"THREAD", &FilesRecord::THREADED, "T"},
    {"OEM", &FilesRecord::OEM, "O"},
}};

// The words of a KEY or INDEX declaration (KEY(...),DUP,NOCASE,OPT,PRIMARY). A key is unique and
// case-sensitive unless it says otherwise.
inline constexpr std::array<FlagWord<KeysRecord>, 4> kKeyFlagWords = {{
    {"NOCASE", &KeysRecord::CASESENSITIVE, "C", true},
    {"OPT", &KeysRecord::EXCLUDENULLS, "E"},
    {"PRIMARY", &KeysRecord::PRIMARY, "P"},
    {"DUP", &KeysRecord::UNIQUE, "U", true},
}};

// The words of the attribute line or list that follows a KEY or INDEX declaration.
inline constexpr std::array<FlagWord<KeysRecord>, 1> kKeyAttributeFlagWords = {{
    {"AUTO", &KeysRecord::AUTONUMBER, "A"},
}};

// Stores the letter of each of `words` into `record`; `written(word)` tells whether the
// declaration holds the word.
template <typename Record, std::size_t N, typename Written>
void storeFlagLetters(Record &record, const std::array<FlagWord<Record>, N> &words, const Written &written)
{
    for (const FlagWord<Record> &word : words)
        if (written(word.word) != word.storedWhenAbsent)
            (record.*word.flag) = word.letter;
}

}  // namespace schemix
