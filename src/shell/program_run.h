// What the desktop program sets up around MAIN, as one object: the message boxes, the halt hook
// that closes the store, no settings kept between runs (no_saved_settings.h), the shared globals
// and the procedures. Its end abandons an import still running (rolled back: the store keeps the
// dictionary it had), closes the windows still open outside the frame and then every store
// connection, so that the store file is left valid. main.cpp starts the program through it; so
// do the end-to-end test and the screenshot tool, so that they run the program as a user does.
#pragma once

#include "platform/qt/qt_prompts.h"
#include "platform/qt/no_saved_settings.h"

namespace schemix::shell {

class ProgramRun {
public:
    // `prompts`: the message boxes to use; nullptr for Qt's. A QApplication must exist.
    explicit ProgramRun(runtime::Prompts *prompts = nullptr);
    ~ProgramRun();
    ProgramRun(const ProgramRun &) = delete;
    ProgramRun &operator=(const ProgramRun &) = delete;

private:
    runtime::NoSavedSettings m_settings;
    runtime::QtPrompts m_qtPrompts;
};

}  // namespace schemix::shell
