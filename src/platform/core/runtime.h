// The seams of the runtime that code without widgets needs: message boxes and the end of the
// program. The desktop program installs Qt dialogs; the headless tool prints; tests script the
// answers and observe the end of the program without a real dialog or a real exit.
#pragma once

#include <functional>
#include <string>

namespace schemix::runtime {

enum class Icon { Information, Exclamation };

namespace Button {
constexpr int Ok = 1;
constexpr int Yes = 2;
constexpr int No = 4;
}  // namespace Button

struct MessageBox {
    std::string caption;
    Icon icon = Icon::Information;
    std::string text;          // UTF-8
    int buttons = Button::Ok;  // an or of Button values
    int defaultButton = Button::Ok;
};

class Prompts {
public:
    virtual ~Prompts() = default;
    // Shows a modal message box and returns the button pressed.
    virtual int message(const MessageBox &box) = 0;
    // Ends the whole program after showing the exit message: every window ends and the halt
    // hook runs (the programs close the store connections there, so what was not flushed is
    // rolled back). Never returns to the caller; a test implementation throws ProgramHalted
    // instead.
    [[noreturn]] virtual void haltProgram(const std::string &exitMessage) = 0;
};

struct ProgramHalted {
    std::string exitMessage;
};

// The prompts in use. Until a program installs its own, messages go to standard error, the
// default button is taken and haltProgram exits with status 3.
Prompts &prompts();
void setPrompts(Prompts *prompts);  // nullptr restores the default

// What must still happen when the program halts, just before the process ends. Each program's
// main registers it (the store's closing), so the runtime itself knows nothing above it.
void setHaltHook(std::function<void()> hook);  // an empty function removes it
std::function<void()> currentHaltHook();       // so that a scope can add to it and put it back
void runHaltHook();

}  // namespace schemix::runtime
