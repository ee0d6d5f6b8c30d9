// One pass over a TXD file before an import touches anything: which reader the file needs (the
// layout chooser's rule) and whether that reader would make any record of it at all, so that a
// file that is no dictionary (random bytes, a letter) is refused instead of emptying the tables.
// Choosing reads the whole file with both readers (the declaration reader stops early once the
// column rules have settled the choice), and may keep what each made of it; with a
// layout requested, only that reader is run, and only until it has made its first record. Memory is bounded by the dictionary's limits
// (layout_chooser.h), whatever the file's size, and nothing here throws.
#pragma once

#include "import/kept_reading.h"
#include "import/layout.h"

#include <memory>
#include <string>
#include <string_view>

namespace schemix::import {

struct TxdSurvey {
    Layout layout = Layout::Classic;  // the reader the import uses: chosen, or as requested
    bool anyLine = false;
    bool classicRecords = false;      // the column rules make a record of some line
    bool declarationRecords = false;  // the declaration reader does
    int readError = 0;                // errno when the file could not be opened or read to its end
    bool outOfMemory = false;
    // With KeepReading::Yes, a layout chosen and the file read whole: what the chosen reader made
    // of it, for the import (kept_reading.h). Null otherwise, or when memory ran out keeping it.
    std::shared_ptr<const KeptReading> reading;

    bool isComplete() const { return readError == 0 && !outOfMemory; }
    // The file has lines and none that the reader of `layout` turns into a record. (A file without
    // any line is not refused: it empties the tables and ends cancelled.)
    bool holdsNoDeclarations() const
    {
        return anyLine && !(layout == Layout::Declarations ? declarationRecords : classicRecords);
    }
};

enum class KeepReading { No, Yes };

// `requested` Auto lets the chooser decide; Classic or Declarations are taken as given, and then
// only that reader is asked about records.
TxdSurvey surveyTxdFile(const std::string &path, Layout requested = Layout::Auto,
                        KeepReading keep = KeepReading::No) noexcept;
TxdSurvey surveyTxdText(std::string_view bytes, Layout requested = Layout::Auto) noexcept;

}  // namespace schemix::import
