// A reader turns the lines of a TXD file, one at a time and in order, into dictionary records.
// Two readers exist: the column rules of the classic layout and the declaration reader of the
// later layouts; the import chooses one before it empties anything (layout_chooser.h).
#pragma once

#include "import/record_sink.h"

#include <string_view>

namespace schemix::import {

class TxdReader {
public:
    virtual ~TxdReader() = default;
    // Handles one line: TXD:REC, exactly 300 bytes, blank-padded, or the line whole when
    // readsWholeLines(). After a line that made a serial counter overflow, the import stops
    // (counters().overflow() tells which table).
    virtual void handleLine(std::string_view record) = 0;
    // Whether handleLine() wants the line whole (up to the line file's 64 KiB) instead of TXD:REC.
    virtual bool readsWholeLines() const { return false; }
    // The file has ended (or the import was cancelled). Records still waiting for a later line
    // are dropped, as the classic rules say; a reader may complete nothing here.
    virtual void finish() {}
    virtual const SerialCounters &counters() const = 0;
};

}  // namespace schemix::import
