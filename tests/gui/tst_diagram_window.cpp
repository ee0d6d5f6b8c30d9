// The relations diagram window as a user meets it: opened from the last item of the Dictionary
// menu on the bundled sample, centred on its most connected file, a click on a neighbour's box
// centring on that one, Ctrl+wheel zooming, the picture saved as PNG and as SVG and printed.
#include "browse_fixture.h"
#include "support/held_worker.h"
#include "diagram/diagram_scene.h"
#include "diagram/diagram_view.h"
#include "diagram/diagram_window.h"

#include <QCheckBox>
#include <QGraphicsItem>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QPointer>
#include <QTimer>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <new>
#include <optional>

using namespace schemix;
using namespace schemix::test;
using diagram::DiagramWindow;

class tst_DiagramWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { failOnUnexpectedWarnings(); }
    void opensCentresZoomsAndSaves();
    void opensOnTheFileABrowseHighlighted();
    void repaintsAndClosesWhileLayingOut();
    void layoutThatCannotBeMadeIsSaid();
    void keepsTheCentreInView();
    void drawsTheWholeOfALargeDictionary();
};

namespace {

QGraphicsItem *boxOf(const DiagramWindow &window, const QString &label)
{
    for (QGraphicsItem *item : window.view()->scene()->items()) {
        const auto node = diagram::nodeOfItem(item);
        if (node && QString::fromStdString(window.graph().nodes[*node].label) == label)
            return item;
    }
    return nullptr;
}

// Scrolls the view to the box of `label`; the middle of the box in the viewport's coordinates,
// nullopt when the diagram has no such box.
std::optional<QPoint> scrolledToBox(const DiagramWindow &window, const QString &label)
{
    const QGraphicsItem *box = boxOf(window, label);
    if (!box)
        return std::nullopt;
    window.view()->centerOn(box);
    return window.view()->mapFromScene(box->sceneBoundingRect().center());
}

QStringList labels(const DiagramWindow &window)
{
    QStringList shown;
    for (const model::GraphNode &node : window.graph().nodes)
        shown << QString::fromStdString(node.label);
    return shown;
}

bool centreInView(const DiagramWindow &window)
{
    const QGraphicsItem *box = boxOf(window, window.centre());
    return box
           && window.view()->viewport()->rect().contains(
               window.view()->mapFromScene(box->sceneBoundingRect().center()));
}

// Scrolls to whichever corner leaves the centre's box out of view.
bool scrollAwayFromCentre(DiagramWindow &window)
{
    for (const bool toEnd : {true, false}) {
        for (QScrollBar *bar : {window.view()->horizontalScrollBar(), window.view()->verticalScrollBar()})
            bar->setValue(toEnd ? bar->maximum() : bar->minimum());
        if (!centreInView(window))
            return true;
    }
    return false;
}

}  // namespace

void tst_DiagramWindow::opensCentresZoomsAndSaves()
{
    ScratchDirectory scratch;
    ScriptedPrompts prompts;
    QVERIFY(importTxd(scratch, readFile(std::filesystem::path(SCHEMIX_SOURCE_DIR) / "samples" / "Test.TXD")));
    BrowseHarness harness;

    // An item of the Dictionary menu after the last separator, before Lint.
    auto *menu = harness.frame->findChild<QMenu *>(QStringLiteral("menuDictionary"));
    QVERIFY(menu);
    const QList<QAction *> items = menu->actions();
    QCOMPARE(items.at(items.size() - 2)->objectName(), QStringLiteral("actionRelationsDiagram"));
    QCOMPARE(items.at(items.size() - 2)->text(), QStringLiteral("Relations &Diagram"));
    QVERIFY(items.at(items.size() - 3)->isSeparator());
    items.at(items.size() - 2)->trigger();
    QTRY_VERIFY(!harness.frame->documents()->subWindowList().isEmpty());
    auto *window = qobject_cast<DiagramWindow *>(harness.frame->documents()->subWindowList().last()->widget());
    QVERIFY(window);
    window->parentWidget()->resize(900, 560);

    // Centred on the file with the most relations, its parents and children around it.
    QTRY_COMPARE(window->centre(), QStringLiteral("Book"));
    QCOMPARE(labels(*window), (QStringList{QStringLiteral("Book"), QStringLiteral("Publisher"),
                                           QStringLiteral("Subject"), QStringLiteral("BookAuthor"),
                                           QStringLiteral("Copy"), QStringLiteral("Reservation")}));

    // A click on a neighbour's box centres on it.
    const std::optional<QPoint> onPublisher = scrolledToBox(*window, QStringLiteral("Publisher"));
    QVERIFY(onPublisher);
    QTest::mouseClick(window->view()->viewport(), Qt::LeftButton, Qt::NoModifier, *onPublisher);
    QTRY_COMPARE(window->centre(), QStringLiteral("Publisher"));
    QCOMPARE(labels(*window), (QStringList{QStringLiteral("Publisher"), QStringLiteral("Book")}));

    // A double-click on a box opens Files and Fields on that file, its fields below.
    const int documents = static_cast<int>(harness.frame->documents()->subWindowList().size());
    const std::optional<QPoint> onPublisherAgain = scrolledToBox(*window, QStringLiteral("Publisher"));
    QVERIFY(onPublisherAgain);
    QTest::mouseDClick(window->view()->viewport(), Qt::LeftButton, Qt::NoModifier, *onPublisherAgain);
    // The Files and Fields window the double-click opened, once it is there; nullptr if none came.
    const auto openedBrowse = [&]() -> browse::BrowseWindow * {
        const auto opened = [&] { return harness.frame->documents()->subWindowList().size() == documents + 1; };
        if (!QTest::qWaitFor(opened))
            return nullptr;
        return qobject_cast<browse::BrowseWindow *>(
            harness.frame->documents()->subWindowList().last()->widget());
    };
    browse::BrowseWindow *filesAndFields = openedBrowse();
    QVERIFY(filesAndFields);
    QTRY_COMPARE(highlightedText(filesAndFields->listControl(0), 2), QStringLiteral("Publisher"));
    settle();
    QTRY_COMPARE(highlightedText(filesAndFields->listControl(1), 0),
                 QStringLiteral("PUB:Country"));  // its first field in name order
    const auto closeAndReturn = [&](browse::BrowseWindow *browse) {
        browse->parentWidget()->close();
        QTRY_COMPARE(static_cast<int>(harness.frame->documents()->subWindowList().size()), documents);
        harness.frame->documents()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(window->parentWidget()));
    };
    closeAndReturn(filesAndFields);
    QVERIFY(!QTest::currentTestFailed());

    // A double-click on a box that is not the centre, as the mouse sends it (press, release, the
    // double-click, release), opens that file: the first click does not re-centre under the
    // second, nor does the double-click's own release start a click.
    const std::optional<QPoint> onBook = scrolledToBox(*window, QStringLiteral("Book"));
    QVERIFY(onBook);
    QWidget *viewport = window->view()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, *onBook);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, *onBook);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, *onBook);
    QVERIFY(!window->view()->clickPending());
    filesAndFields = openedBrowse();
    QVERIFY(filesAndFields);
    QTRY_COMPARE(highlightedText(filesAndFields->listControl(0), 2), QStringLiteral("Book"));
    QCOMPARE(window->centre(), QStringLiteral("Publisher"));
    closeAndReturn(filesAndFields);
    QVERIFY(!QTest::currentTestFailed());

    // On a machine too slow for the double-click time the click re-centres first; the double-click
    // that follows still opens the file of the box clicked, whatever is under the pointer now.
    const std::optional<QPoint> onBookAgain = scrolledToBox(*window, QStringLiteral("Book"));
    QVERIFY(onBookAgain);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, *onBookAgain);
    QTRY_COMPARE(window->centre(), QStringLiteral("Book"));
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, *onBookAgain);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, *onBookAgain);
    QVERIFY(!window->view()->clickPending());
    filesAndFields = openedBrowse();
    QVERIFY(filesAndFields);
    QTRY_COMPARE(highlightedText(filesAndFields->listControl(0), 2), QStringLiteral("Book"));
    closeAndReturn(filesAndFields);
    QVERIFY(!QTest::currentTestFailed());

    // Ctrl+wheel zooms; the wheel alone does not.
    const double before = window->view()->zoom();
    QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QVERIFY(window->view()->zoom() > before * 1.2);

    // Saved as PNG and as SVG; the SVG parses, draws, and holds the texts as they are.
    QVERIFY(window->centreOn(QStringLiteral("member")));
    QTRY_VERIFY(!window->drawing());
    const QString png = QString::fromStdString(scratch.file("member.png").string());
    const QString svg = QString::fromStdString(scratch.file("member.svg").string());
    QVERIFY(window->saveImage(png));
    QVERIFY(window->saveImage(svg));
    const QImage image(png);
    QVERIFY(!image.isNull() && image.width() > 200);
    const QByteArray svgText = QByteArray::fromStdString(readFile(scratch.file("member.svg")));
    QXmlStreamReader xml(svgText);
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(svgText.contains(">Member (MEM)<"));
    QVERIFY(QSvgRenderer(svgText).isValid());

    // Printing draws on the printer's pages: here a PDF file.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(scratch.file("member.pdf").string()));
    window->printTo(&printer);
    QVERIFY(std::filesystem::file_size(scratch.file("member.pdf")) > 1000);
    saveShot(window->parentWidget(), QStringLiteral("diagram-window"));
}

// The context menu of a list of files opens the diagram on the file the list highlights.
void tst_DiagramWindow::opensOnTheFileABrowseHighlighted()
{
    ScratchDirectory scratch;
    ScriptedPrompts prompts;
    QVERIFY(importTxd(scratch, readFile(std::filesystem::path(SCHEMIX_SOURCE_DIR) / "samples" / "Test.TXD")));
    BrowseHarness harness;
    browse::BrowseWindow *files = harness.open("actionFiles");
    QVERIFY(files);
    QTableView *view = files->listControl(0).view();

    bool chosen = false;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QAction *item = menu ? menu->findChild<QAction *>(QStringLiteral("contextRelationsDiagram")) : nullptr;
        if (item) {
            chosen = true;
            item->trigger();
        }
        if (menu)
            menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 10),
                            view->viewport()->mapToGlobal(QPoint(20, 10)));
    QApplication::sendEvent(view->viewport(), &event);
    QVERIFY(chosen);
    DiagramWindow *diagram = nullptr;
    QTRY_VERIFY((diagram = qobject_cast<DiagramWindow *>(
                     harness.frame->documents()->subWindowList().last()->widget())));
    QTRY_COMPARE(diagram->centre(), QStringLiteral("Author"));  // the first file in name order
    QCOMPARE(labels(*diagram), (QStringList{QStringLiteral("Author"), QStringLiteral("BookAuthor")}));
}

// While a layout is slow (held on the worker), the window still repaints and closes; the layout
// it no longer wants is dropped, and the worker then serves the next window.
void tst_DiagramWindow::repaintsAndClosesWhileLayingOut()
{
    ScratchDirectory scratch;
    ScriptedPrompts prompts;
    QVERIFY(importTxd(scratch, readFile(std::filesystem::path(SCHEMIX_SOURCE_DIR) / "samples" / "Test.TXD")));
    BrowseHarness harness;

    HeldWorker worker(diagram::setBeforeLayoutForTesting);

    auto *open = harness.frame->findChild<QAction *>(QStringLiteral("actionRelationsDiagram"));
    QVERIFY(open);
    open->trigger();
    QTRY_VERIFY(!harness.frame->documents()->subWindowList().isEmpty());
    QPointer<DiagramWindow> window = qobject_cast<DiagramWindow *>(
        harness.frame->documents()->subWindowList().last()->widget());
    QVERIFY(window);
    QVERIFY(worker.held());  // the layout has begun
    QVERIFY(window->drawing());
    QCOMPARE(window->cursor().shape(), Qt::BusyCursor);

    QVERIFY(repaintsOnUpdate(window));

    window->parentWidget()->close();
    QTRY_VERIFY(window.isNull());
    QVERIFY(harness.frame->documents()->subWindowList().isEmpty());

    worker.release();
    open->trigger();
    QTRY_VERIFY(!harness.frame->documents()->subWindowList().isEmpty());
    window = qobject_cast<DiagramWindow *>(harness.frame->documents()->subWindowList().last()->widget());
    QVERIFY(window);
    QTRY_COMPARE(window->centre(), QStringLiteral("Book"));
    QTRY_VERIFY(!window->drawing());
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
}

// Memory running out during the layout ends nothing: the window says so and draws nothing.
void tst_DiagramWindow::layoutThatCannotBeMadeIsSaid()
{
    ScratchDirectory scratch;
    ScriptedPrompts prompts;
    QVERIFY(importTxd(scratch, readFile(std::filesystem::path(SCHEMIX_SOURCE_DIR) / "samples" / "Test.TXD")));
    BrowseHarness harness;
    diagram::setBeforeLayoutForTesting([] { throw std::bad_alloc(); });
    harness.frame->findChild<QAction *>(QStringLiteral("actionRelationsDiagram"))->trigger();
    QTRY_VERIFY(!harness.frame->documents()->subWindowList().isEmpty());
    auto *window = qobject_cast<DiagramWindow *>(harness.frame->documents()->subWindowList().last()->widget());
    QVERIFY(window);
    QTRY_VERIFY(!window->drawing());
    diagram::setBeforeLayoutForTesting({});
    auto *message = window->findChild<QLabel *>(QStringLiteral("diagramMessage"));
    QVERIFY(message);
    QCOMPARE(message->text(), QStringLiteral("The diagram cannot be laid out: not enough memory"));
    QVERIFY(window->graph().nodes.empty());
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
}

// Zoomed in and scrolled away, the centre file comes back into view after a change of depth, a
// resize and a maximise of the window.
void tst_DiagramWindow::keepsTheCentreInView()
{
    ScratchDirectory scratch;
    ScriptedPrompts prompts;
    QVERIFY(importTxd(scratch, readFile(std::filesystem::path(SCHEMIX_SOURCE_DIR) / "samples" / "Test.TXD")));
    BrowseHarness harness;
    harness.frame->findChild<QAction *>(QStringLiteral("actionRelationsDiagram"))->trigger();
    QTRY_VERIFY(!harness.frame->documents()->subWindowList().isEmpty());
    auto *window = qobject_cast<DiagramWindow *>(harness.frame->documents()->subWindowList().last()->widget());
    QVERIFY(window);
    window->parentWidget()->resize(900, 560);
    QTRY_COMPARE(window->centre(), QStringLiteral("Book"));
    QTRY_VERIFY(!window->drawing());
    window->view()->zoomBy(4 / window->view()->zoom());

    QVERIFY(scrollAwayFromCentre(*window));
    auto *depth = window->findChild<QSpinBox *>(QStringLiteral("depthChoice"));
    QVERIFY(depth);
    depth->setValue(3);
    QTRY_VERIFY(centreInView(*window));

    QVERIFY(scrollAwayFromCentre(*window));
    window->parentWidget()->resize(700, 480);
    QTRY_VERIFY(centreInView(*window));

    QVERIFY(scrollAwayFromCentre(*window));
    window->parentWidget()->showMaximized();
    QTRY_VERIFY(centreInView(*window));
}

// The whole of a 105-file dictionary shaped like a large export: every file a box, none over
// another, each relation with its crow's-foot ends drawn.
void tst_DiagramWindow::drawsTheWholeOfALargeDictionary()
{
    ScratchDirectory scratch;
    ScriptedPrompts prompts;
    QVERIFY(importTxd(scratch,
                      readFile(std::filesystem::path(SCHEMIX_TEST_DATA) / "writers" / "wide_export.txd")));
    BrowseHarness harness;
    harness.frame->findChild<QAction *>(QStringLiteral("actionRelationsDiagram"))->trigger();
    DiagramWindow *window = nullptr;
    QTRY_VERIFY(
        (window = qobject_cast<DiagramWindow *>(harness.frame->documents()->subWindowList().last()->widget())));
    window->parentWidget()->resize(900, 600);
    QTRY_COMPARE(window->centre(), QStringLiteral("Client"));
    auto *whole = window->findChild<QCheckBox *>(QStringLiteral("wholeChoice"));
    QVERIFY(whole && whole->isEnabled());
    whole->setChecked(true);
    QTRY_VERIFY(!window->drawing() && window->graph().nodes.size() == 105);
    QVERIFY(window->centre().isEmpty());

    std::vector<QRectF> boxes;
    int lines = 0, circles = 0;
    for (QGraphicsItem *item : window->view()->scene()->items()) {
        if (diagram::nodeOfItem(item))
            boxes.push_back(item->sceneBoundingRect().adjusted(2, 2, -2, -2));  // without the pen's room
        lines += item->type() == QGraphicsLineItem::Type;
        circles += item->type() == QGraphicsEllipseItem::Type;
    }
    QCOMPARE(boxes.size(), std::size_t(105));
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            QVERIFY(!boxes[i].intersects(boxes[j]));
    const int relations = static_cast<int>(window->graph().edges.size());
    QCOMPARE(lines, 6 * relations);  // both ends' lines, the parent's two bars, the child's two toes
    QCOMPARE(circles, relations);
    window->view()->fitAll();
    saveShot(window->parentWidget(), QStringLiteral("diagram-whole"));
}

QTEST_MAIN(tst_DiagramWindow)
#include "tst_diagram_window.moc"
