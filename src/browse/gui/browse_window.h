// The Qt window of every browse, around the browse frame (browse_frame.h): it builds the lists,
// the "File:" line and the buttons a BrowseDefinition declares, hands every list event, button
// and focus change to the frame, and does what the frame asks of a window. The Insert, Change,
// Delete and Select buttons exist hidden; the alerted keys of the main list reach the first
// three through the frame. The window opens at its declared size and may be made larger: the
// lists grow with it and Close keeps its place at the bottom right.
//
// A browse run from the toolbar or the menu as a document window returns at once; run directly
// (the Relationships item of the menu) it returns when its modal window has closed.
#pragma once

#include "browse/gui/browse_definition.h"
#include "browse/gui/qt_list_control.h"
#include "window/procedure_window.h"

#include <QIcon>

#include <memory>
#include <vector>

class QDialog;
class QLabel;
class QPushButton;

namespace schemix::browse {

class BrowseWindow : public window::ProcedureWindow, public FrameWindow {
    Q_OBJECT
public:
    BrowseWindow(BrowseDefinition definition, const QIcon &icon, QWidget *parent = nullptr);
    ~BrowseWindow() override;

    // The browse procedure: builds the window, runs the frame's opening order (which shows the
    // window as `context` says), and for a direct call waits until the window has closed.
    static void run(BrowseDefinition definition, const QIcon &icon, const window::ProcedureContext &context);

    BrowseFrame &frame() { return *m_frame; }
    QtListControl &listControl(int index) const { return *m_controls.at(static_cast<std::size_t>(index)); }
    BrowseList &list(int index) const { return *m_lists.at(static_cast<std::size_t>(index)); }
    QLabel *boundValue() const { return m_lineValue; }

    // FrameWindow.
    void show() override;
    void redraw() override;
    void focusFirstControl() override;
    void focusMainList() override;
    void postAccepted(FrameButton button) override;
    void setChangeAndDeleteEnabled(bool enabled) override;
    void requestClose() override;
    void closeWindow() override;

protected:
    void windowOpened() override;
    void windowGainedFocus() override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLists();
    void buildLine();
    void offerRelationsDiagram(QtListControl &control);
    QPushButton *addButton(const char *objectName, const QString &text, const UnitRect &place,
                           FrameButton button, bool shown);
    void place(QWidget *widget, const QRect &declared, const Follow &follow);
    void layOut();
    void closing();  // the frame's closing order, once

    struct Placed {
        QWidget *widget;
        QRect declared;  // pixels at the declared window size
        Follow follow;
    };

    BrowseDefinition m_definition;
    std::unique_ptr<BrowseFrame> m_frame;
    std::vector<QtListControl *> m_controls;
    std::vector<BrowseList *> m_lists;
    std::vector<Placed> m_placed;
    QLabel *m_linePrompt = nullptr;
    QLabel *m_lineValue = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_delete = nullptr;
    QSize m_declaredSize;
    window::ProcedureContext m_context;
    QDialog *m_modalHost = nullptr;
    bool m_opened = false;   // the window-opened step has run
    bool m_closed = false;   // the closing order has run
};

} // namespace schemix::browse
