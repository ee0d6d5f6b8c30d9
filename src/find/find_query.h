// A Find query run over the index: the best matches first, as many as asked for, grouped by kind.
//
// A query is one or more words, separated by blanks; case and accents do not matter. The first
// word ranks the results; every further word must occur somewhere in the record too: in any of
// its texts, or in the name or the prefix of its owning file ("number cust" finds the Number
// fields of the files whose name or prefix holds "cust"). A word with a colon is a prefix and a
// label as the dictionary writes them ("CUS:Num", "cus:", "CUR1:Amount"): it finds the fields and
// keys of the files whose whole prefix is the part before the colon (or, when no file has that
// prefix whole, whose FIL:PRE is its first three letters: DictionaryNames::filesWithPrefix) and
// whose name matches the part after it, and, as plain text, the key components and relation keys
// that hold the whole word.
//
// Ranks, best first, by the first word (its label part for a prefix:label word):
//   1 ExactName      a name equals it             (the names: a file's, field's or key's name,
//   2 NamePrefix     a name starts with it         a relation's parent and child file)
//   3 WordStart      a later word of a name starts with it ("num" in "CustomerNumber")
//   4 NameSubstring  a name holds it elsewhere
//   5 OtherColumn    another text holds it: prefix, driver, path, type, picture, message, help,
//                    key components, relation keys
// Within a rank: by kind (files, fields, keys, relations); then, in ranks 1 to 3, in the order of
// the matching name from the matching word on; then in the dictionary's order (files, and the
// fields and keys of one file, as the TXD file declares them). The first `limit` results in that order are
// then listed grouped by kind (files, fields, keys, relations), keeping their order within a kind.
//
// The query reads the index only as far as it needs for `limit` results: a word that starts
// names costs a binary search and the results themselves; only ranks 4 and 5 walk the entries.
#pragma once

#include "find/find_index.h"

#include <cstddef>
#include <string>
#include <vector>

namespace schemix::find {

enum class FindRank { ExactName = 1, NamePrefix, WordStart, NameSubstring, OtherColumn };
std::string_view rankName(FindRank rank);  // "exact name", "name prefix", ...

struct FindResult {
    FindKind kind;
    std::int32_t id;         // the record's SYSID in its table
    std::int32_t fileId;     // FIL:SYSID of the owning file; a file's own; 0 for a relation
    std::string file;        // the owning file's name; a file's own; a relation's parent file
    std::string label;       // "Customer", "CUR1:Number", "CUS:KeyId", "Customer -> Order" (a
                             // name that starts with its file's prefix and a colon as it is)
    FindColumn column;       // where the first word matched
    std::string text;        // that column's text as shown (UTF-8)
    std::size_t matchStart;  // the matched part of `text`, in bytes
    std::size_t matchLength;
    FindRank rank;
    std::uint8_t component = 0;  // the KFI:ORDER of the key component it matched in; else 0
};

struct FindQuery {
    std::string text;        // as typed, UTF-8 (other bytes are read as Windows-1252)
    std::size_t limit = 50;  // at most this many results
};

// An empty query, or one of blanks only, has no results.
std::vector<FindResult> runQuery(const FindIndex &index, const FindQuery &query);

}  // namespace schemix::find
