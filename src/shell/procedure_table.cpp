#include "shell/procedure_table.h"

#include "shell/author_note_window.h"
#include "shell/change_directory_window.h"
#include "shell/import_window.h"
#include "window/procedures.h"

namespace schemix::shell {

void registerProcedures()
{
    window::ProcedureRegistry &registry = window::ProcedureRegistry::instance();
    registry.add(window::ProcedureName::ImportTxd, &IMPORTTXD);
    registry.add(window::ProcedureName::ChangeDirectory, &CHANGEDIRECTORY);
    registry.add(window::ProcedureName::AuthorNote, &AUTHORNOTE);
}

} // namespace schemix::shell
