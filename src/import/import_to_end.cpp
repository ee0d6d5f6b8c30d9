/*
 * Runs one import synchronously in the calling thread and folds the process's final state and the
 * last slice's outcome into a single ImportEnd.
 */
#include "import/import_to_end.h"

namespace schemix::import {

ImportEnd importToEnd(ImportProcess &process, const ImportDriving &driving)
{
    const auto cancelRequested = [&] { return driving.cancelRequested && driving.cancelRequested(); };
    const auto progressed = [&] {
        if (driving.progressed)
            driving.progressed();
    };
    if (!process.start())
        return ImportEnd::Refused;
    if (cancelRequested()) {
        process.abandon();
        return ImportEnd::Abandoned;
    }
    progressed();
    // A first line that cannot be read fails the import; finish() rolls it back.
    auto outcome = process.readFirstLine() ? SliceOutcome::Running : SliceOutcome::Stopped;
    bool cancelled = false;
    while (outcome == SliceOutcome::Running) {
        // cancel() is followed by no further slice, so outcome is still Running after the break;
        // only the flag tells a cancel from a stop.
        if (cancelRequested()) {
            process.cancel();
            cancelled = true;
            break;
        }
        outcome = process.runSlice();
        if (outcome == SliceOutcome::Running)
            progressed();
    }
    process.finish();
    // The process is asked before outcome is looked at, because the last slice can return
    // Completed and the commit in finish() still fail.
    if (process.hasFailed())
        return ImportEnd::Failed;
    if (process.outcomeUnknown())
        return ImportEnd::OutcomeUnknown;
    if (process.committedWithError())
        return ImportEnd::CommittedWithError;
    if (outcome == SliceOutcome::Completed)
        return ImportEnd::Completed;
    return cancelled ? ImportEnd::Cancelled : ImportEnd::Stopped;
}

}  // namespace schemix::import
