// The window of a procedure, declared in dialog units and shown one of two ways: as a document
// window inside the frame (the procedure returns at once) or as a dialog whose caller waits (the
// procedure returns when the window has closed). That dialog is not modal: its caller (the
// frame) refuses its own actions meanwhile, and the other windows go on (frame_wait.h). Subclasses lay out their controls and react to the
// window-opened and gained-focus events; closeWindow() is their return step.
#pragma once

#include "platform/qt/dialog_units.h"
#include "window/procedures.h"

#include <QWidget>

class QDialog;
class QMdiArea;
class QMdiSubWindow;

namespace schemix::window {

class ProcedureWindow : public QWidget {
    Q_OBJECT
public:
    // `width` x `height` dialog units of client area; title and icon go to the host window.
    ProcedureWindow(int width, int height, QWidget *parent = nullptr);

    // Shows `window` as `context.mode` says and takes ownership of it: a document window is
    // deleted when it closes; a modal one when open() returns.
    static void open(ProcedureWindow *window, const ProcedureContext &context);
    static QMdiSubWindow *openAsDocument(ProcedureWindow *window, QMdiArea *documents);
    static void runModal(ProcedureWindow *window, QWidget *parent);
    // The modal host of runModal(), shown but not waited for: for a window that must finish its
    // opening steps after it has appeared. The dialog deletes itself (and `window`) when it
    // closes; waitUntilClosed() then returns.
    static QDialog *showModal(ProcedureWindow *window, QWidget *parent);
    static void waitUntilClosed(QDialog *host);

    // The return step: closes the host window (document window or dialog).
    void closeWindow();

    const runtime::DialogUnits &units() const { return m_units; }
    bool isResizable() const { return m_resizable; }

protected:
    // The user may make the window larger than its declared size (not smaller); its host gets
    // a resizing frame. Call from the constructor.
    void setResizable();

    virtual void windowOpened() {}       // once, after the window first appeared
    virtual void windowGainedFocus() {}  // every time its host becomes the active window

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Enter presses the button that has the focus, or else the default button, in a dialog
    // and in a document window alike.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void watchHost(QWidget *host);
    static void dressDialog(QDialog &host, ProcedureWindow *window);
    runtime::DialogUnits m_units;
    bool m_opened = false;
    bool m_resizable = false;
};

}  // namespace schemix::window
