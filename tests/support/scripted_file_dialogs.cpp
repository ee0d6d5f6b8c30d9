/*
 * Takes the place of the program's file dialogs while the object lives and answers at once,
 * without a window.
 */
#include "support/scripted_file_dialogs.h"

namespace schemix::test {

ScriptedFileDialogs::ScriptedFileDialogs() { runtime::setFileDialogs(this); }
ScriptedFileDialogs::~ScriptedFileDialogs() { runtime::setFileDialogs(nullptr); }

std::optional<QString> ScriptedFileDialogs::openFile(QWidget *, const QString &title, const QString &qtFilter,
                                                     const QString &proposed)
{
    asked << title << qtFilter << proposed;
    // Runs before choice is read, so the callback can still set the answer.
    if (whileOpen)
        whileOpen();
    return choice;
}

}  // namespace schemix::test
