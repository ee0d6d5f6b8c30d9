/*
 * Fills the shared procedure registry, pairing each procedure name with something callable that
 * takes a context. Windows with a procedure function of their own are entered by its address,
 * while the browses share one adapter, browse(), which turns a layout-declaring function into such
 * a callable.
 */
#include "shell/procedure_table.h"

#include "browse/gui/browse_window.h"
#include "browse/gui/browse_layout.h"
#include "diagram/diagram_window.h"
#include "shell/author_note_window.h"
#include "shell/change_directory_window.h"
#include "shell/find_window.h"
#include "shell/lint_window.h"
#include "shell/icons.h"
#include "shell/import_window.h"
#include "window/procedures.h"

namespace schemix::shell {

namespace {

// A browse procedure: its window declared afresh for every run, with the frame's pictures.
window::Procedure browse(browse::BrowseLayout (*declare)())
{
    // Only the function pointer is captured, so registering builds no layout and loads no icon;
    // both happen when the procedure runs.
    return [declare](const window::ProcedureContext &context) {
        browse::BrowseLayout layout = declare();
        // Looked up before the call below, because moving the layout away may leave its picture
        // name empty.
        const QIcon icon = pictureIcon(layout.picture);
        browse::BrowseWindow::run(std::move(layout), icon, context);
    };
}

}  // namespace

void registerProcedures()
{
    // The registry is a single shared instance, so entries made through this reference are seen
    // wherever instance() is used.
    window::ProcedureRegistry &registry = window::ProcedureRegistry::instance();
    registry.add(window::ProcedureName::ImportTxd, &IMPORTTXD);
    registry.add(window::ProcedureName::ChangeDirectory, &CHANGEDIRECTORY);
    registry.add(window::ProcedureName::AuthorNote, &AUTHORNOTE);
    registry.add(window::ProcedureName::FindWindow, &FINDWINDOW);
    registry.add(window::ProcedureName::LintWindow, &LINTWINDOW);
    registry.add(window::ProcedureName::FilesBrowse, browse(&browse::filesBrowseWindow));
    registry.add(window::ProcedureName::FieldsBrowse, browse(&browse::fieldsBrowseWindow));
    registry.add(window::ProcedureName::Relationships, browse(&browse::relationshipsWindow));
    registry.add(window::ProcedureName::FilesAndFields, browse(&browse::filesAndFieldsWindow));
    registry.add(window::ProcedureName::KeysBrowse, browse(&browse::keysBrowseWindow));
    registry.add(window::ProcedureName::FilesAndKeys, browse(&browse::filesAndKeysWindow));
    registry.add(window::ProcedureName::RelationsDiagram, &diagram::RELATIONSDIAGRAM);
}

}  // namespace schemix::shell
