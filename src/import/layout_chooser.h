// Decides, before an import empties anything, which reader a TXD file needs: the column rules of
// the classic layout or the declaration reader of the later layouts. One pass over the file's
// lines through a buffer of fixed size, no records made; a file of a few megabytes takes a few
// milliseconds, and a file of any size takes the same memory.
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
//      no attribute line: not directly after a field line, a KEY or INDEX line or a file line,
//      for example after a key's attribute line or after a field whose type the column rules
//      would not see (a list right after a file line is one the column rules pass over, as they
//      do in dictionaries of the classic arrangement that give each file a "!!> IDENT(n)");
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

// Follows the lines of a file, in order, with the reading state of the column rules, and tells
// when a line is one the classic layout never has. Each line is given without its line end and
// cut at 300 bytes, as the column rules see it.
class LayoutEvidence {
public:
    bool isLaterLayout(std::string_view line);

private:
    bool isLaterRecordBlockLine(std::string_view line);

    bool m_recordBlock = false;
    bool m_relationsSection = false;
    bool m_fieldPending = false;
    bool m_keyPending = false;
    bool m_afterFileLine = false;
};

// Classic or Declarations for the file at `path`, by the rule above. Never throws.
Layout chooseLayout(const std::string &path) noexcept;

// The same rule over the bytes of a file. Lines end at LF, CRLF or a lone CR, as the import
// reads them.
Layout chooseLayoutOfText(std::string_view bytes) noexcept;

} // namespace schemix::import
