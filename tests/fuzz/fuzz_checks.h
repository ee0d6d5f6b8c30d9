// What the fuzz targets check after each input, kept apart from libFuzzer so that a normal test
// can replay every input that once failed (tests/data/fuzz/<target>/). Each check returns an
// empty text when every invariant holds, or says which one broke.
#pragma once

#include <string>
#include <string_view>

namespace schemix::fuzz {

// The declaration reader over the lines as the import cuts them: serial numbers 1, 2, 3 ... per
// table, no component order 0, no more records than the lines allow, the chooser's choice the
// same on every pass, and the first pass of the import agreeing with the reader on whether the
// file holds any record.
std::string checkDeclarationReader(std::string_view bytes);

// The chooser and the classic reader through a real import into the store of the current
// directory (which must be a scratch directory): the store afterwards holds unique SYSIDs in
// 1..32767, no KeyFields ORDER of 0, no more records than the lines allow, exactly what the import
// counted, and nothing changed when the import refused the file (which it must do exactly when
// the column rules make no record of a file that has lines).
std::string checkClassicImport(std::string_view bytes);

} // namespace schemix::fuzz
