// Start-up of the desktop program: the runtime (Qt and its message boxes), the shared globals,
// the procedures, then MAIN; when MAIN returns, every window still open ends and the store file
// is closed.
#include "import/import_process.h"
#include "platform/core/runtime.h"
#include "platform/qt/qt_prompts.h"
#include "shell/main_procedure.h"
#include "shell/procedure_table.h"
#include "store/globals.h"
#include "store/table.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Schemix"));
    // The program ends when MAIN returns, not when some last window happens to close.
    QApplication::setQuitOnLastWindowClosed(false);

    schemix::runtime::QtPrompts prompts;
    schemix::runtime::setPrompts(&prompts);
    schemix::runtime::setHaltHook(&schemix::store::closeAllStores);
    schemix::initialiseGlobals();
    schemix::shell::registerProcedures();

    schemix::shell::MAIN();

    // An import still running when the frame closes keeps nothing: the program ends in the
    // middle of it, as a crash would, and the store keeps the dictionary from before. Then the
    // windows outside the frame (its progress window) end with the program.
    schemix::import::ImportProcess::abandonRunning();
    QApplication::closeAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    schemix::store::closeAllStores();
    schemix::runtime::setHaltHook({});
    schemix::runtime::setPrompts(nullptr);
    return 0;
}
