// Building TXD text in the tests: lines with texts at fixed columns, and a generated classic
// dictionary of any size.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace schemix::test {

// A line with each text starting at the given 1-based column, blanks elsewhere.
std::string at(std::initializer_list<std::pair<int, std::string_view>> pieces);

// A field line of the classic layout: the label in column 1, the type from `column`.
std::string field(std::string_view label, std::string_view type, int column = 28);

// A classic dictionary of one file "Big" with `fields` LONG fields, each followed by its empty
// attribute line: about 33 bytes a field. With `keyPerField` every field also has a key of its
// own, declared before the record, so that every table but Relations fills.
std::string classicDictionary(int fields, bool keyPerField = false);

// One file of the classic layout with a DRVX driver: its key lines (whole lines, as the file has
// them) before the record, and a LONG field for each name, each key and field line followed by
// its attribute line.
std::string classicFile(const char *name, const char *prefix, const std::vector<std::string> &keys,
                        const std::vector<std::string> &fields);

}  // namespace schemix::test
