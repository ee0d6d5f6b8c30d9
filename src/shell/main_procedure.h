// MAIN: opens the main frame and serves it until it is closed.
#pragma once

#include <QString>

namespace schemix::shell {

// Opens the frame, serves its events until it closes, then the return step (RESPONSECODE := 2).
// Windows that are still open when the frame has closed are the caller's to end.
// `startPath`, the program's argument: a directory becomes the current one before the frame
// opens; another path is a TXD file, opened in the import window once the frame is open
// (AppFrame::openTxdFile).
void MAIN(const QString &startPath = {});

}  // namespace schemix::shell
