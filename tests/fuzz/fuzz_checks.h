// What the fuzz targets check after each input, kept apart from libFuzzer so that a normal test
// can replay every input that once failed (tests/data/fuzz/<target>/). Each check returns an
// empty text when every invariant holds, or says which one broke.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace schemix {
class TableUse;
}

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
// the file is empty or the column rules make no record of its lines).
std::string checkClassicImport(std::string_view bytes);

// Any bytes as the store file of the current directory (which must be a scratch directory), read
// as every reading command reads it: the snapshot's opening checks, then the dictionary model and
// the export. Each either refuses with a warning's text or succeeds; it must not succeed on a
// file whose tables SQLite's own quick_check finds damaged, nor read other record counts than the
// tables hold, and the file must stay as it was, with nothing left beside it. The whole-file
// soundness check split in parts must not find sound a file that the whole check refuses.
std::string checkStoreReading(std::string_view bytes);

// The verdicts of the store's whole-file soundness check in its two forms, whole and split in
// parts, on the inputs checkStoreReading has read so far. The split form may refuse what the whole
// check accepts (the reader then checks whole, which costs only time); vouching for a file that
// the whole check refuses is a fault checkStoreReading reports.
struct SoundnessTally {
    std::int64_t inputs = 0;
    std::int64_t bothSound = 0;
    std::int64_t onlyWholeSound = 0;  // the split form refused a file the whole check accepts
};
const SoundnessTally &soundnessTally();

// For a run of many inputs in one directory (the import target): while it lives, the five tables
// of the store of the current directory are open, as a browse holds them, so that each import
// finds the store's connection with its schema read and its file checked instead of opening and
// checking it again; and the checks read the store through one read-only connection of their own
// instead of opening one per input.
// For a target that works in a scratch directory of its own: makes one under the temporary
// directory and enters it, makes every message box or halt of the program a fault of `target`
// (reading and importing never ask the user anything), and sets up the program's globals.
void enterScratchDirectory(const char *target);
// Tells `text` as a fault of `target` and aborts, which libFuzzer takes for a crash.
[[noreturn]] void fault(const char *target, const std::string &text);

class OpenStore {
public:
    OpenStore();
    ~OpenStore();
    OpenStore(const OpenStore &) = delete;
    OpenStore &operator=(const OpenStore &) = delete;

private:
    std::unique_ptr<TableUse> m_tables;
};

}  // namespace schemix::fuzz
