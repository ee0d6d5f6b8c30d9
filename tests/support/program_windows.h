// The program's own top-level windows, as a test finds them among every top-level widget.
#pragma once

namespace schemix::shell {
class AppFrame;
class ProgressWindow;
}  // namespace schemix::shell

namespace schemix::test {

// The frame that is shown; nullptr before the program has shown one or after it closed.
shell::AppFrame *theFrame();

// The progress window of an import, shown or not; nullptr when there is none.
shell::ProgressWindow *progressWindow();

}  // namespace schemix::test
