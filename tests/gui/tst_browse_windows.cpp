// The Files, Fields and Relationships browses as the user meets them: imported from a TXD
// fixture, opened from their menu item or toolbar button, their rows and order on screen, and
// scrolled by keys, wheel and scroll bar.
#include "browse_fixture.h"

#include <QMenuBar>

#include "shell/status_zones.h"
#include "support/store_probe.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace schemix;
using namespace schemix::test;
using browse::BrowseWindow;
using browse::QtListControl;

namespace {

std::string numbered(const char *stem, int n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%02d", stem, n);
    return text;
}

// 40 files File01 ... File40, added in reverse order, so name order is not import order. File07
// has no attribute letters; the last file's name holds a Windows-1252 byte.
std::string manyFiles()
{
    TxdBuilder txd;
    for (int n = 40; n >= 1; --n) {
        const std::string attributes = n == 7 ? "" : ",CREATE,RECLAIM,THREAD";
        txd.file(numbered("File", n), numbered("F", n), {{"No"}}, {}, attributes);
    }
    txd.file("Zo\xe9", "ZOE", {{"No"}});
    return txd.text();
}

QStringList fileNames(int first, int last)
{
    QStringList names;
    for (int n = first; n <= last; ++n)
        names << QString::fromStdString(numbered("File", n));
    return names;
}

void press(QtListControl &list, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(list.view(), key, modifiers);
    settle();
}

void turnWheel(QtListControl &list, int notches)
{
    QWidget *viewport = list.view()->viewport();
    QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    settle();
}

void scrollBar(QtListControl &list, QAbstractSlider::SliderAction action)
{
    list.scrollBar()->triggerAction(action);
    settle();
}

void dragThumb(QtListControl &list, double position)
{
    QScrollBar *bar = list.scrollBar();
    bar->setSliderDown(true);
    bar->setSliderPosition(static_cast<int>(position * 10));
    bar->setSliderDown(false);
    settle();
}

}  // namespace

class tst_BrowseWindows : public BrowseTestCase {
    Q_OBJECT
private slots:

    void filesBrowse();
    void alertedKeysReachTheHiddenButtons();
    void twoFilesBrowsesShareOneOpen();
    void firstBrowseWithoutStoreCreatesItQuietly();
    void damagedKeyIsRebuiltOnYes();
    void fieldsBrowse();
    void hiddenCharactersAreShownVisibly();
    void relationshipsFromTheMenuAndTheToolbar();
};

void tst_BrowseWindows::filesBrowse()
{
    QVERIFY(importTxd(session().scratch, manyFiles()));
    BrowseWindow *window = session().harness.open("actionFiles");
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Files"));
    QCOMPARE(window->parentWidget()->windowTitle(), QStringLiteral("Files"));
    QVERIFY(!window->parentWidget()->windowIcon().isNull());
    QtListControl &list = window->listControl(0);
    const int page = list.pageSize();
    QVERIFY2(page >= 10 && page < 40, qPrintable(QString::number(page)));

    // The first page in name order, row 1 highlighted, the attribute columns in their order.
    QCOMPARE(shownColumn(list, 0), fileNames(1, page));
    QCOMPARE(list.highlightedRow(), 1);
    QCOMPARE(list.model().headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Create"));
    QCOMPARE(list.model().cellText(0, 3), QStringLiteral("C"));  // Create
    QCOMPARE(list.model().cellText(0, 4), QStringLiteral("T"));  // Thread
    QCOMPARE(list.model().cellText(0, 5), QString());            // Bind
    QCOMPARE(list.model().cellText(0, 6), QStringLiteral("R"));  // Reclaim
    for (int column = 3; column <= 7; ++column)
        QCOMPARE(list.model().cellText(6, column), QString());              // File07: none of the five
    QCOMPARE(list.model().cellText(0, 8), QStringLiteral("'File01.dat'"));  // as written
    QCOMPARE(session().harness.frame->statusZones().text(1), QStringLiteral("Files"));  // the list's help
    saveShot(window->parentWidget(), QStringLiteral("files"));

    // Down to the last row of the page, then once more: the page moves by one record.
    for (int i = 1; i < page; ++i)
        press(list, Qt::Key_Down);
    QCOMPARE(list.highlightedRow(), page);
    press(list, Qt::Key_Down);
    QCOMPARE(shownColumn(list, 0), fileNames(2, page + 1));
    QCOMPARE(highlightedText(list, 0), QString::fromStdString(numbered("File", page + 1)));
    QCOMPARE(FIL.NAME.str(), numbered("File", page + 1));  // the new selection reached the buffer

    // The wheel: one notch up is the desktop's lines, one row each.
    const int lines = QApplication::wheelScrollLines();
    turnWheel(list, 1);
    QCOMPARE(list.highlightedRow(), page - lines);
    turnWheel(list, -1);
    QCOMPARE(list.highlightedRow(), page);

    // Page down keeps the row number; the end of the table stops the last page at the last file.
    press(list, Qt::Key_PageDown);
    QCOMPARE(shownColumn(list, 0).first(), QString::fromStdString(numbered("File", page + 2)));
    press(list, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(shownColumn(list, 0).last(), QString::fromUtf8("Zo\xc3\xa9"));  // decoded as Windows-1252
    QCOMPARE(list.highlightedRow(), page);
    QCOMPARE(list.thumb(), 100.0);
    press(list, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(shownColumn(list, 0), fileNames(1, page));
    QCOMPARE(list.highlightedRow(), 1);
    QCOMPARE(list.thumb(), 0.0);

    // The scroll bar: a click below the thumb pages down, the thumb dragged to 100 shows the end.
    scrollBar(list, QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(shownColumn(list, 0).first(), QString::fromStdString(numbered("File", page + 1)));
    QCOMPARE(list.thumb(), 50.0);
    dragThumb(list, 37);  // between: nothing moves
    QCOMPARE(shownColumn(list, 0).first(), QString::fromStdString(numbered("File", page + 1)));
    dragThumb(list, 100);
    QCOMPARE(shownColumn(list, 0).last(), QString::fromUtf8("Zo\xc3\xa9"));
    scrollBar(list, QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(list.highlightedRow(), page - 1);

    // A larger window shows more rows at once, around the same highlighted file, and Close
    // keeps the bottom right corner.
    auto *close = window->findChild<QPushButton *>(QStringLiteral("closeButton"));
    const QPoint fromCorner = QPoint(window->width(), window->height()) - close->geometry().bottomRight();
    const QString highlighted = highlightedText(list, 0);
    window->parentWidget()->resize(window->parentWidget()->size() + QSize(120, 90));
    settle();
    QVERIFY(list.pageSize() > page);
    QCOMPARE(shownColumn(list, 0).size(), list.pageSize());
    QCOMPARE(shownColumn(list, 0).last(), QString::fromUtf8("Zo\xc3\xa9"));  // completed upward
    QCOMPARE(highlightedText(list, 0), highlighted);
    QCOMPARE(QPoint(window->width(), window->height()) - close->geometry().bottomRight(), fromCorner);
    press(list, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(shownColumn(list, 0).size(), list.pageSize());
    saveShot(window->parentWidget(), QStringLiteral("files-larger"));

    // Made smaller again, the list holds one page and keeps the highlighted file in sight.
    press(list, Qt::Key_End, Qt::ControlModifier);
    window->parentWidget()->resize(window->parentWidget()->size() - QSize(120, 90));
    settle();
    QCOMPARE(list.pageSize(), page);
    QCOMPARE(shownColumn(list, 0).size(), page);
    QCOMPARE(shownColumn(list, 0).last(), QString::fromUtf8("Zo\xc3\xa9"));
    QCOMPARE(list.highlightedRow(), page);

    // Maximised in a frame wide enough for every column, and restored, the list ends as it
    // began: one page, the same file highlighted.
    session().harness.frame->resize(1400, 900);
    auto *document = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    document->showMaximized();
    settle();
    QCOMPARE(shownColumn(list, 0).size(), std::min(list.pageSize(), 41));  // 41 files in all
    document->showNormal();
    settle();
    QCOMPARE(list.pageSize(), page);
    QCOMPARE(shownColumn(list, 0).size(), page);
    QCOMPARE(highlightedText(list, 0), QString::fromUtf8("Zo\xc3\xa9"));

    close->click();
    settle();
    QCOMPARE(FILESOPENCOUNT, 0);
    QCOMPARE(RESPONSECODE, ResponseCode::Cancelled);
}

void tst_BrowseWindows::alertedKeysReachTheHiddenButtons()
{
    QVERIFY(importTxd(session().scratch, manyFiles()));
    BrowseWindow *window = session().harness.open("actionFiles");
    QVERIFY(window);
    QtListControl &list = window->listControl(0);
    press(list, Qt::Key_PageDown);
    press(list, Qt::Key_Down);
    press(list, Qt::Key_Down);
    const QStringList page = shownColumn(list, 0);
    const QString highlighted = highlightedText(list, 0);
    QCOMPARE(list.highlightedRow(), 3);

    // Insert while RESPONSECODE holds what the opening left (0): only focus and redraw.
    press(list, Qt::Key_Insert);
    QCOMPARE(shownColumn(list, 0), page);
    QCOMPARE(REQUESTCODE, RequestCode::Insert);

    // After an import has run to its end RESPONSECODE holds 1: Delete takes the row off the page
    // and rebuilds it from that row's record, untouched, which comes back as the top row.
    QVERIFY(importTxd(session().scratch, manyFiles(), "Again.TXD"));
    QCOMPARE(RESPONSECODE, ResponseCode::Completed);
    settle();  // the window reloads for the dictionary the import committed
    press(list, Qt::Key_Delete);
    QCOMPARE(REQUESTCODE, RequestCode::Delete);
    QCOMPARE(shownColumn(list, 0).first(), highlighted);
    QCOMPARE(highlightedText(list, 0), highlighted);
    QCOMPARE(list.highlightedRow(), 1);
    QVERIFY(window->findChild<QPushButton *>(QStringLiteral("deleteButton"))->isHidden());
}

void tst_BrowseWindows::twoFilesBrowsesShareOneOpen()
{
    QVERIFY(importTxd(session().scratch, manyFiles()));
    BrowseWindow *first = session().harness.open("actionFiles");
    BrowseWindow *second = session().harness.open("toolFiles");
    QVERIFY(first && second);
    QCOMPARE(FILESOPENCOUNT, 2);
    press(first->listControl(0), Qt::Key_PageDown);
    QCOMPARE(shownColumn(second->listControl(0), 0).first(), QStringLiteral("File01"));  // its own page

    // After a second import with other names, returning to the window rebuilds it around the
    // name that was highlighted.
    const QString highlighted = highlightedText(first->listControl(0), 0);
    QVERIFY(importTxd(session().scratch,
                      TxdBuilder()
                          .file("Alpha", "ALP", {{"No"}})
                          .file(highlighted.toStdString(), "HIG", {{"No"}})
                          .file("Omega", "OME", {{"No"}})
                          .text(),
                      "Second.TXD"));
    session().harness.frame->documents()->setActiveSubWindow(nullptr);
    session().harness.frame->documents()->setActiveSubWindow(
        qobject_cast<QMdiSubWindow *>(first->parentWidget()));
    settle();
    QCOMPARE(shownColumn(first->listControl(0), 0),
             (QStringList{QStringLiteral("Alpha"), highlighted, QStringLiteral("Omega")}));
    QCOMPARE(highlightedText(first->listControl(0), 0), highlighted);

    qobject_cast<QMdiSubWindow *>(first->parentWidget())->close();
    settle();
    QCOMPARE(FILESOPENCOUNT, 1);
    QVERIFY(Files().isOpen());
    qobject_cast<QMdiSubWindow *>(second->parentWidget())->close();
    settle();
    QCOMPARE(FILESOPENCOUNT, 0);
    QVERIFY(!Files().isOpen());
}

void tst_BrowseWindows::firstBrowseWithoutStoreCreatesItQuietly()
{
    BrowseWindow *window = session().harness.open("toolFields");
    QVERIFY(window);
    QVERIFY(session().prompts.shown.empty());
    QVERIFY(std::filesystem::exists(session().scratch.file(store::storeFileName())));
    QtListControl &list = window->listControl(0);
    QCOMPARE(list.model().rowCount(), 0);
    QVERIFY(!list.isEnabled());
    press(list, Qt::Key_PageDown);  // does nothing on an empty list
    QCOMPARE(list.model().rowCount(), 0);
    QCOMPARE(window->boundValue()->text(), QString());
}

void tst_BrowseWindows::damagedKeyIsRebuiltOnYes()
{
    QVERIFY(importTxd(session().scratch, manyFiles()));
    store::closeAllStores();
    sqlOnStore("DROP INDEX Files_FILENAMEKEY");
    QCOMPARE(missingIndexes(), QStringList{QStringLiteral("Files_FILENAMEKEY")});
    session().prompts.answers = {2};  // Yes
    BrowseWindow *window = session().harness.open("actionFiles");
    QVERIFY(window);
    QCOMPARE(session().prompts.shown.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(session().prompts.shown[0].caption), QStringLiteral("Invalid Key"));
    QCOMPARE(shownColumn(window->listControl(0), 0).first(), QStringLiteral("File01"));
    QVERIFY(missingIndexes().isEmpty());
}

// A NUL and a right-to-left override in file names: the list shows a stand-in for each, never
// the character itself (which would cut the name short, or turn "gnp.exe" into "exe.png").
void tst_BrowseWindows::hiddenCharactersAreShownVisibly()
{
    TxdBuilder txd;
    txd.file(std::string("Cu\0st", 5), "CUS", {{"Name"}});
    txd.file("gnp\xe2\x80\xae.exe", "EXE", {{"Name"}});
    QVERIFY(importTxd(session().scratch, txd.text()));
    BrowseWindow *window = session().harness.open("actionFiles");
    QVERIFY(window);
    QCOMPARE(shownColumn(window->listControl(0), 0),
             QStringList({QString::fromUtf8("Cu\u2400st"), QString::fromUtf8("gnp\u27e8U+202E\u27e9.exe")}));
}

void tst_BrowseWindows::fieldsBrowse()
{
    // "ORD:Code" in two files that share a prefix (Archive is file 2), a field whose file is
    // gone, and enough fields for several pages.
    TxdBuilder txd;
    std::vector<TxdBuilder::Field> many;
    for (int n = 1; n <= 30; ++n)
        many.push_back({numbered("Item", n), "STRING(20)", "Item message", "ITEMHELP"});
    many.push_back({"Code", "SHORT", "Code of the order", ""});
    txd.file("Orders", "ORD", many);
    txd.file("Archive", "ORD", {{"Code", "LONG", "Code of an old order", "OLDCODE"}});
    txd.file("Gone", "GON", {{"Loose"}});
    QVERIFY(importTxd(session().scratch, txd.text()));
    store::closeAllStores();
    sqlOnStore("DELETE FROM Files WHERE NAME = 'Gone'");

    BrowseWindow *window = session().harness.open("actionFields");
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Fields"));
    QtListControl &list = window->listControl(0);
    QLabel *file = window->boundValue();
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("linePrompt"))->text(), QStringLiteral("File:"));

    // Name order; the field of no file first, with a blank prefix and a blank "File:".
    QCOMPARE(shownColumn(list, 1).mid(0, 4),
             (QStringList{QStringLiteral("GON:Loose"), QStringLiteral("ORD:Code"), QStringLiteral("ORD:Code"),
                          QStringLiteral("ORD:Item01")}));
    QCOMPARE(shownColumn(list, 0).mid(0, 2), (QStringList{QString(), QStringLiteral("ORD")}));
    QCOMPARE(file->text(), QString());
    QCOMPARE(list.model().cellText(1, 4), QStringLiteral("Code of the order"));

    // The two Codes in the order of their files' serial numbers, each showing its own file.
    press(list, Qt::Key_Down);
    QCOMPARE(file->text(), QStringLiteral("Orders"));
    press(list, Qt::Key_Down);
    QCOMPARE(highlightedText(list, 4), QStringLiteral("Code of an old order"));
    QCOMPARE(file->text(), QStringLiteral("Archive"));
    saveShot(window->parentWidget(), QStringLiteral("fields"));

    // A page down changes the highlighted field; the "File:" line follows at its new selection.
    press(list, Qt::Key_PageDown);
    QCOMPARE(highlightedText(list, 1).left(8), QStringLiteral("ORD:Item"));
    QCOMPARE(file->text(), QStringLiteral("Orders"));
    turnWheel(list, 4);
    QCOMPARE(list.highlightedRow(), 1);
    scrollBar(list, QAbstractSlider::SliderToMinimum);
    QCOMPARE(highlightedText(list, 1), QStringLiteral("GON:Loose"));
    QCOMPARE(file->text(), QString());
}

void tst_BrowseWindows::relationshipsFromTheMenuAndTheToolbar()
{
    TxdBuilder txd;
    for (const char *name : {"Orders", "Customers", "Lines", "Invoices"})
        txd.file(name, std::string(name).substr(0, 3), {{"No"}}, {std::string("Key") + name});
    txd.relation("Orders", "KeyOrders", "Lines", "KeyLines", "CASCADE", "RESTRICT")
        .relation("Customers", "KeyCustomersByNumberAndName", "Orders",
                  "KeyOrdersOfTheCustomerByDateAndNumber", "CASCADE", "CASCADE")
        .relation("Customers", "KeyCustomers", "Invoices", "KeyInvoices", "", "");
    QVERIFY(importTxd(session().scratch, txd.text()));

    // From the menu on the frame's thread: the frame waits until the window has closed, the
    // window is a document of the frame, and a Files browse opened before goes on meanwhile.
    BrowseWindow *files = session().harness.open("toolFiles");
    QVERIFY(files);
    QStringList parents, children, updates, childKeys;
    bool frameHeld = false, isDocument = false, filesAnswered = false;
    QTimer::singleShot(0, this, [&] {
        QMdiArea *documents = session().harness.frame->documents();
        QTRY_COMPARE(documents->subWindowList().size(), 2);
        auto *window = qobject_cast<BrowseWindow *>(documents->subWindowList().last()->widget());
        QVERIFY(window);
        QTRY_COMPARE(window->list(0).sortOrder(), 1);
        frameHeld = session().harness.frame->isInDirectCall()
                    && !session().harness.frame->menuBar()->isEnabled();
        isDocument = !QApplication::activeModalWidget() && window->window() == session().harness.frame.get();
        QTableView *view = files->listControl(0).view();
        const QRect third = view->visualRect(view->model()->index(2, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, third.center().y()));
        settle();
        QTest::keyClick(view, Qt::Key_Up);
        settle();
        filesAnswered = files->listControl(0).highlightedRow() == 2;
        parents = shownColumn(window->listControl(0), 0);
        children = shownColumn(window->listControl(0), 1);
        updates = shownColumn(window->listControl(0), 2);
        childKeys = shownColumn(window->listControl(0), 5);
        saveShot(window->window(), QStringLiteral("relationships"));
        window->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
    });
    session().harness.frame->findChild<QAction *>(QStringLiteral("actionRelationships"))->trigger();
    QVERIFY(frameHeld);
    QVERIFY(isDocument);
    QVERIFY(filesAnswered);
    QCOMPARE(parents,
             (QStringList{QStringLiteral("Customers"), QStringLiteral("Customers"), QStringLiteral("Orders")}));
    QCOMPARE(children,
             (QStringList{QStringLiteral("Invoices"), QStringLiteral("Orders"), QStringLiteral("Lines")}));
    QCOMPARE(updates, (QStringList{QString(), QStringLiteral("C"), QStringLiteral("C")}));
    QCOMPARE(RELATIONSOPENCOUNT, 0);
    QCOMPARE(RESPONSECODE, ResponseCode::Cancelled);

    // From the toolbar as a document window; the Parent Key column shows 20 of its characters.
    BrowseWindow *window = session().harness.open("toolRelationships");
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Parent-Child Files"));
    QCOMPARE(shownColumn(window->listControl(0), 4)[1], QStringLiteral("KeyCustomersByNumber"));
    QCOMPARE(shownColumn(window->listControl(0), 5)[1],
             QStringLiteral("KeyOrdersOfTheCustomerByDateAndNumber"));
    QCOMPARE(RELATIONSOPENCOUNT, 1);
}

QTEST_MAIN(tst_BrowseWindows)
#include "tst_browse_windows.moc"
