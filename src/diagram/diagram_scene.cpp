/*
 * Rebuilds a scene from a graph and its layout, which are matched by position: node i gets box i
 * and edge i gets place i. Edges go in first, so the boxes lie over them. Each box carries its
 * node's index as item data, and nodeOfItem() reads it back for the view. The layout's coordinates
 * are used unchanged as scene coordinates.
 */
#include "diagram/diagram_scene.h"

#include "writers/diagram_writer.h"

#include <QCursor>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace schemix::diagram {

namespace {

constexpr double kLineHeight = 12;   // points, as in the SVG
constexpr double kTextIndent = 10;   // from the box's sides to its rows
constexpr double kMarksColumn = 30;  // the PK and FK marks before the field's name
constexpr int kNodeKey = 0;          // QGraphicsItem::data() key of a box's node index

// A pixel size, unlike a point size, does not depend on the screen's resolution, so text of size
// 10 stays within a row of 12 scene units. The cast drops any fraction.
QFont diagramFont(double pointSize, bool bold = false)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(static_cast<int>(pointSize));  // scene units are points
    font.setBold(bold);
    return font;
}

QString text(const std::string &utf8) { return QString::fromStdString(utf8); }

class BoxItem : public QGraphicsItem {
public:
    // The item stays at position (0, 0) and its rectangle is the layout's, so item and scene
    // coordinates are the same. The texts are worked out once here, and paint() needs neither the
    // node nor the graph.
    BoxItem(const model::GraphNode &node, const writers::BoxPlace &place, bool centre, std::size_t index)
        : m_box(writers::boxText(node)), m_missing(!node.file), m_centre(centre),
          m_rect(place.x, place.y, place.width, place.height)
    {
        setData(kNodeKey, static_cast<qulonglong>(index));
        setToolTip(text(node.label));
        setCursor(QCursor(Qt::PointingHandCursor));
    }

    // The centre's frame is 2 wide and so reaches 1 unit outside the rectangle; the rest is room
    // for smoothed edges. Painting outside these bounds would leave traces when the view scrolls.
    QRectF boundingRect() const override { return m_rect.adjusted(-1.5, -1.5, 1.5, 1.5); }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const double lines = static_cast<double>(1 + m_box.rows.size());
        // Title and rows are centred as one block: a box 60 high with 3 rows has 4 lines, 48
        // units, so the text begins 6 below the top.
        const double textTop = m_rect.top() + (m_rect.height() - lines * kLineHeight) / 2;
        QPen frame(m_missing ? QColor(0x88, 0x88, 0x88) : QColor(0x33, 0x33, 0x33), m_centre ? 2 : 1);
        if (m_missing)
            frame.setStyle(Qt::DashLine);
        painter->setPen(frame);
        painter->setBrush(Qt::white);
        painter->drawRect(m_rect);
        if (!m_missing) {
            // The band is drawn over the white box with the same pen, so its lower edge also
            // divides title from rows. With the text 6 below the top it is 6 + 12 + 1 = 19 high.
            painter->setBrush(m_centre ? QColor(0xf6, 0xd5, 0x8e) : QColor(0xd6, 0xe4, 0xf0));
            painter->drawRect(QRectF(m_rect.left(), m_rect.top(), m_rect.width(),
                                     textTop - m_rect.top() + kLineHeight + 1));
        }
        painter->setPen(m_missing ? QColor(0x55, 0x55, 0x55) : Qt::black);
        painter->setFont(diagramFont(10, !m_missing));
        painter->drawText(QRectF(m_rect.left(), textTop, m_rect.width(), kLineHeight), Qt::AlignCenter,
                          text(m_box.title));
        const QFont plain = diagramFont(10), marks = diagramFont(7, true);
        const QFontMetricsF metrics(plain);
        for (std::size_t i = 0; i < m_box.rows.size(); ++i) {
            const writers::BoxRow &row = m_box.rows[i];
            const double top = textTop + kLineHeight * static_cast<double>(i + 1);
            painter->setFont(plain);
            // The rows of a missing file are centred under the title without marks or type, in the
            // grey pen set for the title.
            if (m_missing) {
                painter->drawText(QRectF(m_rect.left(), top, m_rect.width(), kLineHeight),
                                  Qt::AlignHCenter | Qt::AlignVCenter, text(row.name));
                continue;
            }
            const double left = m_rect.left() + kTextIndent, right = m_rect.right() - kTextIndent;
            // The column is kept for the whole box once it is marked, so names line up in rows
            // without marks too: they start at 40 instead of 10.
            const double nameLeft = left + (m_box.marked ? kMarksColumn : 0);
            if (!row.marks.empty()) {
                painter->setFont(marks);
                painter->setPen(QColor(0x8a, 0x5a, 0x00));
                painter->drawText(QRectF(left, top, kMarksColumn, kLineHeight),
                                  Qt::AlignLeft | Qt::AlignVCenter, text(row.marks));
                painter->setFont(plain);
            }
            if (row.type.empty() && row.marks.empty()) {  // "and N more"
                QFont italic = plain;
                italic.setItalic(true);
                painter->setFont(italic);
                painter->setPen(QColor(0x55, 0x55, 0x55));
                painter->drawText(QRectF(nameLeft, top, right - nameLeft, kLineHeight),
                                  Qt::AlignLeft | Qt::AlignVCenter, text(row.name));
                painter->setPen(Qt::black);
                continue;
            }
            // The box is sized by Graphviz's metrics; a wider screen font gives up the name's end.
            const QString type = text(row.type);
            // The type gets at most half of the room and the name takes what is left. In a marked
            // box 200 wide the room runs from 40 to 190, so a type is cut at 75.
            const double typeWidth = std::min(metrics.horizontalAdvance(type), (right - nameLeft) / 2);
            painter->setPen(QColor(0x66, 0x66, 0x66));
            painter->drawText(QRectF(right - typeWidth, top, typeWidth, kLineHeight),
                              Qt::AlignRight | Qt::AlignVCenter,
                              metrics.elidedText(type, Qt::ElideRight, typeWidth));
            painter->setPen(Qt::black);
            const double nameWidth = right - typeWidth - metrics.horizontalAdvance(QLatin1Char(' ')) - nameLeft;
            painter->drawText(QRectF(nameLeft, top, nameWidth, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(text(row.name), Qt::ElideRight, nameWidth));
        }
    }

private:
    writers::BoxText m_box;
    bool m_missing;
    bool m_centre;
    QRectF m_rect;
};

// The circles come after the segments and the curve, so their white fill hides the lines that run
// beneath them.
void addMarks(QGraphicsScene &scene, const writers::EndMarks &marks, const QPen &pen)
{
    for (const writers::Segment &segment : marks.segments)
        scene.addLine(QLineF(segment.from.x, segment.from.y, segment.to.x, segment.to.y), pen);
    for (const writers::Circle &circle : marks.circles)
        scene.addEllipse(QRectF(circle.centre.x - circle.radius, circle.centre.y - circle.radius,
                                2 * circle.radius, 2 * circle.radius),
                         pen, Qt::white);
}

void addEdge(QGraphicsScene &scene, const model::GraphEdge &edge, const writers::EdgePlace &place)
{
    const QColor colour(0x55, 0x55, 0x55);
    const QPen pen(colour, 1);
    // An edge without a curve gets no line or marks, but its label is still placed.
    if (!place.curve.empty()) {
        QPainterPath path(QPointF(place.curve[0].x, place.curve[0].y));
        // The curve is a start point followed by three points for each cubic piece. Seven points
        // give pieces at i = 1 and i = 4; the bound leaves out a last group of fewer than three.
        for (std::size_t i = 1; i + 2 < place.curve.size(); i += 3)
            path.cubicTo(QPointF(place.curve[i].x, place.curve[i].y),
                         QPointF(place.curve[i + 1].x, place.curve[i + 1].y),
                         QPointF(place.curve[i + 2].x, place.curve[i + 2].y));
        scene.addPath(path, pen);
        if (place.hasTail)
            addMarks(scene, writers::parentEndMarks(place.curve.front(), place.tailTip), pen);
        if (place.hasArrow)
            addMarks(scene, writers::childEndMarks(place.curve.back(), place.arrowTip), pen);
    }
    QString label;
    for (const std::string &line : writers::edgeText(*edge.relation))
        label += (label.isEmpty() ? QString() : QStringLiteral("\n")) + text(line);
    // An item is positioned by its top left corner while the layout gives the label's centre, so
    // the text must be measured before it can be placed.
    auto *item = scene.addSimpleText(label, diagramFont(8));
    item->setBrush(QColor(0x33, 0x33, 0x33));
    const QRectF bounds = item->boundingRect();
    item->setPos(place.labelCentre.x - bounds.width() / 2, place.labelCentre.y - bounds.height() / 2);
}

}  // namespace

QRectF fillScene(QGraphicsScene &scene, const model::RelationGraph &graph, const writers::DiagramLayout &layout)
{
    // This deletes the items of the previous diagram; no pointer to one may be used afterwards.
    scene.clear();
    for (std::size_t i = 0; i < graph.edges.size() && i < layout.edges.size(); ++i)
        addEdge(scene, graph.edges[i], layout.edges[i]);
    // The scene takes ownership of each box. In a centred graph node 0 is the centre, and only
    // then is a box given the centre's colour.
    for (std::size_t i = 0; i < graph.nodes.size() && i < layout.boxes.size(); ++i)
        scene.addItem(new BoxItem(graph.nodes[i], layout.boxes[i], graph.centred && i == 0, i));
    // Set explicitly because the scene's own rectangle grows with its items but does not shrink
    // again for a smaller diagram.
    const QRectF rect(0, 0, layout.width, layout.height);
    scene.setSceneRect(rect);
    return rect;
}

std::optional<std::size_t> nodeOfItem(const QGraphicsItem *item)
{
    // Climbing to the parents lets a child item count as its box. The test is for a valid value,
    // not a non-zero one, as index 0 is a node too.
    for (; item; item = item->parentItem()) {
        const QVariant node = item->data(kNodeKey);
        if (node.isValid())
            return static_cast<std::size_t>(node.toULongLong());
    }
    return std::nullopt;
}

}  // namespace schemix::diagram
