// The Qt window of every browse, around the browse frame (browse_frame.h): it builds the lists,
// the "File:" line and the buttons a BrowseLayout declares, hands every list event, button
// and focus change to the frame, and does what the frame asks of a window. The Insert, Change,
// Delete and Select buttons exist hidden; the alerted keys of the main list reach the first
// three through the frame. The window opens at its declared size and may be made larger: the
// lists grow with it and Close keeps its place at the bottom right.
//
// Besides, every list locates the letters typed into it, copies its highlighted row (Ctrl+C,
// Edit > Copy) or its name ("Copy Name"), and a list of files follows its relations ("Go to
// Parent File", Alt+Up; "Go to Child File", Alt+Down) within the same list, which Back and
// Forward (Alt+Left, Alt+Right, the mouse's side buttons) walk again; from a relation's row the
// same actions open or bring forward a Files browse on the relation's file. All of it positions
// the lists through the engine's own locate.
//
// A browse run from the toolbar or the menu as a document window returns at once; run directly
// (the Relationships item of the menu) it is a document window too, and returns when that has
// closed.
#pragma once

#include "browse/core/list_locate.h"
#include "browse/core/related_files.h"
#include "browse/gui/browse_layout.h"
#include "browse/gui/qt_list_control.h"
#include "window/procedure_window.h"

#include <QIcon>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QDialog;
class QMenu;
class QLabel;
class QMdiSubWindow;
class QPushButton;

namespace schemix::browse {

class BrowseWindow : public window::ProcedureWindow, public FrameWindow {
    Q_OBJECT
public:
    BrowseWindow(BrowseLayout layout, const QIcon &icon, QWidget *parent = nullptr);
    ~BrowseWindow() override;

    // The browse procedure: builds the window, runs the frame's opening order (which shows the
    // window as `context` says), and for a direct call waits until the window has closed.
    static void run(BrowseLayout layout, const QIcon &icon, const window::ProcedureContext &context);

    BrowseFrame &frame() { return *m_frame; }
    QtListControl &listControl(int index) const { return *m_controls.at(static_cast<std::size_t>(index)); }
    BrowseList &list(int index) const { return *m_lists.at(static_cast<std::size_t>(index)); }
    QLabel *boundValue() const { return m_lineValue; }

    // Highlights the file of that name (trimmed, any case) in the window's list of files and
    // records the step for Back (unless `remember` is false); false, with a word in the status bar, when there is none.
    bool goToFile(const std::string &name, bool remember = true);
    void goBack();
    void goForward();
    // "Go to Parent File" / "Go to Child File" on the highlighted row of list `index`.
    void goToRelated(int index, RelatedEnd end);
    // The chooser of the last step that found several files; nullptr when none is open.
    QMenu *relatedChooser() const { return m_chooser; }

    // FrameWindow.
    void show() override;
    void redraw() override;
    void focusFirstControl() override;
    void focusMainList() override;
    void postAccepted(FrameButton button) override;
    void setChangeAndDeleteEnabled(bool enabled) override;
    void requestClose() override;
    void closeWindow() override;
    void postStoreChanged() override;

protected:
    void windowOpened() override;
    void windowGainedFocus() override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLists();
    void buildLine();
    void offerRelationsDiagram(QMenu &menu);
    QPushButton *addButton(const char *objectName, const QString &text, const UnitRect &place,
                           FrameButton button, bool shown);
    void place(QWidget *widget, const QRect &declared, const Follow &follow);
    void layOut();
    void closing();               // the frame's closing order, once
    bool isActiveBrowse() const;  // the host is the active document or dialog
    void addListActions(int index);
    void addHistoryActions();
    void showListMenu(int index, const QPoint &at);
    void locateTyped(int index, const std::string &text);
    void rowsAboveToRecord(int index);  // the highlighted rows of the lists it hangs from, and its own
    std::string highlightedFile();      // of the list of files; "" when none
    void openFilesBrowseOn(const std::string &file);
    void returnTo(const std::optional<std::string> &file);  // a place of the history
    void chooseRelated(int index, const std::vector<RelatedFile> &files, RelatedEnd end);
    void tell(const QString &text);  // the frame's status bar

    struct ListExtras {
        LocatePlan plan;
        QAction *goToParent = nullptr;
        QAction *goToChild = nullptr;
        QAction *copyRow = nullptr;
        QAction *copyName = nullptr;
    };

    struct Placed {
        QWidget *widget;
        QRect declared;  // pixels at the declared window size
        Follow follow;
    };

    BrowseLayout m_layout;
    const BrowseDefinition &m_definition = m_layout.definition;
    std::unique_ptr<BrowseFrame> m_frame;
    std::vector<QtListControl *> m_controls;
    std::vector<BrowseList *> m_lists;
    std::vector<Placed> m_placed;
    std::vector<ListExtras> m_extras;
    int m_filesList = -1;  // the list "Go to" moves within and Back returns along; -1: none
    PlaceHistory m_history;
    QAction *m_back = nullptr;
    QAction *m_forward = nullptr;
    QMenu *m_chooser = nullptr;
    QLabel *m_linePrompt = nullptr;
    QLabel *m_lineValue = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_delete = nullptr;
    QSize m_declaredSize;
    window::ProcedureContext m_context;
    QDialog *m_modalHost = nullptr;  // run directly without a frame
    QPointer<QMdiSubWindow> m_documentHost;
    bool m_opened = false;  // the window-opened step has run
    bool m_closed = false;  // the closing order has run
};

}  // namespace schemix::browse
