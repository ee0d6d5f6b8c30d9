// Start-up of the desktop program: the runtime (Qt and its message boxes), the shared globals,
// the procedures, then MAIN; when MAIN returns, every window still open ends and the store file
// is closed.
#include "platform/qt/qt_prompts.h"
#include "shell/main_procedure.h"
#include "shell/procedures.h"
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
    schemix::initialiseGlobals();
    schemix::shell::registerProcedures();

    schemix::shell::MAIN();

    // Windows outside the frame (an import's progress window) end with the program: closing
    // them runs their end steps, so an import still running is cancelled and its tables flushed.
    QApplication::closeAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    schemix::store::closeAllStores();
    schemix::runtime::setPrompts(nullptr);
    return 0;
}
