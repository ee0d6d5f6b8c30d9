#include "shell/program_run.h"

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
    // Windows outside the frame (an import's progress window) end with the program: closing
    // them runs their end steps, so an import still running is cancelled and its tables flushed.
    QApplication::closeAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    store::closeAllStores();
    runtime::setHaltHook({});
    runtime::setPrompts(nullptr);
}

} // namespace schemix::shell
