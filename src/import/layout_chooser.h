// Decides, before an import empties anything, which reader a TXD file needs: the column rules of
// the classic layout or the declaration reader of the later layouts. One pass over the file's
// lines, no records made; a file of a few megabytes takes a few milliseconds.
//
// The rule. A file is read by the declaration reader when it holds something the classic layout
// never has, which is any of:
//   1. a line starting with "[" that does not start with "[DICTIONARY]", "[FILES]" or
//      "[RELATIONS]" (a header such as "[VERSION2]", a subsection such as "[LONGDESC]", or
//      "[ALIASES]");
//   2. inside a record block, as the column rules track it (opened by the Record line, closed by a
//      line blank in columns 1 to 80, the line after a field line being its attribute line), a
//      field declaration whose type starts before column 28: a label in column 1, blanks, then a
//      data type keyword (BYTE, SHORT, USHORT, LONG, ULONG, SIGNED, UNSIGNED, SREAL, REAL,
//      BFLOAT4, BFLOAT8, DECIMAL, PDECIMAL, STRING, CSTRING, PSTRING, ASTRING, BSTRING, DATE,
//      TIME, MEMO, BLOB, GROUP, LIKE, ANY), in upper case;
//   3. outside a record block, a MEMO or BLOB declaration: a label in column 1, blanks, then MEMO
//      or BLOB;
//   4. a "!!>" attribute list (in column 1 or after blanks or tabs) where the column rules expect
//      no attribute line: not directly after a field line or a KEY or INDEX line, for example
//      after a FILE line or after a field whose type the column rules would not see;
//   5. outside a record block, a RECORD declaration written otherwise than the classic Record line
//      ("Record", 19 blanks, "RECORD"): a label in column 1, blanks or tabs, then RECORD, as in
//      "Record RECORD" or "Rec<tab>RECORD,PRE()".
// Every other file, and every file in the classic layout whatever its edge cases, is Classic. Only
// data type keywords count in rule 2, so the file, key and relation lines that the classic rules
// meet inside a record block that never closed do not count; a MEMO typed from column 28 inside a
// record block is an ordinary classic field. A file that cannot be read is Classic: the import
// then reports it as it reports any unreadable file.
#pragma once

#include "import/layout.h"

#include <string>
#include <string_view>

namespace schemix::import {

// Classic or Declarations for the file at `path`, by the rule above.
Layout chooseLayout(const std::string &path);

// The same rule over the bytes of a file. Lines end at LF, CRLF or a lone CR and are cut at 300
// bytes, as the import reads them.
Layout chooseLayoutOfText(std::string_view bytes);

} // namespace schemix::import
