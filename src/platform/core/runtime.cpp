/*
 * Message boxes and halts go through one replaceable pointer that starts at a console
 * implementation, whose halt runs the single stored hook before exiting.
 */
#include "platform/core/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace schemix::runtime {

namespace {

class ConsolePrompts : public Prompts {
public:
    int message(const MessageBox &box) override
    {
        std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
        return box.defaultButton;
    }
    [[noreturn]] void haltProgram(const std::string &exitMessage) override
    {
        std::fprintf(stderr, "%s\n", exitMessage.c_str());
        // Must precede std::exit, which never returns and destroys no local objects of the calling
        // functions.
        runHaltHook();
        std::exit(3);
    }
};

ConsolePrompts consolePrompts;
Prompts *current = &consolePrompts;
std::function<void()> haltHook;

}  // namespace

Prompts &prompts() { return *current; }
// Only the pointer is kept, so the caller's object must outlive its use here.
void setPrompts(Prompts *prompts) { current = prompts ? prompts : &consolePrompts; }

void setHaltHook(std::function<void()> hook) { haltHook = std::move(hook); }
std::function<void()> currentHaltHook() { return haltHook; }

void runHaltHook()
{
    if (haltHook)
        haltHook();
}

}  // namespace schemix::runtime
