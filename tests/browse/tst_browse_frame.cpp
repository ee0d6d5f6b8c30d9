// The browse frame around one list over a real store: the opening and closing orders with the
// shared codes and open counts, the alerted keys and the buttons with their update step, and
// the reload when the window regains the focus.
#include "browse/core/browse_frame.h"
#include "store/globals.h"
#include "support/fake_frame_window.h"
#include "support/fake_list_control.h"
#include "support/numbered_files.h"
#include "support/store_probe.h"
#include "support/store_test_case.h"
#include "support/test_support.h"

#include <QtTest>

using namespace schemix;
using namespace schemix::browse;
using test::FakeEventQueue;
using test::FakeListControl;
using test::numberedFileName;
using test::numberedFileNames;
using namespace Qt::StringLiterals;

namespace {

// The table has to be open already. SYSIDs rise with the names here: from a firstSysid of 200, the
// seventh file gets 206.
void fillFiles(int count, int firstSysid = 1)
{
    for (int n = 1; n <= count; ++n) {
        test::fillFile(static_cast<std::int16_t>(firstSysid + n - 1), numberedFileName(n));
        QCOMPARE(Files().add(), 0);
    }
}

// A Files browse: one list over Files in name order, rows of name and SYSID.
struct FilesWindow {
    explicit FilesWindow(int pageSize = 5) : control(queue, pageSize), window(&queue)
    {
        FrameSetup setup;
        setup.tables = {DictTable::Files};
        frame = std::make_unique<BrowseFrame>(window, setup);
        window.frame = frame.get();
        ListSetup list;
        list.table = &Files();
        list.sortKey = "FIL:FILENAMEKEY";
        list.hintTable = &Files();
        RowHooks hooks = rowHooksFor({{&Files(), "FIL:NAME"}, {&Files(), "FIL:SYSID"}});
        list.recordToRow = hooks.recordToRow;
        list.rowToRecord = hooks.rowToRecord;
        // The frame owns the list and hands back a reference, which both control callbacks below
        // keep; they are valid only while the frame keeps that list.
        BrowseList &l = frame->addList(std::move(list), control);
        control.rowCount = [&l] { return static_cast<int>(l.rows().size()); };
        // Events go through the frame and not straight to the list, so the tests cover the frame's
        // own handling as well.
        control.deliver = [this, &l](ListEvent event) { frame->listEvent(l, event); };
    }

    // The queue runs only after both calls, so whatever opening has posted is handled before a
    // test looks at the window.
    void openAndShow()
    {
        frame->open();
        frame->windowOpened();
        QVERIFY(queue.run());
    }
    void post(ListEvent event)
    {
        control.postEvent(event);
        QVERIFY(queue.run());
    }
    void press(AlertedKey key)
    {
        control.pressAlertedKey(key);
        QVERIFY(queue.run());
    }
    // Cell 0 is the name because FIL:NAME is the first column given to rowHooksFor().
    QStringList page() const
    {
        QStringList names;
        for (const BrowseRow &row : frame->mainList().rows())
            names << QString::fromStdString(row.cells[0]);
        return names;
    }

    // The order of these members matters: control and window are constructed with the queue, and
    // the frame, declared last, is destroyed before the window and control it refers to.
    FakeEventQueue queue;
    FakeListControl control;
    test::FakeFrameWindow window;
    std::unique_ptr<BrowseFrame> frame;
};

}  // namespace

class tst_BrowseFrame : public test::StoreTestCase {
    Q_OBJECT

private slots:
    // Hides the base's init(), so it has to call it itself before the tables are created. Qt Test
    // runs it before each test function and again for each data row.
    void init()
    {
        StoreTestCase::init();
        QVERIFY(test::createEveryTable());
    }

    void opensInOrderAndClosesWithTheResponse();
    void twoWindowsShareOneOpenOfTheTable();
    void alertedKeysAndButtons_data();
    void alertedKeysAndButtons();
    void alertedKeyOnAnEmptyListOnlyPostsASelection();
    void regainingTheFocusRebuildsAfterAnImport();
    void closeButtonCancels();
};

void tst_BrowseFrame::opensInOrderAndClosesWithTheResponse()
{
    // Opened only for filling and closed again, so the open table and the count of 1 seen later
    // are the frame's own doing.
    QCOMPARE(Files().open(store::AccessMode::SharedReadWrite), 0);
    fillFiles(8);
    Files().close();
    REQUESTCODE = RequestCode::Delete;
    RESPONSECODE = ResponseCode::Completed;
    FIL.NAME = "F05";  // left by some other window: the first display still starts at the top

    FilesWindow w;
    w.openAndShow();
    // The frame took the request from the shared code and then set both shared codes to 0. The
    // Completed left there beforehand is not taken over: the response starts as Cancelled.
    QCOMPARE(w.frame->request(), RequestCode::Delete);
    QCOMPARE(w.frame->startingRequest(), RequestCode::Delete);
    QCOMPARE(w.frame->response(), ResponseCode::Cancelled);
    QCOMPARE(REQUESTCODE, 0);
    QCOMPARE(RESPONSECODE, 0);
    QCOMPARE(FILESOPENCOUNT, 1);
    QVERIFY(Files().isOpen());
    QVERIFY(w.frame->windowIsOpen());
    QCOMPARE(w.window.log, (QStringList{u"show"_s, u"redraw"_s, u"focus first"_s}));
    QCOMPARE(w.page(), numberedFileNames(1, 5));
    QCOMPARE(w.control.highlighted, 1);
    QVERIFY(w.window.buttonsEnabled);
    QVERIFY(!w.frame->forceReload());

    w.frame->closing();
    QCOMPARE(FILESOPENCOUNT, 0);
    QVERIFY(!Files().isOpen());
    QCOMPARE(w.window.log.last(), QStringLiteral("closed"));
    // No button was used, so the Cancelled from the opening is what the caller gets back.
    QCOMPARE(RESPONSECODE, ResponseCode::Cancelled);
    QVERIFY(w.frame->mainList().rows().empty());
}

void tst_BrowseFrame::twoWindowsShareOneOpenOfTheTable()
{
    FilesWindow first, second;
    first.openAndShow();
    second.openAndShow();
    QCOMPARE(FILESOPENCOUNT, 2);
    // Closing the first window lowers the count from 2 to 1 and leaves the table open for the
    // second; only the step to 0 closes it.
    first.frame->closing();
    QCOMPARE(FILESOPENCOUNT, 1);
    QVERIFY(Files().isOpen());
    second.frame->closing();
    QCOMPARE(FILESOPENCOUNT, 0);
    QVERIFY(!Files().isOpen());
}

void tst_BrowseFrame::alertedKeysAndButtons_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("responseCode");  // what RESPONSECODE holds when the button acts
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("page");
    QTest::addColumn<int>("highlighted");

    const int completed = ResponseCode::Completed;
    // The highlight is on F04, row 3 of the page F02 to F06.
    QTest::newRow("delete after an import: the row's record comes back as the top row")
        << int(AlertedKey::Delete) << completed << int(FrameButton::Delete) << numberedFileNames(4, 8) << 1;
    // The words "near the end" in the tag make the test fill 6 files and not 20. From F04 only
    // three records are left for five rows, so F02 and F03 are put above them and the highlight
    // stays on row 3.
    QTest::newRow("delete near the end: the page is completed upward")
        << int(AlertedKey::Delete) << completed << int(FrameButton::Delete) << numberedFileNames(2, 6) << 3;
    // The same key without a completed response: no rebuild, so F04 stays on row 3 and does not
    // become the top row.
    QTest::newRow("delete otherwise: only focus and redraw")
        << int(AlertedKey::Delete) << 0 << int(FrameButton::Delete) << numberedFileNames(2, 6) << 3;
    QTest::newRow("double-click is the Change button, completed: the page stays")
        << int(AlertedKey::DoubleClick) << completed << int(FrameButton::Change) << numberedFileNames(2, 6)
        << 3;
    QTest::newRow("ctrl+enter is the Change button too")
        << int(AlertedKey::CtrlEnter) << 2 << int(FrameButton::Change) << numberedFileNames(2, 6) << 3;
    QTest::newRow("insert, completed: the view finds the highlighted record again")
        << int(AlertedKey::Insert) << completed << int(FrameButton::Insert) << numberedFileNames(2, 6) << 3;
    QTest::newRow("insert otherwise: the buffer cleared, the page stays")
        << int(AlertedKey::Insert) << 0 << int(FrameButton::Insert) << numberedFileNames(2, 6) << 3;
}

void tst_BrowseFrame::alertedKeysAndButtons()
{
    QCOMPARE(Files().open(store::AccessMode::SharedReadWrite), 0);
    fillFiles(QByteArray(QTest::currentDataTag()).contains("near the end") ? 6 : 20);
    Files().close();
    REQUESTCODE = RequestCode::Change;  // the starting request comes back after every button
    FilesWindow w;
    w.openAndShow();
    // From row 1, four steps reach row 5 and the fifth reads F06, giving F02 to F06. The two steps
    // up then put the highlight on row 3, F04.
    for (int i = 0; i < 5; ++i)
        w.post(ListEvent::ScrollDown);
    w.post(ListEvent::ScrollUp);
    w.post(ListEvent::ScrollUp);
    QCOMPARE(w.page(), numberedFileNames(2, 6));
    QCOMPARE(w.control.highlighted, 3);

    QFETCH(int, responseCode);
    QFETCH(int, key);
    QFETCH(int, button);
    // No update form runs in this test; the value set here plays the response that the frame finds
    // after the button.
    RESPONSECODE = responseCode;
    // Cleared so that the first entry checked below is the button this key led to, not something
    // from the opening.
    w.window.log.clear();
    w.press(AlertedKey(key));

    QFETCH(QStringList, page);
    QFETCH(int, highlighted);
    QCOMPARE(w.window.log.first(), QStringLiteral("accepted %1").arg(button));
    QVERIFY(w.window.log.contains(QStringLiteral("focus list")));
    QCOMPARE(w.window.log.last(), QStringLiteral("redraw"));
    QCOMPARE(w.page(), page);
    QCOMPARE(w.control.highlighted, highlighted);
    // Rows count from 1 and the string list from 0: row 3 is page.at(2).
    QCOMPARE(FIL.NAME.str(), page.at(highlighted - 1).toStdString());  // the new selection copied it
    QCOMPARE(w.frame->response(), responseCode);
    // The shared code keeps the request of the button, while the frame's own request, checked
    // next, is back at the starting one.
    QCOMPARE(REQUESTCODE, button == int(FrameButton::Insert)   ? 1
                          : button == int(FrameButton::Change) ? 2
                                                               : 3);
    QCOMPARE(w.frame->request(), RequestCode::Change);
    // A depth of 0 shows that each raising of the busy state was matched by a lowering.
    QCOMPARE(w.control.busyDepth, 0);
}

void tst_BrowseFrame::alertedKeyOnAnEmptyListOnlyPostsASelection()
{
    FilesWindow w;
    w.openAndShow();
    QVERIFY(!w.control.enabled);
    QVERIFY(!w.window.buttonsEnabled);
    w.window.log.clear();
    for (AlertedKey key :
         {AlertedKey::Insert, AlertedKey::Delete, AlertedKey::DoubleClick, AlertedKey::CtrlEnter})
        w.press(key);
    QVERIFY(w.window.log.isEmpty());  // no button, and a new selection on an empty list does nothing
    // The posted events were not cleared after the opening, so a total of 4, one for each key,
    // also shows that opening the empty list posted no selection.
    QCOMPARE(std::count(w.control.postedEvents.begin(), w.control.postedEvents.end(), ListEvent::NewSelection),
             4);
}

void tst_BrowseFrame::regainingTheFocusRebuildsAfterAnImport()
{
    // Left open this time, because the table is emptied and filled again under the open window
    // further down.
    QCOMPARE(Files().open(store::AccessMode::SharedReadWrite), 0);
    fillFiles(20);
    FilesWindow w;
    w.openAndShow();
    w.post(ListEvent::PageDown);
    w.post(ListEvent::ScrollDown);  // F07 highlighted, row 2 of F06..F10
    QCOMPARE(FIL.NAME.str(), std::string("F07"));

    // An import replaces the table; the window's buffer is overwritten meanwhile.
    QCOMPARE(Files().empty(), 0);
    // F07 had SYSID 7 and now gets 200 + 7 - 1 = 206, so the highlighted record can be found again
    // only by its name.
    fillFiles(20, 200);
    FIL.NAME = "something else";
    w.frame->regainedFocus();
    QVERIFY(w.queue.run());
    // F07 was on row 2 and is now the top row, as a rebuild places the kept record first when
    // enough records follow it.
    QCOMPARE(w.page(), numberedFileNames(7, 11));
    QCOMPARE(w.control.highlighted, 1);
    QCOMPARE(FIL.SYSID, std::int16_t(206));  // the new record of that name
    QVERIFY(!w.frame->forceReload());

    // Returning again without a change keeps the page and the highlight.
    w.post(ListEvent::ScrollDown);
    // Down and up again end on F07 in row 1, the record of the last rebuild, so the next return
    // finds nothing to move.
    w.post(ListEvent::ScrollUp);
    w.frame->regainedFocus();
    QCOMPARE(w.page(), numberedFileNames(7, 11));
    QCOMPARE(w.control.highlighted, 1);
}

void tst_BrowseFrame::closeButtonCancels()
{
    FilesWindow w;
    w.openAndShow();
    RESPONSECODE = ResponseCode::Completed;
    // A completed Change comes first, so that the Cancelled checked at the end must have replaced
    // it.
    w.window.postAccepted(FrameButton::Change);
    QVERIFY(w.queue.run());
    QCOMPARE(w.frame->response(), ResponseCode::Completed);
    w.window.postAccepted(FrameButton::Close);
    QVERIFY(w.queue.run());
    QVERIFY(w.window.log.contains(QStringLiteral("close request")));
    QCOMPARE(RESPONSECODE, ResponseCode::Cancelled);
    // The test never calls closing() itself: the Close button alone leads to the released table.
    QCOMPARE(FILESOPENCOUNT, 0);
}

// No application object is created; the events of these tests run through the fake queue.
QTEST_APPLESS_MAIN(tst_BrowseFrame)
#include "tst_browse_frame.moc"
