// AUTHORNOTE: a small note about the program with an Ok button, called directly from the
// toolbar's "Authornote" button. The build note names the version and the day of the build; the
// contact and address lines point to the project's own issue tracker.
#pragma once

#include "window/procedure_scope.h"
#include "window/procedure_window.h"

class QPushButton;

namespace schemix::shell {

class AuthorNoteWindow : public window::ProcedureWindow {
    Q_OBJECT
public:
    explicit AuthorNoteWindow(QWidget *parent = nullptr);
    ~AuthorNoteWindow() override;  // the return step (m_procedure): RESPONSECODE := 2

    // "Build 0.1, 2026-12-22": the version and the build day this program was made with.
    static QString buildNote();

protected:
    void windowOpened() override;       // redraw, focus to Ok (the first control that takes it)
    void windowGainedFocus() override;  // redraw

private:
    window::ProcedureScope m_procedure;  // first member: clears the codes before the controls exist
    QPushButton *m_okButton;
    bool m_refreshPending = false;
};

// The procedure, called directly: returns when Ok has closed the note.
void AUTHORNOTE(const window::ProcedureContext &context);

}  // namespace schemix::shell
