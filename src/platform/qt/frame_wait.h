// How a window called directly from the frame runs: its caller waits for it in a nested event
// loop, as a modal dialog's caller does, but the window is not modal, so every other window of
// the program (the browses open in the frame among them) goes on answering meanwhile. Whatever
// the caller's own window must not do in the meantime, it refuses itself.
#pragma once

class QDialog;
class QWidget;

namespace schemix::runtime {

// Shows `dialog` without modality and returns its result once it has finished (or is gone).
int waitForDialog(QDialog &dialog);

// Returns once `window` (shown already) has been closed and deleted; at once when it is gone.
void waitUntilDeleted(QWidget *window);

}  // namespace schemix::runtime
