// The whole-dictionary picture of a 105-file dictionary shaped like a large real export (one
// file with 40 children, smaller hubs, files with two parents, unconnected files: see
// tests/data/writers/make_wide_export.py) stays readable: read back from the SVG, no box overlaps
// another, no relation's label overlaps a box, and the pictures of unconnected groups do not
// overlap; every relation's ends meet its boxes.
#include "writers/diagram_layout.h"
#include "writers/diagram_svg.h"

#include "support/dictionary_fixture.h"
#include "support/test_support.h"

#include <QRectF>
#include <QXmlStreamReader>

using namespace schemix;

class tst_DiagramGeometry : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void initTestCase();
    void nothingOverlaps_data();
    void nothingOverlaps();
    void groupsLieApart();
    void relationEndsMeetTheirBoxes();

private:
    std::optional<model::Dictionary> m_dictionary;
};

namespace {

struct SvgShapes {
    std::vector<QRectF> boxes;   // the frame of each file's box, in node order
    std::vector<QRectF> labels;  // the room of each relation's label
    int marks = 0;               // lines and circles of the crow's-foot ends
};

QRectF rectOf(const QXmlStreamAttributes &attributes)
{
    auto value = [&](const char *name) { return attributes.value(QLatin1String(name)).toDouble(); };
    return {value("x"), value("y"), value("width"), value("height")};
}

SvgShapes shapesOf(const std::string &svg)
{
    SvgShapes shapes;
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    bool inNode = false, frameSeen = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"g") {
            inNode = xml.attributes().value(QLatin1String("class")) == QLatin1String("node");
            frameSeen = false;
        } else if (xml.isStartElement() && xml.name() == u"rect") {
            if (xml.attributes().value(QLatin1String("class")) == QLatin1String("label"))
                shapes.labels.push_back(rectOf(xml.attributes()));
            else if (inNode && !frameSeen) {
                shapes.boxes.push_back(rectOf(xml.attributes()));
                frameSeen = true;
            }
        } else if (xml.isStartElement() && (xml.name() == u"line" || xml.name() == u"circle")) {
            ++shapes.marks;
        }
    }
    if (xml.hasError())
        qWarning("the SVG does not parse: %s", qPrintable(xml.errorString()));
    return shapes;
}

// Overlapping by more than the half point that rounding to one decimal may add.
bool overlap(const QRectF &a, const QRectF &b) { return a.adjusted(0.5, 0.5, -0.5, -0.5).intersects(b); }

QString describe(const QRectF &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

void tst_DiagramGeometry::initTestCase()
{
    test::ScratchDirectory scratch;
    m_dictionary = test::importedDictionary(test::dataFile("writers/wide_export.txd"));
    QVERIFY(m_dictionary);
    QCOMPARE(m_dictionary->files.size(), std::size_t(105));
}

void tst_DiagramGeometry::nothingOverlaps_data()
{
    QTest::addColumn<int>("fields");
    QTest::newRow("every field") << int(writers::FieldChoice::All);
    QTest::newRow("key fields") << int(writers::FieldChoice::Keys);
}

void tst_DiagramGeometry::nothingOverlaps()
{
    QFETCH(int, fields);
    const model::RelationMap relations(*m_dictionary);
    const model::RelationGraph graph = relations.whole();
    writers::DiagramOptions options;
    options.fields = static_cast<writers::FieldChoice>(fields);
    std::string problem;
    const auto svg = writers::diagramSvg(graph, options, &problem);
    QVERIFY2(svg, problem.c_str());
    const SvgShapes shapes = shapesOf(*svg);
    QCOMPARE(shapes.boxes.size(), graph.nodes.size());
    QCOMPARE(shapes.labels.size(), graph.edges.size());
    QVERIFY(shapes.marks >= 5 * int(graph.edges.size()));  // both ends of every relation
    for (std::size_t i = 0; i < shapes.boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < shapes.boxes.size(); ++j)
            QVERIFY2(!overlap(shapes.boxes[i], shapes.boxes[j]),
                     qPrintable(QStringLiteral("%1 overlaps %2")
                                    .arg(QString::fromStdString(graph.nodes[i].label),
                                         QString::fromStdString(graph.nodes[j].label))));
        for (std::size_t e = 0; e < shapes.labels.size(); ++e)
            QVERIFY2(!overlap(shapes.boxes[i], shapes.labels[e]),
                     qPrintable(QStringLiteral("the label of relation %1 %2 overlaps %3 %4")
                                    .arg(e)
                                    .arg(describe(shapes.labels[e]),
                                         QString::fromStdString(graph.nodes[i].label),
                                         describe(shapes.boxes[i]))));
    }
}

// The files joined by relations, directly or not, form a group; the rectangles around the boxes
// of two groups do not meet.
void tst_DiagramGeometry::groupsLieApart()
{
    const model::RelationMap relations(*m_dictionary);
    const model::RelationGraph graph = relations.whole();
    const auto layout = writers::layOut(graph);
    QVERIFY(layout);
    std::vector<std::size_t> group(graph.nodes.size());
    for (std::size_t i = 0; i < group.size(); ++i)
        group[i] = i;
    for (bool changed = true; changed;) {
        changed = false;
        for (const model::GraphEdge &edge : graph.edges) {
            const std::size_t low = std::min(group[edge.parent], group[edge.child]);
            changed = changed || group[edge.parent] != low || group[edge.child] != low;
            group[edge.parent] = group[edge.child] = low;
        }
    }
    std::map<std::size_t, QRectF> extent;
    for (std::size_t i = 0; i < group.size(); ++i) {
        const writers::BoxPlace &box = layout->boxes[i];
        const QRectF rect(box.x, box.y, box.width, box.height);
        extent[group[i]] = extent.count(group[i]) ? extent[group[i]].united(rect) : rect;
    }
    QVERIFY(extent.size() >= 7);  // the big group, the Warehouse hub and the unconnected files
    for (auto a = extent.begin(); a != extent.end(); ++a)
        for (auto b = std::next(a); b != extent.end(); ++b)
            QVERIFY2(!a->second.intersects(b->second),
                     qPrintable(QStringLiteral("the group of %1 meets the group of %2")
                                    .arg(QString::fromStdString(graph.nodes[a->first].label),
                                         QString::fromStdString(graph.nodes[b->first].label))));
    const QRectF picture(0, 0, layout->width, layout->height);
    for (const auto &[first, rect] : extent)
        QVERIFY(picture.contains(rect));
}

// The parent's end mark ends on the parent's box, the child's on the child's.
void tst_DiagramGeometry::relationEndsMeetTheirBoxes()
{
    const model::RelationMap relations(*m_dictionary);
    const model::RelationGraph graph = relations.whole();
    const auto layout = writers::layOut(graph);
    QVERIFY(layout);
    auto onBorder = [](const writers::BoxPlace &box, writers::Point p) {
        const QRectF outer = QRectF(box.x, box.y, box.width, box.height).adjusted(-1.5, -1.5, 1.5, 1.5);
        const QRectF inner = QRectF(box.x, box.y, box.width, box.height).adjusted(1.5, 1.5, -1.5, -1.5);
        return outer.contains(p.x, p.y) && !inner.contains(p.x, p.y);
    };
    for (std::size_t e = 0; e < graph.edges.size(); ++e) {
        const writers::EdgePlace &place = layout->edges[e];
        QVERIFY(place.hasArrow && place.hasTail);
        QVERIFY2(onBorder(layout->boxes[graph.edges[e].child], place.arrowTip), qPrintable(QString::number(e)));
        QVERIFY2(onBorder(layout->boxes[graph.edges[e].parent], place.tailTip), qPrintable(QString::number(e)));
        // The foot's two toes, 4.5 points either side of the line, reach the box however slanted
        // the line comes in.
        const writers::EndMarks child = writers::childEndMarks(place.curve.back(), place.arrowTip);
        QCOMPARE(child.segments.size(), std::size_t(3));
        const writers::BoxPlace &box = layout->boxes[graph.edges[e].child];
        for (const writers::Segment &toe : {child.segments[1], child.segments[2]})
            QVERIFY(QRectF(box.x, box.y, box.width, box.height)
                        .adjusted(-4.6, -4.6, 4.6, 4.6)
                        .contains(toe.to.x, toe.to.y));
    }
}

QTEST_GUILESS_MAIN(tst_DiagramGeometry)
#include "tst_diagram_geometry.moc"
