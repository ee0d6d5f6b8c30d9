// Start-up of the desktop program: the runtime (Qt and its message boxes), the shared globals,
// the procedures, then MAIN; when MAIN returns, every window still open ends and the store file
// is closed.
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

    // Windows outside the frame (an import's progress window) end with the program: closing
    // them runs their end steps, so an import still running is cancelled and its tables flushed.
    QApplication::closeAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    schemix::store::closeAllStores();
    schemix::runtime::setHaltHook({});
    schemix::runtime::setPrompts(nullptr);
    return 0;
}
