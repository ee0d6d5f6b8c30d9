// CHANGEDIRECTORY: switches the program to the dictionary database of another directory. The
// store file has no directory in its name, so the directory of the file the user confirms in the
// open-file dialog becomes the current working directory and with it the database. The window
// itself has no size and is never seen: it presses its only button as the first thing it does,
// the button runs the dialog once, and the window closes when the dialog does.
//
// Tables open at that moment stay open on the old database; each one opens in the new directory
// the next time it is opened, that is once its open count has fallen to 0 (globals.h).
#pragma once

#include "window/procedure_scope.h"
#include "window/procedure_window.h"
#include "store/fixed_text.h"

class QPushButton;

namespace schemix::shell {

class ChangeDirectoryWindow : public window::ProcedureWindow {
    Q_OBJECT
public:
    // `dialogParent`: the window the open-file dialog is centred on (the frame).
    explicit ChangeDirectoryWindow(QWidget *dialogParent = nullptr);
    ~ChangeDirectoryWindow() override;  // the return step (m_procedure): RESPONSECODE := 2

    // The proposed name, then the file confirmed in the dialog (cut to 64 bytes). The program
    // uses only its directory.
    const FixedText<64> &fileName() const { return m_fileName; }

protected:
    void windowOpened() override;       // redraw, focus to "..."
    void windowGainedFocus() override;  // redraw

private:
    void chooseDirectory();
    window::ProcedureScope m_procedure;  // first member: clears the codes before the controls exist
    QWidget *m_dialogParent;
    QPushButton *m_chooseButton;
    FixedText<64> m_fileName;
    bool m_refreshPending = false;
};

// The procedure, always called directly: returns when the dialog has closed, RESPONSECODE 2.
void CHANGEDIRECTORY(const window::ProcedureContext &context);

}  // namespace schemix::shell
