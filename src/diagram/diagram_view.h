// The view of a relations diagram: Ctrl+wheel zooms about the pointer, dragging pans, a click
// on a box (without dragging) and a double-click report the file's node. A click is reported
// only once the time for a double-click has passed without one: a click re-centres the diagram,
// and a second click must still find the box the first one was on. Should the click have been
// reported before its double-click came (a slow machine), the double-click is still the first
// click's box: clickedBoxDoubleClicked() then says so, as that box's node has been laid out anew.
#pragma once

#include <QGraphicsView>
#include <QTimer>

#include <cstddef>

namespace schemix::diagram {

class DiagramView : public QGraphicsView {
    Q_OBJECT
public:
    explicit DiagramView(QWidget *parent = nullptr);

    void zoomBy(double factor);  // kept between 0.1 and 8 times
    void fitAll();
    double zoom() const { return transform().m11(); }
    bool clickPending() const { return m_pendingClick.isActive(); }

signals:
    void boxClicked(std::size_t node);
    void boxDoubleClicked(std::size_t node);
    void clickedBoxDoubleClicked();  // the box of the click reported last
    void resized();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPoint m_pressedAt;
    QTimer m_pendingClick;  // single shot: reports m_clickedNode
    std::size_t m_clickedNode = 0;
    bool m_clickReported = false;    // the last click went out as boxClicked
    bool m_endsDoubleClick = false;  // the next release is the double-click's own
};

}  // namespace schemix::diagram
