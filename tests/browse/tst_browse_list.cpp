// The list engine over a real store and a fake list box: scrolling by row, page, to the top and
// bottom and by the thumb, page rebuilds around the kept record, positioning on the buffer.
#include "browse/core/browse_list.h"
#include "platform/sqlite/sqlite.h"
#include "store/globals.h"
#include "support/fake_list_control.h"
#include "support/numbered_files.h"
#include "support/store_probe.h"
#include "support/store_test_case.h"
#include "support/test_support.h"

#include <QtTest>

#include <chrono>
#include <future>
#include <thread>

using namespace schemix;
using namespace schemix::browse;
using test::FakeEventQueue;
using test::FakeListControl;
using test::numberedFileName;
using test::numberedFileNames;
using namespace Qt::StringLiterals;

namespace {

// FULLPATH is not a column of the list's rows, so finding it in the buffer proves that the record
// was read and not just copied back from a row.
void addFile(int sysid, const std::string &name)
{
    test::fillFile(static_cast<std::int16_t>(sysid), name);
    FIL.FULLPATH = "path of " + name;
    QCOMPARE(Files().add(), 0);
}

// Files F01..Fn, numbered in reverse, so that name order is not the order of the SYSIDs.
void fillFiles(int count, int firstSysid = 1)
{
    // With 20 files F01 gets SYSID 20, F03 gets 18 and F20 gets 1.
    for (int n = 1; n <= count; ++n)
        addFile(firstSysid + count - n, numberedFileName(n));
}

// The refresh a window would run for a list of its own.
class OneListHost : public ListHost {
public:
    // Set by FilesList once the list exists; refreshDisplay() uses it without a check.
    BrowseList *list = nullptr;
    int refreshes = 0;
    bool buttonsEnabled = false;
    // Writes the list's own thumb value back to the control. After a drag to 37.5, which moves
    // nothing, this is what returns the control to 50.
    void refreshDisplay() override
    {
        ++refreshes;
        list->applySortOrder(false);
        list->control().setThumb(list->thumbPosition());
    }
    void setChangeAndDeleteEnabled(bool enabled) override { buttonsEnabled = enabled; }
};

// One list over Files in name order, its row the name alone.
struct FilesList {
    // The callbacks capture `this` and the host keeps the list's address, so the object has to
    // stay where it was built.
    explicit FilesList(int pageSize, RecordFilter filter = {})
        : control(queue, pageSize), list(setup(std::move(filter)), control)
    {
        control.rowCount = [this] { return static_cast<int>(list.rows().size()); };
        // No frame stands between here: events go straight to the list, and OneListHost supplies
        // the refresh a frame would run.
        control.deliver = [this](ListEvent event) { list.handleEvent(event); };
        host.list = &list;
        list.setHost(&host);
        clearRecord(FIL);  // as the window does when it opens: the first display starts at the top
    }

    // Static, so that a test can take the same setup, change one part of it and build a list of
    // its own.
    static ListSetup setup(RecordFilter filter)
    {
        ListSetup s;
        s.table = &Files();
        s.sortKey = "FIL:FILENAMEKEY";
        s.hintTable = &Files();
        RowHooks hooks = rowHooksFor({{&Files(), "FIL:NAME"}, {&Files(), "FIL:SYSID"}});
        s.recordToRow = hooks.recordToRow;
        s.rowToRecord = hooks.rowToRecord;
        s.recordFilter = std::move(filter);
        return s;
    }

    void display()
    {
        host.refreshDisplay();
        QVERIFY(queue.run());
    }

    void act(const QString &action)
    {
        // An action is a word with an optional value after '=': "thumb=37.5" splits into "thumb"
        // and "37.5", while "down" has an empty value.
        const QString name = action.section(QLatin1Char('='), 0, 0);
        const QString value = action.section(QLatin1Char('='), 1);
        if (name == QLatin1String("down"))
            control.postEvent(ListEvent::ScrollDown);
        else if (name == QLatin1String("up"))
            control.postEvent(ListEvent::ScrollUp);
        else if (name == QLatin1String("pgdn"))
            control.postEvent(ListEvent::PageDown);
        else if (name == QLatin1String("pgup"))
            control.postEvent(ListEvent::PageUp);
        else if (name == QLatin1String("top"))
            control.postEvent(ListEvent::ScrollTop);
        else if (name == QLatin1String("bottom"))
            control.postEvent(ListEvent::ScrollBottom);
        else if (name == QLatin1String("thumb"))
            control.dragThumb(value.toDouble());
        else if (name == QLatin1String("click"))
            control.click(value.toInt());
        else if (name == QLatin1String("reload"))
            list.applySortOrder(true);
        else
            QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
        // Run after each action, so that a selection posted by one step is handled before the next
        // step starts.
        QVERIFY(queue.run());
    }

    // "down*3 pgdn" and the like.
    void script(const QString &actions)
    {
        for (const QString &step : actions.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // "down*3" gives 3 and a step without '*' runs once. toInt() gives 0 for a count that
            // is no number, and the step then does not run at all.
            const int times = step.contains(QLatin1Char('*')) ? step.section(QLatin1Char('*'), 1).toInt() : 1;
            for (int i = 0; i < times; ++i)
                act(step.section(QLatin1Char('*'), 0, 0));
        }
    }

    // Reads the names from the rows held by the list, not from the table, so it shows what a user
    // would see on the page.
    QStringList page() const
    {
        QStringList names;
        for (const BrowseRow &row : list.rows())
            names << QString::fromStdString(row.cells[0]);
        return names;
    }

    FakeEventQueue queue;
    FakeListControl control;
    BrowseList list;
    OneListHost host;
};

}  // namespace

class tst_BrowseList : public test::StoreTestCase {
    Q_OBJECT

private slots:
    // The table is opened here because no frame does it for these lists. Qt Test calls init()
    // again for each data row, so each row starts with its own setup.
    void init()
    {
        StoreTestCase::init();
        QVERIFY(test::createEveryTable());
        QCOMPARE(Files().open(store::AccessMode::SharedReadWrite), 0);
    }

    void moves_data();
    void moves();
    void rebuildsAroundTheKeptRecord_data();
    void rebuildsAroundTheKeptRecord();
    void rebuildAfterTheTailWentKeepsTheRecordsBeforeIt();
    void locatesOnTheBuffer_data();
    void locatesOnTheBuffer();
    void emptyTableStaysEmptyAndDisabled();
    void recordFilterSkipsAndEndsTheRange_data();
    void recordFilterSkipsAndEndsTheRange();
    void fillsOfMoreThanOneRecordCarryTheScanHint();
    void fetchHighlightedRereadsTheRecord();
    void newSelectionCopiesTheRowBackAndRefreshes();
    void growingControlReadsALargerPage();
    void rowHooksCarryTextsAndNumbers();
    void moveWhoseEdgeReadFailsEndsThere();
};

void tst_BrowseList::moves_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<int>("first");  // the page: F<first> to F<last>
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("highlighted");
    QTest::addColumn<int>("thumb");

    // The thumb is 0, 50 or 100 in these rows: 50 after records were read in between, 0 or 100
    // when a move meets an end. A move inside the page leaves it as it was.
    QTest::newRow("opens on the first page, row 1") << 20 << 5 << "" << 1 << 5 << 1 << 0;
    QTest::newRow("down inside the page moves the highlight only") << 20 << 5 << "down*2" << 1 << 5 << 3 << 0;
    // Four steps bring the highlight to row 5; the fifth reads F06 at the bottom and F01 leaves
    // the page at the top.
    QTest::newRow("down on the bottom row reads one record") << 20 << 5 << "down*5" << 2 << 6 << 5 << 50;
    QTest::newRow("down on the last record: page stays, thumb 100")
        << 8 << 5 << "bottom down" << 4 << 8 << 5 << 100;
    // After F02 to F06 with row 5, four steps up reach row 1 and the fifth reads F01. The thumb is
    // still 50, as that read did find a record.
    QTest::newRow("up on the top row reads one record back") << 20 << 5 << "down*5 up*5" << 1 << 5 << 1 << 50;
    // The sixth step up finds nothing before F01, and only this sets the thumb to 0.
    QTest::newRow("up on the first record: thumb 0") << 20 << 5 << "down*5 up*6" << 1 << 5 << 1 << 0;
    QTest::newRow("page down keeps the row number") << 20 << 5 << "down pgdn" << 6 << 10 << 2 << 50;
    // The highlight is on F07, row 2 of F06 to F10, when only F11 and F12 are left to read. The
    // page slides by two, and the highlight still moves five records, to F12 on row 5.
    QTest::newRow("page down near the end moves one page of records")
        << 12 << 5 << "down pgdn pgdn" << 8 << 12 << 5 << 100;
    // From F10 on row 5 a full page of records would lead to F15, but the table ends at F13, so
    // the highlight stops on the last row.
    QTest::newRow("page down near the end stops on the last row")
        << 13 << 5 << "down*4 pgdn pgdn" << 9 << 13 << 5 << 100;
    QTest::newRow("page up keeps the row number") << 20 << 5 << "down*2 pgdn pgdn pgup" << 6 << 10 << 3 << 50;
    // The highlight is on F02, row 1 of F02 to F06. Only F01 can be read above, and going back
    // five records is held at row 1.
    QTest::newRow("page up near the start, at least row 1")
        << 20 << 5 << "down*5 up*4 pgup" << 1 << 5 << 1 << 0;
    // Seven steps down give F04 to F08 with F08 highlighted. Three records are read above, and the
    // highlight goes five records back, to F03 on row 3.
    QTest::newRow("page up near the start moves one page back") << 20 << 5 << "down*7 pgup" << 1 << 5 << 3 << 0;
    QTest::newRow("to the bottom: last page, last row") << 20 << 5 << "bottom" << 16 << 20 << 5 << 100;
    QTest::newRow("to the top after the bottom") << 20 << 5 << "bottom top" << 1 << 5 << 1 << 0;
    // All three records are on the page already: the highlight goes to the last row, but the thumb
    // does not move, unlike after a page down.
    QTest::newRow("fewer than a page: bottom leaves the thumb at 0") << 3 << 5 << "bottom" << 1 << 3 << 3 << 0;
    QTest::newRow("fewer than a page: page down gives 100") << 3 << 5 << "pgdn" << 1 << 3 << 3 << 100;
    QTest::newRow("fewer than a page: page up gives 0") << 3 << 5 << "down*2 pgup" << 1 << 3 << 1 << 0;
    QTest::newRow("exactly a page: bottom gives 100") << 5 << 5 << "bottom" << 1 << 5 << 5 << 100;
    QTest::newRow("thumb at 1 gives the first page") << 20 << 5 << "pgdn pgdn thumb=1" << 1 << 5 << 1 << 0;
    QTest::newRow("thumb below 1 gives the first page") << 20 << 5 << "pgdn thumb=0.4" << 1 << 5 << 1 << 0;
    QTest::newRow("thumb at 100 gives the last page") << 20 << 5 << "pgdn thumb=100" << 16 << 20 << 5 << 100;
    // A thumb strictly between the ends is no position the list can go to, so page, row and the
    // list's own thumb value stay as they were.
    QTest::newRow("thumb between leaves the page") << 20 << 5 << "down pgdn thumb=37.5" << 6 << 10 << 2 << 50;
    QTest::newRow("thumb at 99.9 leaves the page") << 20 << 5 << "pgdn thumb=99.9" << 6 << 10 << 1 << 50;
    QTest::newRow("a click then down moves from the clicked row")
        << 20 << 5 << "click=4 down" << 1 << 5 << 5 << 0;
}

void tst_BrowseList::moves()
{
    QFETCH(int, records);
    QFETCH(int, pageSize);
    QFETCH(QString, actions);
    // Filled before the list is built, so that the first display already finds the records.
    fillFiles(records);
    FilesList f(pageSize);
    f.display();
    f.script(actions);

    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, highlighted);
    QFETCH(int, thumb);
    QCOMPARE(f.page(), numberedFileNames(first, last));
    QCOMPARE(f.control.highlighted, highlighted);
    QCOMPARE(f.list.thumbPosition(), thumb);
    f.host.refreshDisplay();  // the next refresh shows the thumb, also after a drag to between
    QCOMPARE(f.control.thumbValue, double(thumb));
    // The name on row r of a page starting at F<first> has the number first + r - 1: for a page
    // from 8 and row 5 that is F12.
    QCOMPARE(FIL.NAME.str(), numberedFileName(first + highlighted - 1));  // the highlighted row is in the buffer
    QCOMPARE(f.control.busyDepth, 0);
    // No selection may be left pending after the script, as each step ran the queue to its end.
    QVERIFY(!f.list.selectionPosted());
}

void tst_BrowseList::rebuildsAroundTheKeptRecord_data()
{
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("change");  // what happens to the table before the window returns
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("highlighted");

    QTest::newRow("unchanged, highlight not moved: page and row stay") << ""
                                                                       << "none" << 1 << 5 << 1;
    // The highlight is on F19 when "reload" rebuilds the page, so F19 becomes the kept record. The
    // second rebuild finds it unmoved and leaves row 4.
    QTest::newRow("unchanged since a rebuild near the end: page and row stay") << "bottom up reload"
                                                                               << "none" << 16 << 20 << 4;
    // Six steps down give F03 to F07 on row 5, and the page down F08 to F12, still on row 5. F12
    // is not the record of the last rebuild, so it becomes the top row.
    QTest::newRow("highlight moved by a page since the rebuild: it becomes the top row")
        << "down*6 pgdn"
        << "none" << 12 << 16 << 1;
    QTest::newRow("highlight moved since the rebuild: it becomes the top row") << "down*2"
                                                                               << "none" << 3 << 7 << 1;
    QTest::newRow("re-imported: the highlighted name becomes the top row") << ""
                                                                           << "renumber" << 1 << 5 << 1;
    // From F19 only two records are left for five rows, so F16 to F18 are read in above it and F19
    // ends on row 4.
    QTest::newRow("re-imported near the end: the page is completed upward") << "bottom up"
                                                                            << "renumber" << 16 << 20 << 4;
    // F03 is highlighted and then deleted; the rebuild starts at the place its name had and meets
    // F04 first.
    QTest::newRow("highlighted record gone: the next name becomes the top row") << "down*2"
                                                                                << "drop F03" << 4 << 8 << 1;
    // Nothing follows the place of F20, so the page is filled from the records before it, F15 to
    // F19.
    QTest::newRow("last record gone while highlighted: the page ends with the new last")
        << "bottom"
        << "drop F20" << 15 << 19 << 5;
}

void tst_BrowseList::rebuildsAroundTheKeptRecord()
{
    fillFiles(20);
    FilesList f(5);
    f.display();
    QFETCH(QString, actions);
    f.script(actions);

    QFETCH(QString, change);
    if (change == QLatin1String("renumber")) {
        QCOMPARE(Files().empty(), 0);
        // Numbered from 101, so no SYSID matches an earlier one and the record can be found again
        // only by its name.
        fillFiles(20, 101);
    } else if (change.startsWith(QLatin1String("drop "))) {
        // Deleted directly in the store, so the list learns of it only when it reads again. mid(5)
        // drops the five characters of "drop ".
        test::sqlOnStore("DELETE FROM Files WHERE NAME = '" + change.mid(5).toStdString() + "'");
    }
    // The window regains the focus: a forced reload around the highlighted row's key.
    f.list.applySortOrder(true);
    QVERIFY(f.queue.run());

    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, highlighted);
    const QStringList expected = numberedFileNames(first, last);
    QCOMPARE(f.page(), expected);
    QCOMPARE(f.control.highlighted, highlighted);
    QCOMPARE(FIL.NAME.str(), expected.at(highlighted - 1).toStdString());
    QCOMPARE(f.control.busyDepth, 0);
}

void tst_BrowseList::rebuildAfterTheTailWentKeepsTheRecordsBeforeIt()
{
    fillFiles(20);
    FilesList f(5);
    f.display();
    f.script(QStringLiteral("pgdn pgdn down*2"));  // F11..F15, F13 highlighted
    QCOMPARE(f.page(), numberedFileNames(11, 15));
    // Removes F11 to F20: the whole page on show and each record after it, so that a search
    // forward from F13 finds nothing.
    test::sqlOnStore("DELETE FROM Files WHERE NAME >= 'F11'");
    f.list.applySortOrder(true);
    // Nothing is left at or after the page: it is rebuilt upward from where the highlighted
    // record was, and the record before it (F10) is on the page, not skipped.
    QCOMPARE(f.page(), numberedFileNames(6, 10));
    QCOMPARE(f.control.highlightedRow(), 5);  // the kept record is on no row: the last one
    QCOMPARE(FIL.NAME.str(), std::string("F10"));
    QVERIFY(f.control.enabled);
}

void tst_BrowseList::locatesOnTheBuffer_data()
{
    // The highlight is on row 2 (F02) before the search, so a result of row 2 in the rows below
    // means that it did not move.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("page");
    QTest::addColumn<int>("highlighted");

    QTest::newRow("an existing name becomes the top row") << "F07" << numberedFileNames(7, 11) << 1;
    QTest::newRow("case does not matter") << "f07" << numberedFileNames(7, 11) << 1;
    // "F07A" sorts after F07 and before F08, so F08 is the first name not below it.
    QTest::newRow("between two names: the next one") << "F07A" << numberedFileNames(8, 12) << 1;
    // Only F19 and F20 remain from there on; three records are added above, which puts F19 on row
    // 4.
    QTest::newRow("near the end: the last page, highlight on the name")
        << "F19" << numberedFileNames(16, 20) << 4;
    QTest::newRow("past the last name: the page and row stay") << "ZZZ" << numberedFileNames(1, 5) << 2;
    // F01 is the record of the first display, so searching for it counts as no change, even though
    // the highlight has since gone to F02.
    QTest::newRow("the record kept at the last rebuild: the page and row stay")
        << "F01" << numberedFileNames(1, 5) << 2;
}

void tst_BrowseList::locatesOnTheBuffer()
{
    fillFiles(20);
    FilesList f(5);
    f.display();
    f.script(QStringLiteral("down"));
    QFETCH(QString, name);
    FIL.NAME = name.toStdString();
    // The name was set by hand and not read through the view, so the view's current record no
    // longer fits the buffer and is dropped before the search.
    f.list.view().forgetCurrent();
    f.list.locateOnBuffer();

    QFETCH(QStringList, page);
    QFETCH(int, highlighted);
    QCOMPARE(f.page(), page);
    QCOMPARE(f.control.highlighted, highlighted);
    QCOMPARE(f.control.busyDepth, 0);
}

void tst_BrowseList::emptyTableStaysEmptyAndDisabled()
{
    FilesList f(5);
    // The buffer, and the button state on the next line, start opposite to what is expected, so
    // the checks below show that the first display changed them.
    FIL.NAME = "left over";
    f.host.buttonsEnabled = true;
    f.display();
    QVERIFY(f.list.rows().empty());
    QVERIFY(!f.control.enabled);
    QVERIFY(!f.host.buttonsEnabled);
    QVERIFY(FIL.NAME.isBlank());

    // Each kind of move is tried, since each has to cope with having no row to start from.
    f.script(QStringLiteral("down up pgdn pgup bottom top thumb=100 thumb=1 click=1"));
    QVERIFY(f.list.rows().empty());
    QCOMPARE(f.control.highlighted, 0);
    QCOMPARE(f.list.thumbPosition(), 0);
    QCOMPARE(f.host.refreshes, 1);  // only the first display: no step posted a new selection
}

void tst_BrowseList::recordFilterSkipsAndEndsTheRange_data()
{
    QTest::addColumn<int>("outcome");  // for names past F06: Skip or OutOfRange; F04 is skipped
    QTest::addColumn<QStringList>("page");
    QTest::addColumn<QString>("buffer");

    QTest::newRow("skip leaves records out")
        << int(FilterResult::Skip) << QStringList{u"F01"_s, u"F02"_s, u"F03"_s, u"F05"_s, u"F06"_s} << "F01";
    QTest::newRow("out of range ends the fill and copies the bottom row back")
        << int(FilterResult::OutOfRange) << QStringList{u"F01"_s, u"F02"_s, u"F03"_s, u"F05"_s, u"F06"_s}
        << "F01";
}

// The page has 6 rows but only five records pass the filter, so the fill meets the records past
// F06. With Skip it reads on to the table's end; with OutOfRange it stops at F07.
void tst_BrowseList::recordFilterSkipsAndEndsTheRange()
{
    fillFiles(10);
    QFETCH(int, outcome);
    FilterResult seen = FilterResult::Accept;
    FilesList f(6, [&] {
        // The filter looks at the shared buffer, which holds the record just read; it gets no
        // argument.
        const std::string name = FIL.NAME.str();
        seen = name == "F04"  ? FilterResult::Skip
               : name > "F06" ? FilterResult(outcome)
                              : FilterResult::Accept;
        return seen;
    });
    f.display();
    QFETCH(QStringList, page);
    QFETCH(QString, buffer);
    QCOMPARE(f.page(), page);
    // `seen` holds the answer of the last filter call, so this checks that the list reports the
    // answer that ended its fill.
    QCOMPARE(f.list.filterResult(), seen);
    QCOMPARE(QString::fromStdString(FIL.NAME.str()), buffer);

    // Past the range nothing more comes: down on the bottom row finds nothing.
    f.script(QStringLiteral("down*6"));
    QCOMPARE(f.page(), page);
    QCOMPARE(f.control.highlighted, 5);
    QCOMPARE(f.list.thumbPosition(), 100);
}

void tst_BrowseList::fillsOfMoreThanOneRecordCarryTheScanHint()
{
    fillFiles(20);
    // The filter is called for each record read, so noting the hint inside it gives one entry per
    // read, in order.
    std::vector<bool> hintDuringReads;
    // The filter has to exist before the list that it asks. The pointer is set before the first
    // display, the first time the filter runs.
    BrowseList *list = nullptr;
    FilesList f(5, [&] {
        hintDuringReads.push_back(list->scanHintOn());
        return FilterResult::Accept;
    });
    list = &f.list;
    f.display();
    QCOMPARE(hintDuringReads, (std::vector<bool>{false, true, true, true, true, true}));  // located, then the page
    hintDuringReads.clear();
    f.script(QStringLiteral("down*5"));
    QCOMPARE(hintDuringReads, std::vector<bool>{false});  // one record: no hint
    hintDuringReads.clear();
    f.script(QStringLiteral("pgdn"));
    // A page down on a page of five reads five records, each with the hint on; the next check
    // shows it is off again once the move is over.
    QCOMPARE(hintDuringReads, std::vector<bool>(5, true));
    QVERIFY(!f.list.scanHintOn());

    // A list without a hint table never switches it on.
    ListSetup plain = FilesList::setup([&] {
        hintDuringReads.push_back(list->scanHintOn());
        return FilterResult::Accept;
    });
    plain.hintTable = nullptr;
    FakeEventQueue queue;
    FakeListControl control(queue, 5);
    BrowseList noHint(std::move(plain), control);
    // The filter of the second list asks through the same pointer, which has to be turned to that
    // list before it reads.
    list = &noHint;
    hintDuringReads.clear();
    noHint.applySortOrder(false);
    // The same six reads as in the first display above, now all without the hint.
    QCOMPARE(hintDuringReads, std::vector<bool>(6, false));
}

void tst_BrowseList::fetchHighlightedRereadsTheRecord()
{
    fillFiles(20);
    FilesList f(5);
    f.display();
    // Ends on F07, row 2 of F06 to F10.
    f.script(QStringLiteral("pgdn down"));
    clearRecord(FIL);  // another window used the buffer
    f.list.fetchHighlighted();
    QCOMPARE(FIL.NAME.str(), std::string("F07"));
    QCOMPARE(FIL.FULLPATH.str(), std::string("path of F07"));  // not in the row: read again
    QVERIFY(!f.list.view().position().empty());

    // A record gone meanwhile: the buffers still describe the highlighted row.
    test::sqlOnStore("DELETE FROM Files WHERE NAME = 'F07'");
    clearRecord(FIL);
    f.list.fetchHighlighted();
    // With no record left to read, the name can only come from the row, whose cells hold the name
    // and the SYSID.
    QCOMPARE(FIL.NAME.str(), std::string("F07"));
}

void tst_BrowseList::newSelectionCopiesTheRowBackAndRefreshes()
{
    fillFiles(20);
    FilesList f(5);
    f.display();
    // The display has refreshed already, so the check below compares with the count from here on.
    const int before = f.host.refreshes;
    // Two steps before the queue runs post one new selection, not two.
    f.control.postEvent(ListEvent::ScrollDown);
    f.control.postEvent(ListEvent::ScrollDown);
    // Emptied before the queue runs, so the name and SYSID checked below must have been copied
    // back from the row by the new selection.
    clearRecord(FIL);
    QVERIFY(f.queue.run());
    QCOMPARE(f.host.refreshes, before + 1);
    QCOMPARE(FIL.NAME.str(), std::string("F03"));
    // F03 of 20 files has SYSID 1 + 20 - 3 = 18.
    QCOMPARE(FIL.SYSID, std::int16_t(18));
}

void tst_BrowseList::growingControlReadsALargerPage()
{
    fillFiles(20);
    FilesList f(5);
    f.display();
    // The list asks the control for its size at each move: the page down reads eight records, F06
    // to F13, and drops the five shown before.
    f.control.page = 8;  // the window was made taller
    f.script(QStringLiteral("pgdn"));
    // Names 1 to 13 without their first five are F06 to F13.
    QCOMPARE(f.page(), numberedFileNames(1, 13).mid(5));
    // It works the other way too: on a smaller control the next full read gives three rows.
    f.control.page = 3;
    f.script(QStringLiteral("top"));
    QCOMPARE(f.page(), numberedFileNames(1, 3));
}

void tst_BrowseList::rowHooksCarryTextsAndNumbers()
{
    RowHooks hooks = rowHooksFor({{&Files(), "FIL:SYSID"}, {&Files(), "FIL:PRE"}, {&Files(), "FIL:NAME"}});
    clearRecord(FIL);
    FIL.SYSID = -7;
    FIL.PRE = "AB";
    FIL.NAME = "Name  ";
    std::vector<std::string> cells;
    hooks.recordToRow(cells);
    // Numbers become text with their sign, and trailing blanks are dropped: "Name  " becomes
    // "Name".
    QCOMPARE(cells, (std::vector<std::string>{"-7", "AB", "Name"}));
    // Cleared so that the values below can only come from the cells. The prefix comes back filled
    // with a blank to its three characters.
    clearRecord(FIL);
    hooks.rowToRecord(cells);
    QCOMPARE(FIL.SYSID, std::int16_t(-7));
    QCOMPARE(FIL.PRE.view(), std::string_view("AB "));
    QVERIFY(FIL.NAME == "Name");
    // An unknown field name is refused when the hooks are built, before a row is ever copied.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, rowHooksFor({{&Files(), "FIL:NOSUCH"}}));
}

// Another connection holds the store for longer than a read waits: the re-read of the bottom
// row's record fails, and the move ends there. Reading on from the reset place instead would
// meet that row again once the store is free, and show it twice.
void tst_BrowseList::moveWhoseEdgeReadFailsEndsThere()
{
    fillFiles(20);
    FilesList f(5);
    f.display();
    // Puts the highlight on the bottom row without reading, so the next step down is the first one
    // that needs the store.
    f.script(u"down*4"_s);
    QCOMPARE(f.page(), numberedFileNames(1, 5));

    // Carries the result from the other thread, so that the step down starts only once the lock is
    // held or is known to have failed.
    std::promise<bool> locked;
    std::thread other([&locked] {
        sqlite::Database db;
        // The exclusive transaction keeps other connections from reading until its COMMIT.
        // ExistingOnly keeps a wrong path from creating a new, empty store.
        const bool held = db.open("Schemix.sqlite", sqlite::Database::OpenMode::ExistingOnly)
                          && db.exec("BEGIN EXCLUSIVE");
        locked.set_value(held);
        if (!held)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // beyond one read's wait
        (void)db.exec("COMMIT");
    });
    const bool held = locked.get_future().get();
    f.act(u"down"_s);
    // Joined before the checks, because a failing QVERIFY returns from the function and destroying
    // a thread that is still joinable ends the program.
    other.join();
    QVERIFY(held);
    const QStringList page = f.page();
    // The set drops repeated names, so equal sizes mean that no row is shown twice.
    QCOMPARE(QSet<QString>(page.begin(), page.end()).size(), page.size());
    // Unmoved, or moved by one where the wait outlasted the other connection.
    QVERIFY2(page == numberedFileNames(1, 5) || page == numberedFileNames(2, 6), qPrintable(page.join(u' ')));

    f.script(u"top down*5"_s);  // the store is free: moves read again
    // From the top, four steps reach row 5 and the fifth reads F06, just as it does without a lock
    // before it.
    QCOMPARE(f.page(), numberedFileNames(2, 6));
}

QTEST_APPLESS_MAIN(tst_BrowseList)
#include "tst_browse_list.moc"
