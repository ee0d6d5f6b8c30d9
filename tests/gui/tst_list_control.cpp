// The Qt list box on its own, over a row queue the test fills: which list event every key, wheel
// turn and scroll bar action becomes, that the box never scrolls its rows itself, that its page
// size follows its height, that events arrive after the one being handled, and how its columns
// come out of a format string.
#include "browse/gui/qt_list_control.h"
#include "browse/gui/row_queue_model.h"
#include "support/test_support.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>
#include <QtTest>

using namespace schemix;
using namespace schemix::browse;

// The data tables carry their values in QVariant, which has to know these types. The macro
// specialises a template of Qt's, so it must stand at global scope, ahead of the first addColumn
// or QFETCH that uses the type.
Q_DECLARE_METATYPE(Qt::Key)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)
Q_DECLARE_METATYPE(QAbstractSlider::SliderAction)

namespace {

// Three columns, 60, 20 and 1 units wide, to match the three cells the fixture puts in a row. A
// format with fewer or more columns has to be weighed against those cells.
const char *kFormat = "60L|M~Name~C@s30@20C|M~Flag~@s1@1L@p p@";

// The text is what the data tables compare against, so a name changed here must change there too.
// The switch has no default, which lets a compiler warn when an enumerator is added; a value
// outside the list gives an empty string.
QString eventName(ListEvent event)
{
    switch (event) {
    case ListEvent::NewSelection: return QStringLiteral("NewSelection");
    case ListEvent::ScrollDown: return QStringLiteral("ScrollDown");
    case ListEvent::ScrollUp: return QStringLiteral("ScrollUp");
    case ListEvent::PageDown: return QStringLiteral("PageDown");
    case ListEvent::PageUp: return QStringLiteral("PageUp");
    case ListEvent::ScrollTop: return QStringLiteral("ScrollTop");
    case ListEvent::ScrollBottom: return QStringLiteral("ScrollBottom");
    case ListEvent::ThumbDragged: return QStringLiteral("ThumbDragged");
    case ListEvent::AlertedKey: return QStringLiteral("AlertedKey");
    }
    return {};
}

// Written after the event name, as in "AlertedKey Insert", so one string in a table checks both
// the event and its key.
QString keyName(AlertedKey key)
{
    switch (key) {
    case AlertedKey::None: return QStringLiteral("None");
    case AlertedKey::DoubleClick: return QStringLiteral("DoubleClick");
    case AlertedKey::Insert: return QStringLiteral("Insert");
    case AlertedKey::Delete: return QStringLiteral("Delete");
    case AlertedKey::CtrlEnter: return QStringLiteral("CtrlEnter");
    }
    return {};
}

QStringList names(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *name : list)
        result << QLatin1String(name);
    return result;
}

// A list box of rows "Row 1" ... in a window, with every event it delivers written down (the
// alerted key with its event).
class ListFixture {
public:
    // The units are measured from the window's font, so window has to be declared, and thus built,
    // before units. Rows are numbered from 1 in their text, and a count of 0 leaves the queue
    // empty for the test to fill.
    explicit ListFixture(int rowCount, const char *format = kFormat) : units(window.font())
    {
        // The window is the parent and deletes the box; the fixture's pointer does not own it.
        control = new QtListControl(parseColumnFormat(format).columns, units, &window);
        control->setGeometry(0, 0, 300, 200);
        for (int i = 1; i <= rowCount; ++i)
            rows.push_back({{"Row " + std::to_string(i), "F", std::to_string(i)}, "p" + std::to_string(i)});
        // The box is given the address of the queue, not a copy to keep in step by hand: tests
        // change rows in place and then call rowsChanged().
        control->setRows(&rows);
        // The model is reset whenever the page changes: the tester checks it after each reset,
        // and every signal it sends, for as long as the fixture lives.
        tester = std::make_unique<QAbstractItemModelTester>(
            control->view()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        control->setAlertedKeys(AlertedKeys::all());
        // The event does not say which key was pressed, so the key is read back from the box while
        // the event is being delivered. The lambda holds this, which ties the fixture to one place
        // in memory.
        control->setEventSink([this](ListEvent event) {
            QString name = eventName(event);
            if (event == ListEvent::AlertedKey)
                name += QLatin1Char(' ') + keyName(control->lastAlertedKey());
            events << name;
        });
        window.resize(300, 200);
        window.show();
        control->setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // The box posts its events, so pending ones must be run before the list is read. The list is
    // emptied as it is taken: a second call returns what came since the first. Whatever was sent
    // during setup would turn up in the first call, so an exact comparison also shows that
    // highlightRow() and setThumb() send nothing.
    QStringList delivered()
    {
        QCoreApplication::processEvents();
        QStringList result = events;
        events.clear();
        return result;
    }

    QWidget window;
    runtime::DialogUnits units;
    QtListControl *control = nullptr;
    // Declared after window, so it is destroyed first, before the window takes the box and its
    // model away.
    std::unique_ptr<QAbstractItemModelTester> tester;
    RowQueue rows;
    QStringList events;
};

}  // namespace

// Row numbers given to and read from the box start at 1, with 0 for no highlight, while the view's
// and model's indexes start at 0. Checks here often compare both. Each test builds its own
// ListFixture, so no highlight, thumb or event carries over.
class tst_ListControl : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and again before each row of a data table.
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void keys_data();
    void keys();
    void childListReportsOnlyDoubleClick();
    void wheel_data();
    void wheel();
    void scrollBarActions_data();
    void scrollBarActions();
    void thumbDrag();
    void pageFollowsHeightAndNeverScrolls();
    void postedEventsComeAfterTheCurrentOne();
    void highlightPastTheLastRowTakesTheLastRow();
    void columnsFromTheFormat();
    void narrowPicturesShowTheirCharacters_data();
    void narrowPicturesShowTheirCharacters();
    void clippedTextOfEveryColumnIsATip();
    void onlyTheBoxMovesItsHighlight_data();
    void onlyTheBoxMovesItsHighlight();
    void busyCursorBalances();
};

// All cases run on a page of five rows. Where the box can answer by itself, the highlight moves
// and NewSelection follows: Down on row 2 gives 3. Where the answer needs rows outside the page,
// the box reports the wish and "after" equals "before": Down on row 5 sends ScrollDown and stays
// on 5.
void tst_ListControl::keys_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("before");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("after");

    // A table cell must have exactly its column's type. Qt::NoModifier alone is a single enum
    // value, not the Qt::KeyboardModifiers flags the column was declared with, hence these two
    // typed constants.
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    QTest::newRow("down within the page moves the highlight")
        << Qt::Key_Down << none << 2 << names({"NewSelection"}) << 3;
    QTest::newRow("down on the last row asks the engine")
        << Qt::Key_Down << none << 5 << names({"ScrollDown"}) << 5;
    QTest::newRow("up within the page moves the highlight")
        << Qt::Key_Up << none << 2 << names({"NewSelection"}) << 1;
    QTest::newRow("up on the first row asks the engine") << Qt::Key_Up << none << 1 << names({"ScrollUp"}) << 1;
    QTest::newRow("page down") << Qt::Key_PageDown << none << 2 << names({"PageDown"}) << 2;
    QTest::newRow("page up") << Qt::Key_PageUp << none << 2 << names({"PageUp"}) << 2;
    QTest::newRow("ctrl+home goes to the top") << Qt::Key_Home << ctrl << 3 << names({"ScrollTop"}) << 3;
    QTest::newRow("ctrl+end goes to the bottom") << Qt::Key_End << ctrl << 3 << names({"ScrollBottom"}) << 3;
    QTest::newRow("home highlights the first row of the page")
        << Qt::Key_Home << none << 3 << names({"NewSelection"}) << 1;
    QTest::newRow("end highlights the last row of the page")
        << Qt::Key_End << none << 3 << names({"NewSelection"}) << 5;
    QTest::newRow("insert") << Qt::Key_Insert << none << 3 << names({"AlertedKey Insert"}) << 3;
    QTest::newRow("delete") << Qt::Key_Delete << none << 3 << names({"AlertedKey Delete"}) << 3;
    QTest::newRow("ctrl+enter") << Qt::Key_Return << ctrl << 3 << names({"AlertedKey CtrlEnter"}) << 3;
    // The keypad's Enter arrives as Key_Enter with KeypadModifier set as well, so a box that
    // compared the modifiers with Ctrl alone would miss it.
    QTest::newRow("ctrl+enter on the keypad")
        << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::KeypadModifier) << 3
        << names({"AlertedKey CtrlEnter"}) << 3;
    QTest::newRow("enter alone is no alerted key") << Qt::Key_Return << none << 3 << QStringList() << 3;
}

void tst_ListControl::keys()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, before);
    QFETCH(QStringList, events);
    QFETCH(int, after);

    ListFixture list(5);
    list.control->highlightRow(before);
    QTest::keyClick(list.control->view(), key, modifiers);
    QCOMPARE(list.delivered(), events);
    QCOMPARE(list.control->highlightedRow(), after);
    // The box's own number and the row the view shows as current must agree: with "after" 3 the
    // view's index is 2.
    QCOMPARE(list.control->view()->currentIndex().row(), after - 1);
}

void tst_ListControl::childListReportsOnlyDoubleClick()
{
    ListFixture list(3);
    // The fixture alerts all keys; this narrows the set. The three key presses below must then
    // leave no event at all, not even one with the key None.
    list.control->setAlertedKeys(AlertedKeys::doubleClickOnly());
    list.control->highlightRow(2);
    QTest::keyClick(list.control->view(), Qt::Key_Insert);
    QTest::keyClick(list.control->view(), Qt::Key_Delete);
    QTest::keyClick(list.control->view(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(list.delivered(), QStringList());

    QTableView *view = list.control->view();
    const QPoint onRow3 = view->visualRect(view->model()->index(2, 0)).center();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, onRow3);
    // The highlight stood on row 2, so the first press of the double-click moves it to row 3 and
    // reports that. The order matters: whoever handles the double-click already finds the clicked
    // row highlighted.
    QCOMPARE(list.delivered(), names({"NewSelection", "AlertedKey DoubleClick"}));
    QCOMPARE(list.control->highlightedRow(), 3);
}

void tst_ListControl::wheel_data()
{
    QTest::addColumn<QList<int>>("turns");
    QTest::addColumn<bool>("overScrollBar");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("event");

    // The number of rows per notch is a setting of the platform, so it is read, not assumed. A
    // notch is 120 in Qt: with 3 lines, a turn of 240 makes 2 * 3 = 6 ScrollUp events.
    const int lines = QApplication::wheelScrollLines();
    QTest::newRow("one notch down") << QList<int>{-120} << false << lines << "ScrollDown";
    QTest::newRow("two notches up") << QList<int>{240} << false << 2 * lines << "ScrollUp";
    // Neither half reaches 120, so the box has to keep the remainder between wheel events and act
    // on the sum, -120.
    QTest::newRow("two half notches make one") << QList<int>{-60, -60} << false << lines << "ScrollDown";
    // With 0 rows the expected list is empty, and the event name in this case goes unused.
    QTest::newRow("half a notch is nothing yet") << QList<int>{60} << false << 0 << "ScrollUp";
    QTest::newRow("over the scroll bar, rows as well") << QList<int>{-120} << true << lines << "ScrollDown";
}

void tst_ListControl::wheel()
{
    QFETCH(QList<int>, turns);
    QFETCH(bool, overScrollBar);
    QFETCH(int, rows);
    QFETCH(QString, event);

    ListFixture list(5);
    list.control->highlightRow(3);
    // Halfway, so that a thumb moved either way would show in the last check.
    list.control->setThumb(50);
    QWidget *viewport = overScrollBar ? static_cast<QWidget *>(list.control->scrollBar())
                                      : list.control->view()->viewport();
    for (int delta : turns) {
        // The pixel delta is left empty and the turn given as an angle, as a plain mouse wheel
        // reports it. The event goes straight to the chosen widget, since the view and the scroll
        // bar receive theirs separately.
        QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    // This constructor repeats the event name "rows" times: 3 and ScrollDown give three ScrollDown
    // entries, one event for a row.
    QCOMPARE(list.delivered(), QStringList(rows, event));
    QCOMPARE(list.control->highlightedRow(), 3);  // the engine moves it, not the box
    QCOMPARE(list.control->thumb(), 50.0);
}

// Both ends of the bar and both sides of the thumb map to the events the keys send, so the engine
// need not know which was used.
void tst_ListControl::scrollBarActions_data()
{
    QTest::addColumn<QAbstractSlider::SliderAction>("action");
    QTest::addColumn<QString>("event");

    QTest::newRow("arrow down") << QAbstractSlider::SliderSingleStepAdd << "ScrollDown";
    QTest::newRow("arrow up") << QAbstractSlider::SliderSingleStepSub << "ScrollUp";
    QTest::newRow("trough below the thumb") << QAbstractSlider::SliderPageStepAdd << "PageDown";
    QTest::newRow("trough above the thumb") << QAbstractSlider::SliderPageStepSub << "PageUp";
    QTest::newRow("to the top") << QAbstractSlider::SliderToMinimum << "ScrollTop";
    QTest::newRow("to the bottom") << QAbstractSlider::SliderToMaximum << "ScrollBottom";
}

void tst_ListControl::scrollBarActions()
{
    QFETCH(QAbstractSlider::SliderAction, action);
    QFETCH(QString, event);

    ListFixture list(5);
    list.control->setThumb(50);
    // A QAbstractSlider shifts its own position on such an action. The box must not let that
    // stand, because the place of the thumb depends on records the box does not hold.
    list.control->scrollBar()->triggerAction(action);
    QCOMPARE(list.delivered(), QStringList{event});
    QCOMPARE(list.control->thumb(), 50.0);  // it moves when the engine sets it
}

void tst_ListControl::thumbDrag()
{
    ListFixture list(5);
    QScrollBar *bar = list.control->scrollBar();
    list.control->setThumb(0);
    bar->setSliderDown(true);
    bar->setSliderPosition(734);                // tenths: 73.4
    QCOMPARE(list.delivered(), QStringList());  // nothing while it is dragged
    bar->setSliderDown(false);
    QCOMPARE(list.delivered(), QStringList{QStringLiteral("ThumbDragged")});
    QCOMPARE(list.control->thumb(), 73.4);
    // The other end of the scale: 100 has to land exactly on the bar's maximum. This call must
    // also stay silent, or its event would show in the loop below.
    list.control->setThumb(100);
    QCOMPARE(bar->value(), bar->maximum());

    // A thumb pressed and let go where it was has not been dragged: at the top or the bottom
    // that would send the page there and move the highlight.
    for (const double at : {0.0, 100.0}) {
        list.control->setThumb(at);
        bar->setSliderDown(true);
        bar->setSliderDown(false);
        QCOMPARE(list.delivered(), QStringList());
    }
}

void tst_ListControl::pageFollowsHeightAndNeverScrolls()
{
    ListFixture list(0);
    QTableView *view = list.control->view();
    // The page counts whole rows, so the integer division drops a part of one: a viewport 170
    // pixels high with rows of 24 gives 7.
    const int rowHeight = view->verticalHeader()->defaultSectionSize();
    const int page = list.control->pageSize();
    QCOMPARE(page, view->viewport()->height() / rowHeight);
    // Other tests put five rows in the box and take them all to be on the page.
    QVERIFY(page >= 5);

    for (int i = 1; i <= page; ++i)
        list.rows.push_back({{"Row " + std::to_string(i), "", ""}, ""});
    // The queue is a plain container and cannot announce a change; until this call the box does
    // not know of the new rows.
    list.control->rowsChanged();
    list.control->highlightRow(page);
    // The last row of a full page is wholly inside the box, and the box has not moved.
    QVERIFY(view->viewport()->rect().contains(view->visualRect(view->model()->index(page - 1, 0))));
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    QCOMPARE(view->rowAt(0), 0);

    // The height grows by exactly three rows, so the remainder is unchanged and the page must grow
    // by three.
    list.control->resize(300, 200 + 3 * rowHeight);
    QCOMPARE(list.control->pageSize(), page + 3);
}

void tst_ListControl::postedEventsComeAfterTheCurrentOne()
{
    ListFixture list(3);
    QStringList order;
    // This sink replaces the fixture's, so events land in "order" and not in list.events. The
    // start and end marks show nesting: a NewSelection delivered inside the PageDown handler would
    // put its start before "end PageDown".
    list.control->setEventSink([&](ListEvent event) {
        order << QStringLiteral("start ") + eventName(event);
        if (event == ListEvent::PageDown)
            list.control->postEvent(ListEvent::NewSelection);
        order << QStringLiteral("end ") + eventName(event);
    });
    QTest::keyClick(list.control->view(), Qt::Key_PageDown);
    QCOMPARE(order, QStringList());  // not inside the key press
    QTRY_COMPARE(order, names({"start PageDown", "end PageDown", "start NewSelection", "end NewSelection"}));
}

void tst_ListControl::highlightPastTheLastRowTakesTheLastRow()
{
    ListFixture list(4);
    list.control->highlightRow(2);
    // Row 5 of 4 is brought back to 4, while 0 further down clears the highlight and the view's
    // selection.
    list.control->highlightRow(5);
    QCOMPARE(list.control->highlightedRow(), 4);
    QCOMPARE(list.control->view()->currentIndex().row(), 3);
    list.control->highlightRow(0);
    QCOMPARE(list.control->highlightedRow(), 0);
    QVERIFY(!list.control->view()->selectionModel()->hasSelection());

    // A highlight set before the box is told of new rows holds once it is.
    list.rows.push_back({{"Row 5", "", ""}, ""});
    // Row 5 is in the queue but the box has not been told, so the view has no such row yet. The
    // number must be kept and applied by rowsChanged(), not cut to 4.
    list.control->highlightRow(5);
    list.control->rowsChanged();
    QCOMPARE(list.control->highlightedRow(), 5);
    QCOMPARE(list.control->view()->currentIndex().row(), 4);
}

void tst_ListControl::columnsFromTheFormat()
{
    ListFixture list(1, "80L|M~Name~C@s5@4C|~Reclaim~@s1@1L@p p@");
    QTableView *view = list.control->view();
    const RowQueueModel &model = list.control->model();
    QCOMPARE(model.cellText(0, 0), QStringLiteral("Row 1"));
    // The queue does hold "1" in this cell; the column's format keeps it off the screen.
    QCOMPARE(model.cellText(0, 2), QString());  // the id column shows nothing
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignHCenter | Qt::AlignVCenter));  // like its data

    QHeaderView *header = view->horizontalHeader();
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Interactive);
    QCOMPARE(header->sectionResizeMode(1), QHeaderView::Fixed);
    // Four units cannot hold "Reclaim", even in the smaller heading font: that column grows to
    // its heading, and the one-unit id column stays one unit.
    QCOMPARE(list.control->widenedColumns(), QStringList{QStringLiteral("Reclaim")});
    QVERIFY(header->sectionSize(1) > list.units.x(4));
    QCOMPARE(header->sectionSize(2), list.units.x(1));
    // The declared columns fit the list: the wide one gives back at most what Reclaim took.
    QVERIFY(header->sectionSize(0) >= list.units.x(80) - (header->sectionSize(1) - list.units.x(4)));
}

// What the view would do by itself to its selection (a click below the rows, Ctrl with a click
// or the space bar) leaves the highlighted row highlighted on screen.
void tst_ListControl::onlyTheBoxMovesItsHighlight_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("click below the rows") << QStringLiteral("below");
    QTest::newRow("ctrl+click on the highlighted row") << QStringLiteral("ctrl-click");
    QTest::newRow("ctrl+space") << QStringLiteral("ctrl-space");
}

void tst_ListControl::onlyTheBoxMovesItsHighlight()
{
    QFETCH(QString, gesture);
    ListFixture list(3);
    list.control->highlightRow(2);
    QTableView *view = list.control->view();
    QWidget *viewport = view->viewport();
    // Three rows do not reach the bottom of a page of at least five, so a point 3 pixels above the
    // edge has no row under it.
    if (gesture == QLatin1String("below"))
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(10, viewport->height() - 3));
    else if (gesture == QLatin1String("ctrl-click"))
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier,
                          view->visualRect(list.control->model().index(1, 0)).center());
    else
        QTest::keyClick(view, Qt::Key_Space, Qt::ControlModifier);
    // Pending events are run and thrown away: the test is about where the highlight ends, not what
    // was reported on the way.
    list.delivered();
    QCOMPARE(list.control->highlightedRow(), 2);
    // The view's selection is checked apart from the box's number, since a gesture could clear it
    // on screen and leave the number at 2.
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), 1);
}

void tst_ListControl::clippedTextOfEveryColumnIsATip()
{
    ListFixture list(1, "10L~A~@s40@?10L~B~@s40@20L~C~@s40@?");
    list.rows.front().cells = {"A text far too long for ten units", "Also far too long for ten units", "C"};
    list.control->rowsChanged();
    // The list's own tip is what shows when a cell's text is not cut off.
    list.control->setTip(QStringLiteral("The list"));
    QTableView *view = list.control->view();
    // Sends the view the help event that resting the mouse would cause, at the middle of the cell.
    // The old tip is hidden first, or the one from the column before could pass for this one's.
    const auto tipAt = [&](int column) {
        QToolTip::hideText();
        const QPoint at = view->visualRect(view->model()->index(0, column)).center();
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipAt(0), QStringLiteral("A text far too long for ten units"));  // marked ? and cut
    QCOMPARE(tipAt(1), QStringLiteral("Also far too long for ten units"));    // cut, not marked
    QCOMPARE(tipAt(2), QStringLiteral("The list"));                           // marked, and it fits
}

// A column of a few characters (a prefix, a one-letter flag) holds them whole even when its
// declared width would cut them; wider pictures keep their declared width.
void tst_ListControl::narrowPicturesShowTheirCharacters_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("declaredUnits");  // 0: widened to hold the text
    QTest::addColumn<bool>("widened");

    // W is among the widest letters, which makes "WWW" a hard case for a three-character column.
    QTest::newRow("prefix") << QStringLiteral("14L|M~Pre~C@s3@") << QStringLiteral("WWW") << 0 << true;
    QTest::newRow("prefix as declared in the Files browse")
        << QStringLiteral("15L|M~Pre~C@s3@") << QStringLiteral("MEM") << 0 << true;
    QTest::newRow("one-letter flag") << QStringLiteral("2C|~U~@s1@") << QStringLiteral("W") << 0 << true;
    QTest::newRow("a prefix column already wide enough")
        << QStringLiteral("40L|M~Pre~C@s3@") << QStringLiteral("WWW") << 40 << false;
    QTest::newRow("a long picture keeps its width")
        << QStringLiteral("40L|M~Name~C@s30@") << QStringLiteral("Name") << 40 << false;
}

void tst_ListControl::narrowPicturesShowTheirCharacters()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(int, declaredUnits);
    QFETCH(bool, widened);

    // A second column takes the rest of the box, so the first keeps the width it was given.
    const QByteArray columns = (format + QStringLiteral("200L~Rest~@s40@")).toLatin1();
    ListFixture list(1, columns.constData());
    const int width = list.control->view()->horizontalHeader()->sectionSize(0);
    // A column left alone must match its declared width to the pixel. A widened one has a lower
    // bound only, the text plus 4 pixels, because its exact size depends on the font. The cell
    // itself holds "Row 1"; "text" is just measured.
    if (declaredUnits > 0)
        QCOMPARE(width, list.units.x(declaredUnits));
    else
        QVERIFY2(width >= list.control->view()->fontMetrics().horizontalAdvance(text) + 4,
                 qPrintable(QStringLiteral("%1 pixels").arg(width)));
    // The box lists widened columns by their heading, so the first column is looked up by the
    // heading the model gives.
    QCOMPARE(list.control->widenedColumns().contains(
                 list.control->model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString()),
             widened);
}

// Each setBusy(true) needs its own setBusy(false): after two and one the cursor is still
// overridden, and the second false takes it away. overrideCursor() returns null once no override
// is left.
void tst_ListControl::busyCursorBalances()
{
    ListFixture list(1);
    list.control->setBusy(true);
    list.control->setBusy(true);
    list.control->setBusy(false);
    QVERIFY(QApplication::overrideCursor());
    list.control->setBusy(false);
    QVERIFY(!QApplication::overrideCursor());
    list.control->setBusy(false);  // one too many changes nothing
    QVERIFY(!QApplication::overrideCursor());
}

// The test class is defined in this .cpp, so the code moc makes for it is included below, after
// the class is complete.
QTEST_MAIN(tst_ListControl)
#include "tst_list_control.moc"
