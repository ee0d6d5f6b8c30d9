/*
 * Tells drags, clicks and double-clicks apart and keeps the zoom within its limits. A left release
 * near its press starts the timer; if that runs out the click is reported, and if a double-click
 * comes first the timer is stopped and the same node is reported as double-clicked. The two flags
 * carry what has already been reported or handled from one mouse event to the next.
 */
#include "diagram/diagram_view.h"

#include "diagram/diagram_scene.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace schemix::diagram {

DiagramView::DiagramView(QWidget *parent) : QGraphicsView(parent)
{
    setDragMode(QGraphicsView::ScrollHandDrag);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setBackgroundBrush(Qt::white);
    m_pendingClick.setSingleShot(true);
    connect(&m_pendingClick, &QTimer::timeout, this, [this] {
        m_clickReported = true;
        emit boxClicked(m_clickedNode);
    });
}

void DiagramView::zoomBy(double factor)
{
    // The scale is applied relative to the present zoom: at 7, a factor of 1.25 asks for 8.75, is
    // held at 8 and scales by 8/7.
    const double wanted = std::clamp(zoom() * factor, 0.1, 8.0);
    scale(wanted / zoom(), wanted / zoom());
}

void DiagramView::fitAll()
{
    if (!scene())
        return;
    fitInView(scene()->sceneRect(), Qt::KeepAspectRatio);
    // A fit that gives 3 is halved to 1.5.
    if (zoom() > 1.5)  // a small diagram stays readable, not blown up
        zoomBy(1.5 / zoom());
}

void DiagramView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    zoomBy(event->angleDelta().y() > 0 ? 1.25 : 0.8);
    event->accept();
}

void DiagramView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    emit resized();
}

void DiagramView::mousePressEvent(QMouseEvent *event)
{
    m_pressedAt = event->position().toPoint();
    m_clickReported = false;  // a press starts a new click; a double-click's second press comes as one
    m_endsDoubleClick = false;
    QGraphicsView::mousePressEvent(event);
}

void DiagramView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class sees each release first, so that its hand drag ends even when the release
    // chooses nothing.
    QGraphicsView::mouseReleaseEvent(event);
    if (std::exchange(m_endsDoubleClick, false))
        return;  // the double-click has been handled; this release is no new click
    const QPoint at = event->position().toPoint();
    // The distance is the sum of both directions: 2 across and 2 down is still a click, 3 and 2 is
    // a drag.
    if (event->button() != Qt::LeftButton || (at - m_pressedAt).manhattanLength() > 4)
        return;  // a drag pans; only a click chooses
    if (const auto node = nodeOfItem(itemAt(at))) {
        m_clickedNode = *node;
        m_pendingClick.start(QApplication::doubleClickInterval());
    }
}

void DiagramView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mouseDoubleClickEvent(event);
        return;
    }
    // Qt sends this event in place of the second press, so m_clickReported still speaks of the
    // first click here.
    m_endsDoubleClick = true;
    if (m_pendingClick.isActive()) {
        m_pendingClick.stop();  // the click was the first half of this double-click
        emit boxDoubleClicked(m_clickedNode);
    } else if (std::exchange(m_clickReported, false)) {
        emit clickedBoxDoubleClicked();
    } else if (const auto node = nodeOfItem(itemAt(event->position().toPoint()))) {
        emit boxDoubleClicked(*node);
    } else {
        QGraphicsView::mouseDoubleClickEvent(event);
    }
}

}  // namespace schemix::diagram
