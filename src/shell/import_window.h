// IMPORTTXD, the window in which the user names the TXD file to import: an entry of 64
// characters proposing "Test.TXD", a "..." button with the open-file dialog, OK and Quit. OK
// hands the name to PROCESSTXD, which starts the import under its own progress window, and
// closes; a name that cannot be imported is reported and the window stays open.
#pragma once

#include "window/procedure_window.h"
#include "store/fixed_text.h"
#include "window/procedure_scope.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace schemix::shell {

class ImportWindow : public window::ProcedureWindow {
    Q_OBJECT
public:
    explicit ImportWindow(QWidget *parent = nullptr);
    ~ImportWindow() override;  // the return step (m_procedure): RESPONSECODE := 2

    // The entry's text as the 64-character, blank-padded name (cut at 64 bytes, never inside
    // a character).
    FixedText<64> fileName() const;

    // The name the entry gets for a file chosen in the dialog: its full path, or, when that is
    // longer than 64 bytes, its bare name, which still names it because the dialog has just made
    // its directory the current one. Only a bare name over 64 bytes is cut.
    static QString entryNameForChosenFile(const QString &fullPath);

    // Makes the directory of `path` the current one, as choosing the file in the dialog does,
    // and enters the file's name. A directory that cannot be entered leaves the current one, and
    // the name is entered with its path, for the import to report.
    void enterFile(const QString &path);

protected:
    void windowOpened() override;       // redraw, focus to "..."
    void windowGainedFocus() override;  // redraw

private:
    void chooseFile();
    window::ProcedureScope m_procedure;  // first member: clears the codes before the controls exist
    void acceptName();
    QPushButton *m_chooseButton;
    QLabel *m_prompt;
    QLineEdit *m_entry;
    QPushButton *m_okButton;
    QPushButton *m_quitButton;
    bool m_refreshPending = false;
};

// The procedure: the window as `context` asks (modal from the menu, a document window from the
// toolbar).
void IMPORTTXD(const window::ProcedureContext &context);

// The window for a file handed to the program (on its command line, dropped on the frame): as
// `context` asks, with the file entered (ImportWindow::enterFile), so that OK imports it.
void importTxdFile(const QString &path, const window::ProcedureContext &context);

// Whether a file handed to the program is one to import: its name ends in ".TXD" or ".txd".
bool isTxdFileName(const QString &path);

}  // namespace schemix::shell
