/*
 * Puts a procedure's widget inside a host, an MDI sub-window or a QDialog, which then owns it.
 * open() chooses the host; each route copies title and icon and calls watchHost() before the host
 * is shown. The first show queues windowOpened(), and closeWindow() closes whichever host is the
 * parent, which for a dialog also ends the wait.
 */
#include "window/procedure_window.h"

#include "platform/qt/frame_wait.h"

#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace schemix::window {

ProcedureWindow::ProcedureWindow(int width, int height, QWidget *parent) : QWidget(parent), m_units(this)
{
    setFixedSize(m_units.size(width, height));
}

void ProcedureWindow::open(ProcedureWindow *window, const ProcedureContext &context)
{
    // In a dialog a button that takes the focus would become the default one ("..." would
    // answer Enter in the name field); only the button declared default answers Enter.
    for (QPushButton *button : window->findChildren<QPushButton *>())
        button->setAutoDefault(false);
    // Without a document area even RunMode::Document falls back to the dialog, and open() then
    // waits for it.
    if (context.mode == RunMode::Direct || !context.documents)
        runModal(window, context.frame);
    else
        openAsDocument(window, context.documents);
}

QMdiSubWindow *ProcedureWindow::openAsDocument(ProcedureWindow *window, QMdiArea *documents)
{
    QMdiSubWindow *host = documents->addSubWindow(window);
    host->setAttribute(Qt::WA_DeleteOnClose);
    host->setWindowTitle(window->windowTitle());
    host->setWindowIcon(window->windowIcon());
    // A window of fixed size has no maximise button and no resizing frame.
    Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (window->isResizable())
        flags |= Qt::WindowMaximizeButtonHint;
    host->setWindowFlags(flags);
    window->watchHost(host);
    host->show();
    return host;
}

void ProcedureWindow::dressDialog(QDialog &host, ProcedureWindow *window)
{
    host.setWindowTitle(window->windowTitle());
    host.setWindowIcon(window->windowIcon());
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    // SetFixedSize holds the dialog to the window's own size; SetMinimumSize only stops it
    // shrinking below the minimum, so a resizable window can grow.
    layout->setSizeConstraint(window->isResizable() ? QLayout::SetMinimumSize : QLayout::SetFixedSize);
    layout->addWidget(window);
    // A window declared without a size is never seen; it still opens and runs its events.
    if (window->size().isEmpty())
        host.setAttribute(Qt::WA_DontShowOnScreen);
    // Must follow addWidget(), which makes the dialog the window's parent: eventFilter() compares
    // against parentWidget().
    window->watchHost(&host);
}

void ProcedureWindow::runModal(ProcedureWindow *window, QWidget *parent)
{
    // The local dialog becomes the window's parent and deletes it on return, so the window must
    // come from new.
    QDialog host(parent);
    dressDialog(host, window);
    runtime::waitForDialog(host);
}

QDialog *ProcedureWindow::showModal(ProcedureWindow *window, QWidget *parent)
{
    auto *host = new QDialog(parent);
    dressDialog(*host, window);
    // Deferred, so that a handler of the window that called closeWindow() still returns into a
    // live object.
    QObject::connect(host, &QDialog::finished, host, &QObject::deleteLater);
    host->show();
    return host;
}

void ProcedureWindow::waitUntilClosed(QDialog *host)
{
    QPointer<QDialog> guard(host);
    // For a hidden dialog finished may already have been emitted, and the loop would never quit.
    if (!guard || !guard->isVisible())
        return;
    QEventLoop loop;
    QObject::connect(host, &QDialog::finished, &loop, &QEventLoop::quit);
    // A dialog destroyed with its parent need not emit finished.
    QObject::connect(host, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::DialogExec);
}

void ProcedureWindow::setResizable()
{
    m_resizable = true;
    // In the constructor size() is still the declared size; raising the maximum then undoes
    // setFixedSize(). Hosts read isResizable() while being set up, so a later call would not
    // change their frame.
    setMinimumSize(size());
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void ProcedureWindow::closeWindow()
{
    QWidget *host = parentWidget();
    if (auto *dialog = qobject_cast<QDialog *>(host))
        dialog->done(QDialog::Accepted);
    else if (auto *document = qobject_cast<QMdiSubWindow *>(host))
        document->close();
    else
        close();
}

void ProcedureWindow::watchHost(QWidget *host)
{
    if (auto *document = qobject_cast<QMdiSubWindow *>(host)) {
        connect(document, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates before, Qt::WindowStates now) {
                    // Only the change to active counts: none to active calls the hook, active to
                    // active plus maximised does not.
                    if ((now & Qt::WindowActive) && !(before & Qt::WindowActive))
                        windowGainedFocus();
                });
    } else {
        host->installEventFilter(this);
    }
}

bool ProcedureWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::WindowActivate)
        windowGainedFocus();
    return QWidget::eventFilter(watched, event);
}

void ProcedureWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window hidden and shown again comes here too, but has already had its windowOpened().
    if (m_opened)
        return;
    m_opened = true;
    // After the show has been handled, so that focus and redraw reach a visible window.
    QMetaObject::invokeMethod(
        this, [this] { windowOpened(); }, Qt::QueuedConnection);
}

// Gets only keys the focused control left unhandled. Enter that pressed a button stops here, so a
// host dialog does not act on it as well; other keys go on to the base class.
void ProcedureWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on a button presses that button; anywhere else it presses the default one.
        if (auto *focused = qobject_cast<QPushButton *>(focusWidget()); focused && isAncestorOf(focused)) {
            focused->click();
            return;
        }
        for (QPushButton *button : findChildren<QPushButton *>()) {
            if (button->isDefault() && button->isVisible() && button->isEnabled()) {
                button->click();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

}  // namespace schemix::window
