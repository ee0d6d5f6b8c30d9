// MAIN: opens the main frame and serves it until it is closed.
#pragma once

namespace schemix::shell {

// Opens the frame, serves its events until it closes, then the return step (RESPONSECODE := 2).
// Windows that are still open when the frame has closed are the caller's to end.
void MAIN();

} // namespace schemix::shell
