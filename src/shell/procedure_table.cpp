// The one place where the procedures of the program are plugged into the registry that the
// frame's menu items and toolbar buttons run.
#include "shell/import_window.h"
#include "shell/procedures.h"

namespace schemix::shell {

void registerProcedures()
{
    ProcedureRegistry &registry = ProcedureRegistry::instance();
    registry.add(ProcedureName::ImportTxd, &IMPORTTXD);
}

} // namespace schemix::shell
