/*
 * Starts an import in steps that can each refuse it, and changes shared state only after the last
 * of them has passed.
 */
#include "shell/process_txd.h"

#include "import/import_process.h"
#include "platform/core/runtime.h"
#include "platform/qt/busy_cursor.h"
#include "shell/progress_window.h"
#include "store/globals.h"

namespace schemix::shell {

namespace {

void tell(const std::string &caption, const std::string &text)
{
    runtime::MessageBox box;
    box.caption = caption;
    box.icon = runtime::Icon::Exclamation;
    box.text = text;
    runtime::prompts().message(box);
}

}  // namespace

bool PROCESSTXD(const FixedText<64> &name)
{
    if (import::ImportProcess::isAnyRunning()) {
        tell("Import Running", "An import is already running. Wait until it has completed, or "
                               "cancel it, before you import another file.");
        return false;
    }
    auto process = std::make_unique<import::ImportProcess>(import::ImportOptions{name.str()});
    // Declared outside the block so that the busy cursor is gone again before a message box can
    // open.
    bool started = false;
    {
        // start() reads the whole file once to choose its reader before the window opens.
        const runtime::BusyCursor busy;
        started = process->start();
    }
    if (!started) {
        tell(process->problemCaption(), process->problem());
        return false;
    }
    TXDFILENAME = name;
    // No owner is kept here: the window takes over the process and deletes itself when it closes,
    // and its timer drives the import after this function has returned.
    auto *window = new ProgressWindow(std::move(process));
    window->show();
    return true;
}

}  // namespace schemix::shell
