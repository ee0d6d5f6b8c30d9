/*
 * Blocks the caller in a local event loop until the window reports its end, with a QPointer to
 * tell whether the object still exists afterwards.
 */
#include "platform/qt/frame_wait.h"

#include <QDialog>
#include <QEventLoop>
#include <QPointer>

namespace schemix::runtime {

int waitForDialog(QDialog &dialog)
{
    QPointer<QDialog> guard(&dialog);
    dialog.setWindowModality(Qt::NonModal);
    dialog.show();
    // Showing can run code that already finishes or deletes the dialog; a loop entered after that
    // would wait for a signal that has passed.
    if (guard && dialog.isVisible()) {
        QEventLoop loop;
        QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
        QObject::connect(&dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::DialogExec);
    }
    return guard ? dialog.result() : QDialog::Rejected;
}

void waitUntilDeleted(QWidget *window)
{
    QPointer<QWidget> guard(window);
    if (!guard)
        return;
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::DialogExec);
}

}  // namespace schemix::runtime
