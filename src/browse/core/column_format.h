// The columns of a list box, read from the list's format string. A format string is a run of
// column descriptions written one after another:
//
//     width  alignment  [|]  [M]  [~heading~ [alignment] [S(n)]]  @picture@  [?]
//
//     "66L|M~File Name~CS(40)@s30@?15L|M~Pre~C@s3@"
//
// width     decimal dialog units
// alignment L left, C centred, R right; of the data, and after the heading of the heading (a
//           heading without a letter is aligned like the data)
// |         a vertical rule at the right edge of the column
// M         the user may resize the column by dragging its right edge
// S(n)      accepted and kept; it changes nothing on screen (the width alone sizes a column)
// @sN@      a text of N characters: the cell shows the first N characters of its field
// @p...p@   a pattern; a pattern of blanks (@p p@) shows nothing: the one-unit columns that
//           carry a record id
// ?         the cell's whole text is offered as a tip when the column is too narrow for it
//
// The columns take the row's cells in order; cells behind the last column are not shown. Plain
// C++: the Qt list control turns the columns into header sections and cell texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace schemix::browse {

enum class ColumnAlignment { Left, Centre, Right };

struct ColumnPicture {
    enum class Kind { Text, Pattern };
    Kind kind = Kind::Text;
    int characters = 0;   // Text: how many characters the cell shows
    std::string pattern;  // Pattern: what stands between the two p's

    bool showsNothing() const { return kind == Kind::Pattern; }
};

struct ColumnFormat {
    int width = 0;  // dialog units
    ColumnAlignment dataAlignment = ColumnAlignment::Left;
    bool rightRule = false;
    bool resizable = false;
    bool hasHeading = false;
    std::string heading;
    ColumnAlignment headingAlignment = ColumnAlignment::Left;
    std::optional<int> headingSpace;  // the n of S(n)
    ColumnPicture picture;
    bool tipWhenClipped = false;  // `?`

    // The text a cell shows for `text` (already decoded to UTF-8): cut to the picture's
    // characters, or nothing for a pattern.
    std::string cellText(std::string_view text) const;
};

struct ColumnFormatResult {
    std::vector<ColumnFormat> columns;  // empty when the string could not be read
    std::string error;                  // what is wrong and where; empty on success
    bool ok() const { return error.empty(); }
};

// Reads a whole format string. A string that does not follow the syntax above gives no columns
// and an error naming the offset (from 0) of the first character that could not be read.
ColumnFormatResult parseColumnFormat(std::string_view format);

// The sum of the declared widths, in dialog units.
int totalWidth(const std::vector<ColumnFormat> &columns);

}  // namespace schemix::browse
