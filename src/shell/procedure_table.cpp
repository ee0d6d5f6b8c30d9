#include "shell/procedure_table.h"

#include "shell/import_window.h"
#include "window/procedures.h"

namespace schemix::shell {

void registerProcedures()
{
    window::ProcedureRegistry &registry = window::ProcedureRegistry::instance();
    registry.add(window::ProcedureName::ImportTxd, &IMPORTTXD);
}

} // namespace schemix::shell
