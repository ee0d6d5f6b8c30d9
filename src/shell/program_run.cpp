#include "shell/program_run.h"

#include "import/import_process.h"
#include "shell/procedure_table.h"
#include "store/globals.h"
#include "store/table.h"

#include <QApplication>

namespace schemix::shell {

ProgramRun::ProgramRun(runtime::Prompts *prompts)
{
    QApplication::setApplicationName(QStringLiteral("Schemix"));
    // The program ends when MAIN returns, not when some last window happens to close.
    QApplication::setQuitOnLastWindowClosed(false);
    runtime::setPrompts(prompts ? prompts : &m_qtPrompts);
    runtime::setHaltHook(&store::closeAllStores);
    initialiseGlobals();
    registerProcedures();
}

ProgramRun::~ProgramRun()
{
    // An import still running when the frame closes keeps nothing: the program ends in the
    // middle of it, as a crash would, and the store keeps the dictionary from before. Then the
    // windows outside the frame (its progress window) end with the program.
    import::ImportProcess::abandonRunning();
    QApplication::closeAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    store::closeAllStores();
    runtime::setHaltHook({});
    runtime::setPrompts(nullptr);
}

}  // namespace schemix::shell
