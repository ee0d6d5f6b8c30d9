// The main frame as the user meets it: every menu item with its help message, the nine toolbar
// buttons at their edges, the four status zones, the clock, and how the frame runs procedures
// (document windows without waiting, direct calls with the frame held).
#include "platform/qt/clock.h"
#include "platform/qt/dialog_units.h"
#include "shell/app_frame.h"
#include "shell/frame_actions.h"
#include "shell/frame_clock.h"
#include "shell/procedure_table.h"
#include "shell/status_zones.h"
#include "shell/toolbar_strip.h"
#include "store/globals.h"
#include "support/test_support.h"
#include "window/procedures.h"

#include <QAction>
#include <QStatusTipEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace schemix;
using shell::AppFrame;
using window::ProcedureContext;
using window::ProcedureRegistry;

namespace {

const QDateTime kSaturdayEvening(QDate(2026, 12, 26), QTime(17, 30));

// Builds the lists for the data tables. A QStringList column accepts only a value of exactly that
// type, so a bare list of literals cannot be streamed into a row.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

// Writes a separator as "-", so that one comparison checks the wording, the order and the grouping
// of a menu.
QStringList itemTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Leaves separators out, so positions here do not line up with those of itemTexts(): the File menu
// gives three texts but two help messages.
QStringList itemHelps(const QMenu *menu)
{
    QStringList helps;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            helps << action->statusTip();
    return helps;
}

// A stand-in for a browse: a document window with an entry, titled with a running number.
void openFakeDocument(const ProcedureContext &context)
{
    // The count runs on for the whole process and is not reset between tests, so a test can rely
    // on the title starting with "Files " but not on the number after it.
    static int opened = 0;
    auto *entry = new QLineEdit;
    entry->setObjectName(QStringLiteral("fakeEntry"));
    // The document area wraps the entry in a window of its own and owns both from here on, so
    // nothing in the tests deletes them.
    QMdiSubWindow *window = context.documents->addSubWindow(entry);
    // Without this a closed window would only be hidden and would stay in the area's window list.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Files %1").arg(++opened));
    window->show();
}

}  // namespace

// QtTest runs the private slots in the order declared here and calls init() and cleanup() around
// each of them, once per row where a slot has a partner ending in _data.
class tst_MainFrame : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void menus_data();
    void menus();
    void helpMessagesGoToZoneOne();
    void toolbarButtons_data();
    void toolbarButtons();
    void statusZones();
    void zoneOneTakesTheRemainingWidth();
    void arrangingKeepsFixedSizeWindows_data();
    void arrangingKeepsFixedSizeWindows();
    void printSetupOffersThePrinterChoice();
    void dayNames_data();
    void dayNames();
    void clockTicksEverySecond();
    void documentProceduresOpenIndependentWindows();
    void directCallHoldsTheFrame();
    void editActionsWorkOnTheFocusedControl();
    void exitClosesTheFrame_data();
    void exitClosesTheFrame();
    void everyItemRunsARegisteredProcedure();
    void screenshot();

private:
    void saveGrabOnFailure(QWidget *window);
    // Installed as a raw pointer through runtime::setClock(), so it has to live as long as the
    // frame may ask for the time. Members are destroyed in reverse order, so standing before
    // m_frame keeps it alive longer than the frame.
    std::unique_ptr<runtime::FixedClock> m_clock;
    std::unique_ptr<AppFrame> m_frame;
};

// The order matters: the globals and the clock are in place before the frame is built, so a test
// can read "5:30PM" at once without waiting for a tick.
void tst_MainFrame::init()
{
    schemix::test::failOnUnexpectedWarnings();
    initialiseGlobals();
    m_clock = std::make_unique<runtime::FixedClock>(kSaturdayEvening);
    runtime::setClock(m_clock.get());
    m_frame = std::make_unique<AppFrame>();
    m_frame->show();
    // The geometry tests read real positions and widths, which are settled only once the window
    // has been laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
}

void tst_MainFrame::cleanup()
{
    // The picture has to be taken first, because the frame is gone after the reset below.
    if (QTest::currentTestFailed())
        saveGrabOnFailure(m_frame.get());
    // The frame goes before the clock is uninstalled, so its running timer cannot fire with the
    // test's clock already withdrawn.
    m_frame.reset();
    runtime::setClock(nullptr);
    for (auto name : {window::ProcedureName::FilesBrowse, window::ProcedureName::Relationships})
        ProcedureRegistry::instance().remove(name);
}

// The file is named after the test function alone, so when several rows of one test fail, the last
// picture replaces the earlier ones.
void tst_MainFrame::saveGrabOnFailure(QWidget *window)
{
    const QString path =
        QStringLiteral(SCHEMIX_BINARY_DIR "/%1.png").arg(QLatin1String(QTest::currentTestFunction()));
    window->grab().save(path);
    qWarning("window saved to %s", qPrintable(path));
}

// The texts are compared raw, with the "&" of the access key and the tab before a shortcut, so a
// changed key fails the test as well as a changed word. The items column counts separators and the
// helps column does not.
void tst_MainFrame::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("titleHelp");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("helps");
    QTest::newRow("File") << "menuFile"
                          << "&File"
                          << "" << texts({"P&rint Setup...", "-", "E&xit"})
                          << texts({"Setup Printer", "Exit this application"});
    QTest::newRow("Edit") << "menuEdit"
                          << "&Edit"
                          << "" << texts({"Cu&t", "&Copy\tCtrl+C", "&Paste", "-", "&Find..."})
                          << texts({"Remove item to Windows Clipboard", "Copy item to Windows Clipboard",
                                    "Paste contents of Windows Clipboard", "Find anything in the dictionary"});
    // The last separator opens the list of document windows; it shows only when there is one.
    QTest::newRow("Window") << "menuWindow"
                            << "&Window"
                            << "Create and Arrange windows"
                            << texts({"T&ile", "&Cascade", "&Arrange Icons", "-"})
                            << texts({"Make all open windows visible", "Stack all open windows",
                                      "Align all window icons"});
    // Thirteen entries, three of them separators, leave ten items. The ten empty strings require
    // that none of these has a help message.
    QTest::newRow("Dictionary") << "menuDictionary"
                                << "&Dictionary"
                                << ""
                                << texts({"&Files", "&Fields", "&Keys", "&Relationships", "Files and Fields",
                                          "Files and Keys", "-", "&Change Directory", "-", "&Import *.TXD",
                                          "-", "Relations &Diagram", "&Lint"})
                                << texts({"", "", "", "", "", "", "", "", "", ""});
}

void tst_MainFrame::menus()
{
    QFETCH(QString, menu);
    QFETCH(QString, title);
    QFETCH(QString, titleHelp);
    QFETCH(QStringList, items);
    QFETCH(QStringList, helps);
    auto *found = m_frame->findChild<QMenu *>(menu);
    QVERIFY(found);
    QCOMPARE(found->title(), title);
    // A menu's own help message sits on the action that represents it in the menu bar, not on the
    // menu.
    QCOMPARE(found->menuAction()->statusTip(), titleHelp);
    QCOMPARE(itemTexts(found), items);
    QCOMPARE(itemHelps(found), helps);
}

void tst_MainFrame::helpMessagesGoToZoneOne()
{
    // Open the File menu from the menu bar and highlight Exit, as the pointer does.
    auto *fileMenu = m_frame->findChild<QMenu *>(QStringLiteral("menuFile"));
    // Making the entry active opens the menu as a popup. The wait that follows lets it appear
    // before an item in it is highlighted.
    m_frame->menuBar()->setActiveAction(fileMenu->menuAction());
    QTRY_VERIFY(fileMenu->isVisible());
    // Highlighting an item makes Qt send its status tip to the frame, which is the path under test
    // here.
    fileMenu->setActiveAction(m_frame->findChild<QAction *>(QStringLiteral("actionExit")));
    QCOMPARE(m_frame->statusZones().text(1), QStringLiteral("Exit this application"));
    // Zones 2 to 4 stay as they are while a help message shows.
    QCOMPARE(m_frame->statusZones().text(4), QStringLiteral("5:30PM"));
    // An open popup grabs mouse and keyboard, so it is closed before the toolbar is tried.
    fileMenu->close();

    auto *import = m_frame->findChild<QToolButton *>(QStringLiteral("toolImportButton"));
    QVERIFY(import);
    QCOMPARE(import->statusTip(), QStringLiteral("Import TXD"));
    // Sends the event Qt would send when the pointer enters the button. A status tip that a widget
    // does not accept passes up through its parents, so it reaches the frame from here.
    QStatusTipEvent tip(import->statusTip());
    QCoreApplication::sendEvent(import, &tip);
    QCOMPARE(m_frame->statusZones().text(1), QStringLiteral("Import TXD"));
}

// The left edges are in dialog units. Buttons are 18 wide and neighbours start 20 apart, which
// leaves 2 between them. Import has wide gaps: Relationships ends at 104 + 18 = 122 and Import
// starts at 192, then Import ends at 210 and the next starts at 280, so both gaps are 70. Exit
// ends at 318, inside the frame's 322.
void tst_MainFrame::toolbarButtons_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("help");
    QTest::newRow("Files") << "toolFiles" << 4 << "Files"
                           << "Files";
    QTest::newRow("Keys") << "toolKeys" << 24 << "Keys"
                          << "";
    QTest::newRow("Files and Keys") << "toolFilesAndKeys" << 44 << "Files, Keys, & Key Fields"
                                    << "";
    QTest::newRow("Fields") << "toolFields" << 64 << "Fields"
                            << "";
    QTest::newRow("Files and Fields") << "toolFilesAndFields" << 84 << "Files & Fields"
                                      << "";
    QTest::newRow("Relationships, then a gap") << "toolRelationships" << 104 << "Parent-Child Relationships"
                                               << "";
    QTest::newRow("Import, gaps on both sides") << "toolImport" << 192 << "Import TXD"
                                                << "Import TXD";
    QTest::newRow("Author note") << "toolAuthorNote" << 280 << "Authornote"
                                 << "";
    QTest::newRow("Exit") << "toolExit" << 300 << "Exit"
                          << "";
}

void tst_MainFrame::toolbarButtons()
{
    QFETCH(QString, action);
    QFETCH(int, left);
    QFETCH(QString, tip);
    QFETCH(QString, help);
    // A button's object name is its action's name with "Button" added, so one column finds both.
    auto *button = m_frame->findChild<QToolButton *>(action + QStringLiteral("Button"));
    QVERIFY(button);
    QCOMPARE(button->defaultAction()->objectName(), action);
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QVERIFY(!button->icon().isNull());
    QCOMPARE(button->toolTip(), tip);
    QCOMPARE(button->statusTip(), help);

    // Expected positions are converted with units taken from the frame itself, so the test holds
    // for whatever font and screen scale it runs under.
    const runtime::DialogUnits units(m_frame.get());
    // The button sits in nested widgets, so its left edge is mapped to the frame before it is
    // compared. The y below is measured within the button's direct parent.
    QCOMPARE(button->mapTo(m_frame.get(), QPoint(0, 0)).x(), units.x(left));
    QCOMPARE(button->y(), units.y(2));
    QCOMPARE(button->size(), units.rect(left, 2, 18, 18).size());
    // 22 units are the 18 of a button with 2 above and 2 below.
    QCOMPARE(m_frame->findChild<QToolBar *>(QStringLiteral("toolbar"))->height(), units.y(22));
    QCOMPARE(m_frame->toolbarStrip()->findChildren<QToolButton *>().size(), 9);
}

void tst_MainFrame::statusZones()
{
    // Zone widths are measured in units of the status bar, while the frame's size below uses units
    // of the frame. The two are built from different widgets and need not convert alike.
    const runtime::DialogUnits units(m_frame->statusBar());
    const shell::StatusZones &zones = m_frame->statusZones();
    QCOMPARE(zones.label(2)->width(), units.x(80));
    QCOMPARE(zones.label(3)->width(), units.x(120));
    QCOMPARE(zones.label(4)->width(), units.x(45));
    // The right edge of a QRect is its last pixel inside, so zones that touch still pass: one
    // ending at pixel 76 lies left of one starting at 77.
    for (int zone = 1; zone < 4; ++zone)
        QVERIFY(zones.label(zone)->geometry().right() < zones.label(zone + 1)->geometry().left());
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Schemix"));
    QVERIFY(!m_frame->windowIcon().isNull());
    QCOMPARE(m_frame->size(), runtime::DialogUnits(m_frame.get()).size(322, 203));

    QCOMPARE(zones.text(2), QString());  // before any import
    QCOMPARE(zones.text(3), QStringLiteral("Saturday, December 26, 2026"));
    QCOMPARE(zones.text(4), QStringLiteral("5:30PM"));

    // The two bytes must come out as the single character é. The zone is read only after
    // refreshStep(), which carries the global over to it.
    TXDFILENAME = "C:\\Dict\\Caf\xc3\xa9.TXD";  // UTF-8 bytes are shown decoded
    m_frame->refreshStep();
    QCOMPARE(zones.text(2), QStringLiteral("C:\\Dict\\Caf\u00e9.TXD"));

    // Texts wider than their zone: a path loses its middle and keeps the file's name, a help
    // message its end, each shown whole as the zone's tip.
    const QString path = QStringLiteral("/home/someone/dictionaries/order/entry/Warehouse.TXD");
    TXDFILENAME = path.toStdString();
    m_frame->refreshStep();
    // text() of the zones gives the whole text, while the label's own text is what fits on screen.
    // The checks below need both, to see that shortening loses nothing that can still be asked
    // for.
    QCOMPARE(zones.text(2), path);
    const QString shownPath = zones.label(2)->text();
    // The character 0x2026 is the ellipsis. Its presence, with the first "/" and the file name
    // still there, proves that the cut was made in the middle.
    QVERIFY2(shownPath.contains(QChar(0x2026)) && shownPath.endsWith(QStringLiteral("Warehouse.TXD"))
                 && shownPath.startsWith(QLatin1Char('/')),
             qPrintable(shownPath));
    QCOMPARE(zones.label(2)->toolTip(), path);
    const QString help = QStringLiteral("Create and Arrange windows, and a few words more than zone one holds");
    QStatusTipEvent tip(help);
    QApplication::sendEvent(m_frame.get(), &tip);
    QVERIFY2(zones.label(1)->text().endsWith(QChar(0x2026)), qPrintable(zones.label(1)->text()));
    // An ellipsis alone does not prove that the text fits, so the shortened text is measured
    // against the space inside the label.
    QVERIFY(zones.label(1)->fontMetrics().horizontalAdvance(zones.label(1)->text())
            <= zones.label(1)->contentsRect().width());
    // TXDFILENAME is a global and outlives this frame, so the long path is not left behind in it.
    TXDFILENAME = "";
}

void tst_MainFrame::zoneOneTakesTheRemainingWidth()
{
    const runtime::DialogUnits units(m_frame->statusBar());
    const shell::StatusZones &zones = m_frame->statusZones();
    // Each width is converted by itself and then added, as the zones are sized one by one.
    // Converting 245 in one go could round to a different pixel count.
    const int fixedZones = units.x(80) + units.x(120) + units.x(45);
    QCOMPARE(zones.label(1)->width(), m_frame->statusBar()->width() - fixedZones);
    // The last pixel of a row that starts at 0 is its width less one, so zone 4 ends flush with
    // the bar.
    QCOMPARE(zones.label(4)->geometry().right(), m_frame->statusBar()->width() - 1);
    // At the frame's declared 322 units that leaves zone 1 about 77: the longest help message fits.
    QVERIFY(std::abs(zones.label(1)->width() - units.x(77)) <= 2);
    QLabel *zoneOne = zones.label(1);
    // The width left for text: the margin is lost on both sides, the indent on one.
    const int room = zoneOne->contentsRect().width() - zoneOne->indent() - 2 * zoneOne->margin();
    QVERIFY(zoneOne->fontMetrics().horizontalAdvance(QStringLiteral("Exit this application")) <= room);

    // All 100 extra pixels have to go to zone 1. The layout follows a resize through the event
    // loop, so the check is retried.
    m_frame->resize(m_frame->width() + 100, m_frame->height());
    QTRY_COMPARE(zones.label(1)->width(), m_frame->statusBar()->width() - fixedZones);
}

void tst_MainFrame::arrangingKeepsFixedSizeWindows_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Tile") << "actionTile";
    QTest::newRow("Cascade") << "actionCascade";
}

// Puts one resizable and one fixed window side by side, arranges them, then resizes the frame. The
// fixed window must keep its size through both steps.
void tst_MainFrame::arrangingKeepsFixedSizeWindows()
{
    QFETCH(QString, action);
    ProcedureRegistry::instance().add(window::ProcedureName::FilesBrowse, &openFakeDocument);
    m_frame->findChild<QAction *>(QStringLiteral("actionFiles"))->trigger();
    auto *fixed = new QLabel(QStringLiteral("fixed"));
    fixed->setFixedSize(120, 60);
    QMdiSubWindow *fixedWindow = m_frame->documents()->addSubWindow(fixed);
    fixedWindow->show();
    // Taken from the shown window and not from the label, because the window adds its title bar
    // and borders to the 120 by 60.
    const QSize fixedSize = fixedWindow->size();
    // The list is in order of creation by default, so its first entry is the window the Files
    // action opened.
    QMdiSubWindow *resizable = m_frame->documents()->subWindowList().first();

    m_frame->findChild<QAction *>(action)->trigger();
    QCOMPARE(fixedWindow->size(), fixedSize);
    // Cascaded windows overlap by design, so only tiling is checked for overlap and for use of the
    // area.
    if (action == QStringLiteral("actionTile")) {
        QVERIFY(!fixedWindow->geometry().intersects(resizable->geometry()));
        // The resizable window fills its share of the area.
        QVERIFY(resizable->width() > fixedSize.width() || resizable->height() > fixedSize.height());
    }
    m_frame->resize(m_frame->width() + 80, m_frame->height() + 40);
    // The size is expected not to change, so there is no condition to wait for. A short fixed wait
    // gives a late rearrangement time to show itself.
    QTest::qWait(50);
    QCOMPARE(fixedWindow->size(), fixedSize);
}

// Triggering the action does not return until the dialog closes, so the dialog is inspected from a
// timer queued beforehand, which fires inside the dialog's own event loop. The results go into
// locals and are checked once the dialog has gone.
void tst_MainFrame::printSetupOffersThePrinterChoice()
{
    QString title;
    bool printerChoice = false, confirmSaysOk = false;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        // Qt's own dialog lists the printers, and printing to a PDF file even where none is installed.
        QStringList choices = QPrinterInfo::availablePrinterNames();
        choices << QStringLiteral("PDF");
        for (const auto *combo : dialog->findChildren<QComboBox *>())
            for (const QString &choice : choices)
                printerChoice = printerChoice || combo->findText(choice, Qt::MatchContains) >= 0;
        if (auto *buttons = dialog->findChild<QDialogButtonBox *>())
            confirmSaysOk = buttons->button(QDialogButtonBox::Ok)->text() == QStringLiteral("OK");
        // Ends the dialog without printing, which lets the trigger below return.
        dialog->reject();
    });
    m_frame->findChild<QAction *>(QStringLiteral("actionPrintSetup"))->trigger();
    QCOMPARE(title, QStringLiteral("Print Setup"));
    QVERIFY(printerChoice);
    QVERIFY(confirmSaysOk);
    // The clock has to be running again, or still, once the dialog is closed.
    QVERIFY(m_frame->isClockRunning());
}

// December 20 to 26, 2026 is one whole week from Sunday to Saturday. Wednesday, with nine letters,
// is the longest name, and Saturday, with eight, is one short of it.
void tst_MainFrame::dayNames_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("zoneThree");
    QTest::newRow("Sunday") << QDate(2026, 12, 20) << "Sunday, December 20, 2026";
    QTest::newRow("Monday") << QDate(2026, 12, 21) << "Monday, December 21, 2026";
    QTest::newRow("Tuesday") << QDate(2026, 12, 22) << "Tuesday, December 22, 2026";
    QTest::newRow("Wednesday fills its slot exactly") << QDate(2026, 12, 23) << "Wednesday, December 23, 2026";
    QTest::newRow("Thursday") << QDate(2026, 12, 24) << "Thursday, December 24, 2026";
    QTest::newRow("Friday") << QDate(2026, 12, 25) << "Friday, December 25, 2026";
    QTest::newRow("Saturday loses its one trailing blank")
        << QDate(2026, 12, 26) << "Saturday, December 26, 2026";
}

// Calls the formatting function directly with each date, so the frame's own clock plays no part.
void tst_MainFrame::dayNames()
{
    QFETCH(QDate, date);
    QFETCH(QString, zoneThree);
    QCOMPARE(shell::frameDateText(shell::kDayNameTable, date), zoneThree);
}

void tst_MainFrame::clockTicksEverySecond()
{
    QVERIFY(m_frame->isClockRunning());
    // A jump past midnight into a new year. Hour 0 has to show as 12 with AM, the minutes keep
    // their leading zero, and the day of the month has none.
    m_clock->set(QDateTime(QDate(2027, 1, 3), QTime(0, 5)));
    // The frame ticks once a second, so three seconds leave room for a late tick. The date is then
    // read without a wait, because the same tick has to bring both texts up to date.
    QTRY_COMPARE_WITH_TIMEOUT(m_frame->statusZones().text(4), QStringLiteral("12:05AM"), 3000);
    QCOMPARE(m_frame->statusZones().text(3), QStringLiteral("Sunday, January 3, 2027"));
}

// Opens the same procedure once from the menu and once from the toolbar. Each run has to give a
// window of its own, not bring the first one forward.
void tst_MainFrame::documentProceduresOpenIndependentWindows()
{
    ProcedureRegistry::instance().add(window::ProcedureName::FilesBrowse, &openFakeDocument);
    m_frame->findChild<QAction *>(QStringLiteral("actionFiles"))->trigger();
    m_frame->findChild<QAction *>(QStringLiteral("toolFiles"))->trigger();
    const QList<QMdiSubWindow *> windows = m_frame->documents()->subWindowList();
    QCOMPARE(windows.size(), 2);
    QVERIFY(windows[0]->widget() != windows[1]->widget());

    // The Window menu lists them; choosing the first activates it.
    auto *windowMenu = m_frame->findChild<QMenu *>(QStringLiteral("menuWindow"));
    // The signal is sent by hand so that the list of windows is current without the menu popping
    // up.
    emit windowMenu->aboutToShow();
    // Skips the four fixed entries: Tile, Cascade, Arrange Icons and the separator.
    QStringList listed = itemTexts(windowMenu).mid(4);
    QCOMPARE(listed.size(), 2);
    QVERIFY(listed[0].startsWith(QStringLiteral("&1 Files")));
    QVERIFY(listed[1].startsWith(QStringLiteral("&2 Files")));
    // The second window was opened last and is the active one, so making the first active is a
    // real change.
    windowMenu->findChild<QAction *>(QStringLiteral("actionWindow1"))->trigger();
    QCOMPARE(m_frame->documents()->activeSubWindow(), windows[0]);

    m_frame->findChild<QAction *>(QStringLiteral("actionTile"))->trigger();
    QVERIFY(!windows[0]->geometry().intersects(windows[1]->geometry()));

    // Items whose procedure nobody has plugged in yet do nothing.
    m_frame->findChild<QAction *>(QStringLiteral("toolAuthorNote"))->trigger();
    QCOMPARE(m_frame->documents()->subWindowList().size(), 2);
}

// Runs a procedure that looks at the frame from inside its own call and records what it sees. The
// trigger returns only after the procedure has, so the recorded values are complete when they are
// checked.
void tst_MainFrame::directCallHoldsTheFrame()
{
    bool heldDuringCall = false;
    // Starts at -1 so that a procedure which never ran cannot pass for one that saw 0 windows.
    int windowsDuringCall = -1;
    ProcedureRegistry::instance().add(window::ProcedureName::FilesBrowse, &openFakeDocument);
    ProcedureRegistry::instance().add(window::ProcedureName::Relationships, [&](const ProcedureContext &context) {
        // A failed comparison here leaves only the lambda. It still marks the test as failed, and
        // heldDuringCall stays false.
        QCOMPARE(context.mode, window::RunMode::Direct);
        heldDuringCall = m_frame->isInDirectCall() && !m_frame->isClockRunning();
        // Frame actions accepted during the call are not served.
        m_frame->findChild<QAction *>(QStringLiteral("toolFiles"))->trigger();
        windowsDuringCall = static_cast<int>(m_frame->documents()->subWindowList().size());
        // Set inside the call with no refresh of its own, so the name can reach zone 2 only if the
        // frame refreshes after the call.
        TXDFILENAME = "Library.TXD";
    });
    m_frame->findChild<QAction *>(QStringLiteral("actionRelationships"))->trigger();
    QVERIFY(heldDuringCall);
    QCOMPARE(windowsDuringCall, 0);
    QVERIFY(!m_frame->isInDirectCall());
    QVERIFY(m_frame->isClockRunning());
    QCOMPARE(m_frame->statusZones().text(2), QStringLiteral("Library.TXD"));  // the refresh step ran
}

void tst_MainFrame::editActionsWorkOnTheFocusedControl()
{
    ProcedureRegistry::instance().add(window::ProcedureName::FilesBrowse, &openFakeDocument);
    m_frame->findChild<QAction *>(QStringLiteral("actionFiles"))->trigger();
    auto *entry = m_frame->findChild<QLineEdit *>(QStringLiteral("fakeEntry"));
    QVERIFY(entry);
    // A widget gets the keyboard focus only in an active window, and the edit actions work on the
    // widget that has the focus.
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
    entry->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), entry);
    entry->setText(QStringLiteral("ORDERS"));
    entry->selectAll();
    m_frame->findChild<QAction *>(QStringLiteral("actionCut"))->trigger();
    QCOMPARE(entry->text(), QString());
    // The cut emptied the entry and put "ORDERS" on the clipboard. Pasting twice gives
    // "ORDERSORDERS" and shows that a paste leaves the clipboard as it was.
    m_frame->findChild<QAction *>(QStringLiteral("actionPaste"))->trigger();
    m_frame->findChild<QAction *>(QStringLiteral("actionPaste"))->trigger();
    QCOMPARE(entry->text(), QStringLiteral("ORDERSORDERS"));
    entry->setSelection(0, 3);
    m_frame->findChild<QAction *>(QStringLiteral("actionCopy"))->trigger();
    // Drops the selection and moves the cursor to the end. With "ORD" still selected the paste
    // would replace it and change nothing, while now it is added as a third piece.
    entry->end(false);
    m_frame->findChild<QAction *>(QStringLiteral("actionPaste"))->trigger();
    QCOMPARE(entry->text(), QStringLiteral("ORDERSORDERSORD"));
}

void tst_MainFrame::exitClosesTheFrame_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("File menu Exit") << "actionExit";
    QTest::newRow("toolbar Exit button") << "toolExit";
}

// A document window is opened first, so leaving is tested with work still on screen. The spy is
// set before the trigger and has to count exactly one closed signal.
void tst_MainFrame::exitClosesTheFrame()
{
    QFETCH(QString, action);
    ProcedureRegistry::instance().add(window::ProcedureName::FilesBrowse, &openFakeDocument);
    m_frame->findChild<QAction *>(QStringLiteral("actionFiles"))->trigger();
    QSignalSpy closed(m_frame.get(), &AppFrame::closed);
    m_frame->findChild<QAction *>(action)->trigger();
    QCOMPARE(closed.size(), 1);
    QVERIFY(!m_frame->isVisible());
    QVERIFY(!m_frame->isClockRunning());
}

// No Dictionary item or toolbar button may look like it works and do nothing: each names a
// procedure that the program registers at start-up.
void tst_MainFrame::everyItemRunsARegisteredProcedure()
{
    shell::registerProcedures();
    QWidget owner;
    const shell::FrameActions actions(&owner);
    QStringList unregistered;
    std::vector<std::string_view> names;
    // Entries without an action are passed over, and those with one are counted even if their
    // procedure is missing.
    for (const shell::ProgramAction &item : actions.dictionaryMenu)
        if (item.action) {
            names.push_back(item.command.procedure);
            if (!ProcedureRegistry::instance().contains(item.command.procedure))
                unregistered << item.action->objectName();
        }
    for (const shell::ToolbarButton &button : actions.toolbar)
        if (!button.command.procedure.empty()) {  // empty: the Exit button closes the frame
            names.push_back(button.command.procedure);
            if (!ProcedureRegistry::instance().contains(button.command.procedure))
                unregistered << button.action->objectName();
        }
    // cleanup() removes only two names, so the rest are taken out here. This comes before the
    // comparisons because a failed one returns at once and would leave them all registered.
    for (std::string_view name : names)  // the other tests plug in stand-ins of their own
        ProcedureRegistry::instance().remove(name);
    QCOMPARE(unregistered, QStringList());
    // With empty lists the check above would pass without having looked at anything. The count
    // rules that out.
    QCOMPARE(names.size(), std::size_t(18));  // ten menu items, eight buttons besides Exit
}

// Saves pictures of the frame and of its import window for the documentation when
// SCHEMIX_SCREENSHOTS names a directory.
void tst_MainFrame::screenshot()
{
    const QString directory = qEnvironmentVariable("SCHEMIX_SCREENSHOTS");
    // A variable set to nothing is treated like one that is not set. Skipping is reported as such
    // and does not count as a failure.
    if (directory.isEmpty())
        QSKIP("SCHEMIX_SCREENSHOTS is not set");
    shell::registerProcedures();
    TXDFILENAME = "Test.TXD";
    m_frame->refreshStep();
    m_frame->findChild<QAction *>(QStringLiteral("toolImport"))->trigger();
    QStatusTipEvent tip(QStringLiteral("Import TXD"));
    QCoreApplication::sendEvent(m_frame.get(), &tip);
    // Lets the event loop lay out and paint the new window before the pictures are taken.
    QTest::qWait(200);
    QVERIFY(m_frame->grab().save(directory + QStringLiteral("/frame.png")));
    QMdiSubWindow *importWindow = m_frame->documents()->activeSubWindow();
    QVERIFY(importWindow);
    QVERIFY(importWindow->grab().save(directory + QStringLiteral("/import.png")));
}

QTEST_MAIN(tst_MainFrame)
#include "tst_main_frame.moc"
