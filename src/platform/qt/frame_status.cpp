/*
 * Climbs the parent chain, beginning with the widget itself, and delivers the tip synchronously,
 * which is why the event can live on the stack.
 */
#include "platform/qt/frame_status.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QStatusTipEvent>

namespace schemix::runtime {

void showOnFrameStatus(QWidget *widget, const QString &text)
{
    for (; widget; widget = widget->parentWidget()) {
        if (auto *frame = qobject_cast<QMainWindow *>(widget)) {
            QStatusTipEvent tip(text);
            QCoreApplication::sendEvent(frame, &tip);
            return;
        }
    }
}

}  // namespace schemix::runtime
