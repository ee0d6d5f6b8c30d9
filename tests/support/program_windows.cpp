/*
 * Searches the application's top-level widgets by type and returns the first match, which the
 * caller does not own.
 */
#include "support/program_windows.h"

#include "shell/app_frame.h"
#include "shell/progress_window.h"

#include <QApplication>

namespace schemix::test {

shell::AppFrame *theFrame()
{
    // A hidden frame is passed over, so one that closed but still exists is not returned.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *frame = qobject_cast<shell::AppFrame *>(window); frame && frame->isVisible())
            return frame;
    return nullptr;
}

shell::ProgressWindow *progressWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *progress = qobject_cast<shell::ProgressWindow *>(window))
            return progress;
    return nullptr;
}

}  // namespace schemix::test
