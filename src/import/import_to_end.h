// One import run from start() to finish() without a timer: the command line, the tests and the
// benchmarks all drive an ImportProcess this way (the progress window runs the same steps from
// its timer, one slice per tick).
#pragma once

#include "import/import_process.h"

#include <functional>

namespace schemix::import {

enum class ImportEnd {
    Refused,    // start() refused the import: problem() says why, and nothing was touched
    Abandoned,  // a cancel came before the first line was read: nothing was kept
    Failed,     // a read, a write or an end step failed: problem() says how, nothing was kept
    Completed,  // the end of the file was reached, and the records are committed
    Cancelled,  // a cancel came between two slices: what was read is kept, once a record was made
    Stopped,    // a serial counter overflowed: what was read is kept (see overflow())
    // The commit reported an error, and the store read back holds the import (isCompleted()
    // tells whether all of the file), or what it holds could not be told: problem() says which.
    CommittedWithError,
    OutcomeUnknown,
};

struct ImportDriving {
    // Asked after start() and before every slice; true cancels the import. Empty: never.
    std::function<bool()> cancelRequested;
    // Called after start() and after every slice that leaves more to read, to show progress.
    std::function<void()> progressed;
};

// Starts `process`, reads its first line, runs its slices until it is no longer Running, and
// finishes it (abandon() instead when the cancel comes before the first line). The process tells
// the rest: problem(), count(), isCommitted(), ...
ImportEnd importToEnd(ImportProcess &process, const ImportDriving &driving = {});

}  // namespace schemix::import
