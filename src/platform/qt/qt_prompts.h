// Message boxes and the end of the program as the desktop program shows them: Qt message boxes
// over the active window.
#pragma once

#include "platform/core/runtime.h"

namespace schemix::runtime {

class QtPrompts : public Prompts {
public:
    // A modal box with the caption, the information or exclamation icon, the text and the
    // buttons; returns the button pressed. Closing the box counts as No when it offers No,
    // otherwise as its only or default button.
    int message(const MessageBox &box) override;
    // Shows the exit message, takes every window off the screen, runs the halt hook (the program
    // closes the store connections there, so that the store file is left valid and what was not
    // flushed is rolled back) and ends the process
    // with status 3, without returning and without running any window's close handling.
    [[noreturn]] void haltProgram(const std::string &exitMessage) override;
};

}  // namespace schemix::runtime
