// The import window and the progress window of an import: their layout, the name handed over,
// the open-file dialog, and imports driven through the frame to their end, cancelled, refused
// while another runs, and refused for a file that cannot be read.
#include "import/import_process.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/open_file_dialog.h"
#include "shell/app_frame.h"
#include "shell/import_window.h"
#include "shell/procedure_table.h"
#include "shell/process_txd.h"
#include "shell/program_run.h"
#include "shell/progress_window.h"
#include "shell/status_zones.h"
#include "store/globals.h"
#include "support/program_windows.h"
#include "support/scripted_file_dialogs.h"
#include "support/store_probe.h"
#include "support/test_support.h"
#include "support/txd_text.h"

#include <QAction>
#include <QMenuBar>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <filesystem>

using namespace schemix;
using shell::ImportWindow;
using shell::ProgressWindow;
using test::progressWindow;
using test::ScriptedFileDialogs;

namespace {

// Opens the table just for the count and closes it again on the same counter, so a test can count
// between two imports without holding the table open.
std::int64_t recordsIn(store::Table &table, std::int32_t &openCount)
{
    openCounted(table, openCount, true);
    const std::int64_t records = table.recordCount();
    closeCounted(table, openCount);
    return records;
}

// What a progress window showed when its import ended, and after its end steps.
struct Ending {
    // The first four fields are filled by importEnding and the last three by importEnded. The two
    // results can differ: a file that shrank while being read shows "Process Completed" first and
    // ends with 2. A 0 means the signal has not come, as the tests see 1 for a finished import and
    // 2 for a cancelled or failed one.
    int result = 0;
    QString caption, percentText;
    bool busyDuringEndSteps = false;
    int endedResult = 0;
    QString problem, percentTextAfter;
    // Call this before the event loop runs again, or the signals may be missed. The slots write
    // into this object, so it must live as long as the window can emit. The window is the context
    // object, so the connections go away with it.
    void watch(ProgressWindow *window)
    {
        QObject::connect(window, &ProgressWindow::importEnding, window,
                         [this](int r, const QString &c, const QString &p) {
                             result = r;
                             caption = c;
                             percentText = p;
                             // overrideCursor() returns null when no override is set, so the
                             // pointer is tested before its shape. It has to be read here because
                             // the wait cursor is gone again once the import is over.
                             const QCursor *cursor = QGuiApplication::overrideCursor();
                             busyDuringEndSteps = cursor && cursor->shape() == Qt::WaitCursor;
                         });
        QObject::connect(window, &ProgressWindow::importEnded, window, [this, window](int r, const QString &p) {
            endedResult = r;
            problem = p;
            // The label is read inside the signal because the window has deleted itself by the
            // time a test compares the text.
            percentTextAfter = window->findChild<QLabel *>(QStringLiteral("percentText"))->text();
        });
    }
};

}  // namespace

// init and cleanup run around each data row too, so a row starts with its own store session, its
// own scratch directory and a new frame. Some tests start an import through PROCESSTXD, others
// through the frame's actions, and one builds the process and its window by hand.
class tst_ImportWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void nameIsHandedOverIn64Bytes_data();
    void nameIsHandedOverIn64Bytes();
    void chooseFile_data();
    void chooseFile();
    void progressWindowRunsTheImportToTheEnd();
    void importFromTheMenuShowsTheNameInTheFrame();
    void enterPressesTheFocusedButtonOrOk_data();
    void enterPressesTheFocusedButtonOrOk();
    void failingEndStepSaysImportFailed();
    void programEndingMidImportKeepsTheOldDictionary();
    void cancelInTheMiddleKeepsWhatWasRead();
    void secondImportIsRefusedWhileOneRuns();
    void unreadableFileIsReportedAndTouchesNothing_data();
    void unreadableFileIsReportedAndTouchesNothing();
    void overflowSaysWhichTable();
    void emptyFileIsReported();
    void screenshot();

private:
    void saveGrabs();
    // Members are destroyed in reverse order, so the frame, declared last, goes before the session
    // it works on. cleanup keeps the same order.
    std::unique_ptr<test::StoreSession> m_session;
    std::unique_ptr<shell::AppFrame> m_frame;
};

void tst_ImportWindow::init()
{
    schemix::test::failOnUnexpectedWarnings();
    m_session = std::make_unique<test::StoreSession>();
    // The import window opens with "Test.TXD" as its name and the session's directory is the
    // current one, so this copy lets a test import by pressing OK alone.
    std::filesystem::copy_file(SCHEMIX_SOURCE_DIR "/samples/Test.TXD", m_session->directory().file("Test.TXD"));
    shell::registerProcedures();
    m_frame = std::make_unique<shell::AppFrame>();
    m_frame->show();
    // Focus and key events need a window that is really on the screen, so no test starts before
    // the frame is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
}

void tst_ImportWindow::cleanup()
{
    // The pictures must be taken while the windows still exist, hence before anything below is
    // deleted.
    if (QTest::currentTestFailed())
        saveGrabs();
    // Whatever a failed test left running ends here, so that the next test starts clean.
    if (ProgressWindow *progress = progressWindow())
        delete progress;
    // The progress window has no parent, so deleting the frame would not take it along; it was
    // deleted above, while the session was still there.
    m_frame.reset();
    m_session.reset();
}

// The pictures are named after the test function without its data row, so when several rows of one
// test fail, the last one's pictures remain.
void tst_ImportWindow::saveGrabs()
{
    const QString base =
        QStringLiteral(SCHEMIX_BINARY_DIR "/%1").arg(QLatin1String(QTest::currentTestFunction()));
    m_frame->grab().save(base + QStringLiteral("-frame.png"));
    if (ProgressWindow *progress = progressWindow())
        progress->grab().save(base + QStringLiteral("-progress.png"));
    qWarning("windows saved to %s-*.png", qPrintable(base));
}

// A row names one control and its declared place. The checks of the window as a whole in layout()
// are repeated for each row.
void tst_ImportWindow::layout_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("declared");  // dialog units
    QTest::newRow("... button") << "chooseFileButton" << QRect(156, 6, 12, 12);
    QTest::newRow("entry up to the ... button") << "fileNameEntry" << QRect(8, 6, 144, 12);
    QTest::newRow("OK") << "okButton" << QRect(47, 29, 30, 30);
    QTest::newRow("Quit") << "quitButton" << QRect(95, 29, 30, 30);
}

void tst_ImportWindow::layout()
{
    QFETCH(QString, control);
    QFETCH(QRect, declared);
    ImportWindow window;
    // The converter is built from the window under test, so the expected pixels follow that window
    // and are not fixed numbers that would hold on one machine only.
    const runtime::DialogUnits units(&window);
    QCOMPARE(window.windowTitle(), QStringLiteral("TXD File to Import"));
    QVERIFY(!window.windowIcon().isNull());
    QCOMPARE(window.size(), units.size(174, 68));
    auto *widget = window.findChild<QWidget *>(control);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), units.rect(declared.x(), declared.y(), declared.width(), declared.height()));

    auto *entry = window.findChild<QLineEdit *>(QStringLiteral("fileNameEntry"));
    QCOMPARE(entry->text(), QStringLiteral("Test.TXD"));
    // The limit counts characters, while the name handed over has 64 bytes. Text that fits the
    // entry can therefore still be too long in UTF-8, which nameIsHandedOverIn64Bytes covers.
    QCOMPARE(entry->maxLength(), 64);
    QVERIFY(window.findChild<QPushButton *>(QStringLiteral("okButton"))->isDefault());
    // The window is never shown here. isHidden() is still meaningful for a child widget, as it is
    // true only when the child was hidden explicitly, whereas isVisible() would be false for all
    // of them.
    QVERIFY(window.findChild<QLabel *>(QStringLiteral("txdPrompt"))->isHidden());
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("quitButton"))->text(), QStringLiteral("Quit"));
}

void tst_ImportWindow::nameIsHandedOverIn64Bytes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("stored");  // the 64 bytes without their padding
    QTest::newRow("trailing blanks are kept, then padding") << "Test.TXD   " << QByteArray("Test.TXD");
    QTest::newRow("64 characters fill the name") << QString(64, QLatin1Char('a')) << QByteArray(64, 'a');
    // 40 two-byte characters are 80 bytes: the cut falls between characters, not inside one.
    QTest::newRow("UTF-8 name is cut between characters")
        << QString(40, QChar(0xe9)) << QString(32, QChar(0xe9)).toUtf8();
}

void tst_ImportWindow::nameIsHandedOverIn64Bytes()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, stored);
    ImportWindow window;
    window.findChild<QLineEdit *>(QStringLiteral("fileNameEntry"))->setText(typed);
    const FixedText<64> name = window.fileName();
    // The length is given because the name fills its 64 bytes with text and blanks and has no room
    // set aside for a terminator. For the 40 two-byte characters, 80 bytes are cut to 32
    // characters, which are exactly 64 bytes and need no padding.
    QCOMPARE(QByteArray(name.bytes, 64), stored.leftJustified(64, ' '));
    // "Test.TXD" and three blanks make 11 bytes, so the first 11 bytes must equal the text as it
    // was typed.
    if (typed.endsWith(QLatin1Char(' ')))
        QCOMPARE(QByteArray(name.bytes, 11), typed.toUtf8());
}

void tst_ImportWindow::chooseFile_data()
{
    QTest::addColumn<QString>("subdirectory");  // where the chosen file is; empty: the user cancels
    QTest::addColumn<bool>("bareName");         // the entry shows the name without its directory
    // "/dict/Orders.TXD" takes 16 bytes, so this row needs a scratch path of at most 48 bytes for
    // the whole path to fit in 64.
    QTest::newRow("short path is shown whole") << "dict" << false;
    // The directory name has 64 bytes by itself and "/Orders.TXD" adds 11, so the path is too long
    // however short the scratch path is.
    QTest::newRow("path over 64 bytes becomes the bare name in the new current directory")
        << "a-directory-whose-name-alone-makes-the-path-far-too-long-to-keep" << true;
    QTest::newRow("cancel keeps the name and the directory") << "" << false;
}

void tst_ImportWindow::chooseFile()
{
    QFETCH(QString, subdirectory);
    QFETCH(bool, bareName);
    const QString scratch = QString::fromStdString(m_session->directory().path().string());
    // This must exist before the button is clicked. It answers the dialog with choice, or with a
    // cancel while choice is empty, and notes the title, the filter and the suggested name in
    // asked.
    ScriptedFileDialogs dialogs;
    QString chosen;
    if (!subdirectory.isEmpty()) {
        // The directory is created because choosing a file makes it the current one. Orders.TXD
        // itself is never written: choosing a name does not need the file to exist.
        QVERIFY(QDir(scratch).mkpath(subdirectory));
        chosen = scratch + QLatin1Char('/') + subdirectory + QStringLiteral("/Orders.TXD");
        dialogs.choice = chosen;
    }
    ImportWindow window;
    window.findChild<QPushButton *>(QStringLiteral("chooseFileButton"))->click();
    QCOMPARE(dialogs.asked,
             QStringList({QStringLiteral("Choose a File"), QStringLiteral("TXD Files (*.TXD *.txd)"),
                          QStringLiteral("Test.TXD")}));
    const QString entry = window.findChild<QLineEdit *>(QStringLiteral("fileNameEntry"))->text();
    if (chosen.isEmpty()) {
        QCOMPARE(entry, QStringLiteral("Test.TXD"));
        // Both sides are made canonical because a temporary directory may be reached through a
        // symbolic link, and the two spellings would then differ.
        QCOMPARE(QDir::current().canonicalPath(), QDir(scratch).canonicalPath());
        return;
    }
    QCOMPARE(entry, bareName ? QStringLiteral("Orders.TXD") : chosen);
    QVERIFY(entry.toUtf8().size() <= 64);
    QCOMPARE(QDir::current().canonicalPath(), QDir(scratch + QLatin1Char('/') + subdirectory).canonicalPath());
    // A relative name is resolved against the current directory. So the bare "Orders.TXD" leads to
    // the chosen file only if the window changed the directory as well as shortening the name.
    QVERIFY(QFileInfo(entry).absoluteFilePath() == QFileInfo(chosen).absoluteFilePath());
}

void tst_ImportWindow::progressWindowRunsTheImportToTheEnd()
{
    auto process = std::make_unique<import::ImportProcess>(import::ImportOptions{"Test.TXD"});
    QVERIFY(process->start());
    // The window deletes itself when the import is over, so a QPointer is needed: its turning null
    // is the sign that the end has been reached.
    QPointer<ProgressWindow> window = new ProgressWindow(std::move(process));
    const runtime::DialogUnits units(window);
    QCOMPARE(window->parentWidget(), nullptr);  // not inside the frame
    QCOMPARE(window->windowTitle(), QStringLiteral("Processing Records"));
    QCOMPARE(window->size(), units.size(142, 59));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("captionText"))->text(),
             QStringLiteral("Reading TXD ..."));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("percentText"))->text(),
             QStringLiteral("0.0% Completed"));
    // The bar starts with no width and grows over emptyBar. At 100 percent it must be as wide as
    // emptyBar, which is compared after the run.
    QCOMPARE(window->findChild<QWidget *>(QStringLiteral("progressBar"))->width(), 0);
    QCOMPARE(window->findChild<QWidget *>(QStringLiteral("emptyBar"))->geometry(), units.rect(21, 18, 100, 6));
    QCOMPARE(window->findChild<QWidget *>(QStringLiteral("barFrame"))->geometry(), units.rect(15, 15, 111, 12));
    QCOMPARE(window->findChild<QPushButton *>(QStringLiteral("cancelButton"))->geometry(),
             units.rect(45, 42, 50, 15));
    QCOMPARE(window->findChild<QPushButton *>(QStringLiteral("cancelButton"))->text(),
             QStringLiteral("Cancel"));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("captionText"))->geometry(), units.rect(0, 3, 141, 10));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("percentText"))->geometry(),
             units.rect(0, 30, 141, 10));

    // The width is taken inside the signal, since the window is gone afterwards. If 100 percent is
    // never reported, the -1 remains and the comparison below fails.
    int fullBarWidth = -1;
    connect(window.data(), &ProgressWindow::progressShown, this, [&](double percentage) {
        if (percentage >= 100)
            fullBarWidth = window->findChild<QWidget *>(QStringLiteral("progressBar"))->width();
    });
    Ending ending;
    ending.watch(window);
    window->show();
    // QTRY_VERIFY runs the event loop, in which the import advances, until the window is gone.
    QTRY_VERIFY(window.isNull());
    QCOMPARE(ending.result, 1);
    QCOMPARE(ending.percentText, QStringLiteral("Process Completed"));
    QVERIFY(ending.busyDuringEndSteps);
    QCOMPARE(ending.endedResult, 1);
    QCOMPARE(ending.percentTextAfter, QStringLiteral("Process Completed"));
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(fullBarWidth, units.rect(21, 18, 100, 6).width());
    QCOMPARE(RESPONSECODE, 1);
    QVERIFY(recordsIn(Files(), FILESOPENCOUNT) > 0);
    QVERIFY(recordsIn(Fields(), FIELDSOPENCOUNT) > 0);
}

void tst_ImportWindow::importFromTheMenuShowsTheNameInTheFrame()
{
    QCOMPARE(m_frame->statusZones().text(2), QString());
    Ending ending;
    bool frameWaits = false;
    // The menu calls the window directly: the frame waits for it, so it is driven from inside
    // the loop that waits; the window is not modal.
    QTimer::singleShot(0, this, [&] {
        // The frame's loop is running at this point, so a missing window just returns: frameWaits
        // stays false and the check after trigger() reports it.
        auto *window = m_frame->findChild<ImportWindow *>();
        if (!window)
            return;
        // The frame blocks the user by disabling its menu bar, not by modality, so both halves are
        // needed to tell this wait from a modal dialog.
        frameWaits = !QApplication::activeModalWidget() && !m_frame->menuBar()->isEnabled();
        // The click creates the progress window before it returns, so the next line can find it
        // and watch it before the import has had a chance to end.
        window->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        if (ProgressWindow *progress = progressWindow())
            ending.watch(progress);
        else
            window->closeWindow();  // so that a failure cannot leave the test waiting
    });
    // trigger() returns only when the import window has closed, which is why the timer had to be
    // set up first.
    m_frame->findChild<QAction *>(QStringLiteral("actionImport"))->trigger();
    QVERIFY(frameWaits);
    QVERIFY(!m_frame->findChild<ImportWindow *>());
    QCOMPARE(m_frame->statusZones().text(2), QStringLiteral("Test.TXD"));
    QCOMPARE(TXDFILENAME.str(), std::string("Test.TXD"));
    QTRY_VERIFY(!progressWindow());
    QCOMPARE(ending.result, 1);
    QCOMPARE(ending.percentText, QStringLiteral("Process Completed"));
    QVERIFY(m_session->prompts().shown.empty());
}

void tst_ImportWindow::enterPressesTheFocusedButtonOrOk_data()
{
    QTest::addColumn<QString>("action");  // how the window is opened
    QTest::addColumn<QString>("focus");   // where Enter is pressed
    QTest::addColumn<bool>("imports");    // true: OK was pressed; false: "..." was
    QTest::newRow("menu: Enter in the name presses OK") << "actionImport"
                                                        << "fileNameEntry" << true;
    QTest::newRow("toolbar: Enter in the name presses OK") << "toolImport"
                                                           << "fileNameEntry" << true;
    QTest::newRow("menu: Enter on ... opens the dialog") << "actionImport"
                                                         << "chooseFileButton" << false;
    QTest::newRow("toolbar: Enter on ... opens the dialog, not the import") << "toolImport"
                                                                            << "chooseFileButton" << false;
}

void tst_ImportWindow::enterPressesTheFocusedButtonOrOk()
{
    QFETCH(QString, action);
    QFETCH(QString, focus);
    QFETCH(bool, imports);
    ScriptedFileDialogs dialogs;  // cancels
    // Starts false, so the check at the end also fails when the lambda found no window.
    bool okStaysDefault = false;
    // Driven from inside the window's loop: from the menu it is modal. Once it has opened, the
    // focus has been on "..."; then the focus moves where Enter is pressed.
    auto pressEnter = [&] {
        auto *window = m_frame->findChild<ImportWindow *>();
        if (!window)
            return;
        auto *target = window->findChild<QWidget *>(focus);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        // The focus was first on "...". If that button had taken the default from OK, Enter in the
        // name would open the file dialog instead of starting the import.
        okStaysDefault = window->findChild<QPushButton *>(QStringLiteral("okButton"))->isDefault()
                         && !window->findChild<QPushButton *>(QStringLiteral("chooseFileButton"))->isDefault();
        // The window may have closed after OK, so the old pointer is only compared, not used,
        // until it is found again. After "..." the window is still open and must be closed here,
        // or the menu's trigger() would not return.
        if (m_frame->findChild<ImportWindow *>() == window)
            window->closeWindow();
    };
    QTimer::singleShot(50, this, pressEnter);
    m_frame->findChild<QAction *>(action)->trigger();
    // From the toolbar trigger() returns at once, with the timer still pending, so the test has to
    // wait for the window to be closed. From the menu it is closed already.
    QTRY_VERIFY(!m_frame->findChild<ImportWindow *>());
    QTRY_VERIFY(!progressWindow());
    // The name is stored only when OK starts an import, so it tells which button Enter pressed;
    // the file dialog's log in the next check must say the opposite.
    QCOMPARE(TXDFILENAME.str(), std::string(imports ? "Test.TXD" : ""));
    QCOMPARE(dialogs.asked.isEmpty(), imports);
    if (imports)
        QVERIFY(okStaysDefault);
}

// A file that shrinks while it is read ends the reading early; the end steps find it out.
void tst_ImportWindow::failingEndStepSaysImportFailed()
{
    FixedText<64> name;
    name = "Test.TXD";
    // A complete first import gives the dictionary whose field count must survive the failed one.
    QVERIFY(shell::PROCESSTXD(name));
    QTRY_VERIFY(!progressWindow());
    const std::int64_t before = recordsIn(Fields(), FIELDSOPENCOUNT);
    QVERIFY(before > 0);

    m_session->directory().write("Members.TXD", test::classicDictionary(30000));
    name = "Members.TXD";
    QVERIFY(shell::PROCESSTXD(name));
    // PROCESSTXD returns with the window open and the first tick still to come in the event loop,
    // so connections made now miss nothing.
    QPointer<ProgressWindow> window = progressWindow();
    Ending ending;
    ending.watch(window);
    bool shrunk = false;
    // At the first tick, however far it read (a quick machine reads most of the file in one):
    // the reading then ends at the new end, or has ended at the old one, and the end steps
    // find the file shorter than it was.
    connect(window.data(), &ProgressWindow::progressShown, this, [&] {
        // Resizing once is enough, and the flag also proves below that a tick came at all.
        if (!shrunk) {
            std::filesystem::resize_file(m_session->directory().file("Members.TXD"), 300000);
            shrunk = true;
        }
    });
    QTRY_VERIFY(window.isNull());
    QVERIFY(shrunk);
    QCOMPARE(ending.percentText, QStringLiteral("Process Completed"));  // the end of the file
    QCOMPARE(ending.percentTextAfter, QStringLiteral("Import Failed"));
    QCOMPARE(ending.endedResult, 2);
    QCOMPARE(RESPONSECODE, 2);
    QCOMPARE(m_session->prompts().shown.size(), std::size_t(1));
    QCOMPARE(m_session->prompts().shown[0].caption, std::string("Import Failed"));
    QVERIFY(m_session->prompts().shown[0].text.find("shrank") != std::string::npos);
    // The fields already read from the new file must not have replaced the old ones. A cancelled
    // import differs: it keeps what it read.
    QCOMPARE(recordsIn(Fields(), FIELDSOPENCOUNT), before);
}

void tst_ImportWindow::programEndingMidImportKeepsTheOldDictionary()
{
    FixedText<64> name;
    name = "Test.TXD";
    QVERIFY(shell::PROCESSTXD(name));
    QTRY_VERIFY(!progressWindow());
    const std::int64_t before = recordsIn(Fields(), FIELDSOPENCOUNT);
    {
        // The run's scope takes the place of the program's lifetime. Leaving the block ends the
        // run with the import still going, and the checks after it look at what that left behind.
        shell::ProgramRun run(&m_session->prompts());
        m_session->directory().write("Members.TXD", test::classicDictionary(30000));
        name = "Members.TXD";
        QVERIFY(shell::PROCESSTXD(name));
        // The loop is left at the first tick, so the import has begun but is not over. Without the
        // isAnyRunning() check that follows, an import already finished would make this test prove
        // nothing.
        QEventLoop firstTick;
        connect(progressWindow(), &ProgressWindow::progressShown, &firstTick, &QEventLoop::quit);
        firstTick.exec();
        QVERIFY(import::ImportProcess::isAnyRunning());
    }  // the program ends, as when the frame is closed
    QVERIFY(!progressWindow());
    QVERIFY(!import::ImportProcess::isAnyRunning());
    // Ending the program is not a failure to report, so no prompt may appear, although the
    // response code is 2 as for a cancel.
    QVERIFY(m_session->prompts().shown.empty());
    QCOMPARE(RESPONSECODE, 2);
    QCOMPARE(recordsIn(Fields(), FIELDSOPENCOUNT), before);
}

void tst_ImportWindow::cancelInTheMiddleKeepsWhatWasRead()
{
    m_session->directory().write("Members.TXD", test::classicDictionary(30000));
    FixedText<64> name;
    name = "Members.TXD";
    QVERIFY(shell::PROCESSTXD(name));
    QPointer<ProgressWindow> window = progressWindow();
    QVERIFY(window);
    Ending ending;
    ending.watch(window);
    // A negative value means that Cancel has not been pressed; it makes the slot click at the
    // first tick and ignore later ones.
    double cancelledAt = -1;
    connect(window.data(), &ProgressWindow::progressShown, this, [&](double percentage) {
        if (cancelledAt < 0) {
            cancelledAt = percentage;
            window->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        }
    });
    QTRY_VERIFY(window.isNull());
    // Both ends are excluded: at 0 nothing would have been read, and at 100 there would be nothing
    // left to cancel.
    QVERIFY(cancelledAt > 0 && cancelledAt < 100);
    QCOMPARE(ending.result, 2);
    QCOMPARE(RESPONSECODE, 2);
    const std::int64_t kept = recordsIn(Fields(), FIELDSOPENCOUNT);
    // The count lies strictly between nothing and the 30000 fields of the file, so the import
    // stopped part of the way and its records stayed.
    QVERIFY(kept > 0 && kept < 30000);
    QCOMPARE(recordsIn(Files(), FILESOPENCOUNT), 1);
}

void tst_ImportWindow::secondImportIsRefusedWhileOneRuns()
{
    m_session->directory().write("Members.TXD", test::classicDictionary(3000));
    FixedText<64> first;
    first = "Members.TXD";
    QVERIFY(shell::PROCESSTXD(first));
    QPointer<ProgressWindow> running = progressWindow();
    QVERIFY(running);
    Ending ending;
    ending.watch(running);

    // From the toolbar the import window is a document window of the frame.
    m_frame->findChild<QAction *>(QStringLiteral("toolImport"))->trigger();
    auto *window = m_frame->documents()->findChild<ImportWindow *>();
    QVERIFY(window);
    // The entry still holds "Test.TXD", a file that can be read, so the running import is the one
    // reason for the refusal.
    window->findChild<QPushButton *>(QStringLiteral("okButton"))->click();

    QCOMPARE(m_session->prompts().shown.size(), std::size_t(1));
    QCOMPARE(m_session->prompts().shown[0].caption, std::string("Import Running"));
    QVERIFY(m_session->prompts().shown[0].text.find("already running") != std::string::npos);
    QCOMPARE(progressWindow(), running.data());  // no second progress window
    // The refused import must not put its own name over that of the running one.
    QCOMPARE(TXDFILENAME.str(), std::string("Members.TXD"));
    QCOMPARE(m_frame->documents()->subWindowList().size(), 1);  // the import window stays open

    QTRY_VERIFY(running.isNull());  // the first import goes on to its end
    QCOMPARE(ending.result, 1);
    // All 3000 fields arrived, so the refused attempt did not disturb the first import.
    QCOMPARE(recordsIn(Fields(), FIELDSOPENCOUNT), 3000);
}

void tst_ImportWindow::unreadableFileIsReportedAndTouchesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");  // all of it, or a part that names the file
    QTest::newRow("missing file") << QStringLiteral("Missing.TXD") << QStringLiteral("Cannot Import")
                                  << QStringLiteral("Missing.TXD");
    QTest::newRow("a letter, which is no dictionary")
        << QStringLiteral("Letter.TXD") << QStringLiteral("Import TXD")
        << QStringLiteral("\"Letter.TXD\" holds no dictionary declarations. Nothing was imported; "
                          "the dictionary is unchanged.");
}

void tst_ImportWindow::unreadableFileIsReportedAndTouchesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    // The letter is written for both rows, but Missing.TXD is not, and a check below makes sure
    // that the attempt did not create it.
    m_session->directory().write("Letter.TXD", "Dear reader,\n\nthe files you asked for are attached.\n");
    m_frame->findChild<QAction *>(QStringLiteral("toolImport"))->trigger();
    auto *window = m_frame->documents()->findChild<ImportWindow *>();
    QVERIFY(window);
    window->findChild<QLineEdit *>(QStringLiteral("fileNameEntry"))->setText(name);
    window->findChild<QPushButton *>(QStringLiteral("okButton"))->click();

    QCOMPARE(m_session->prompts().shown.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(m_session->prompts().shown[0].caption), caption);
    // contains() serves both rows: the missing file's row gives just the name, the letter's row
    // the full message.
    QVERIFY2(QString::fromStdString(m_session->prompts().shown[0].text).contains(text),
             m_session->prompts().shown[0].text.c_str());
    QVERIFY(!progressWindow());
    // The refusal comes before any state changes: no name is stored, and no store file has been
    // created in the fresh directory.
    QVERIFY(TXDFILENAME.isBlank());
    QVERIFY(!std::filesystem::exists(m_session->directory().file("Missing.TXD")));
    QVERIFY(!std::filesystem::exists(m_session->directory().file(store::storeFileName())));
    QCOMPARE(m_frame->documents()->subWindowList().size(), 1);  // open to correct the name
}

void tst_ImportWindow::overflowSaysWhichTable()
{
    // One field more than the table takes: of 32768, the first 32767 are kept, the largest number
    // a signed 16-bit integer can hold, and the last one stops the import.
    m_session->directory().write("Huge.TXD", test::classicDictionary(32768));
    FixedText<64> name;
    name = "Huge.TXD";
    QVERIFY(shell::PROCESSTXD(name));
    QPointer<ProgressWindow> window = progressWindow();
    Ending ending;
    ending.watch(window);
    // So many records can take longer than the five seconds QTRY_VERIFY allows by default.
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 60000);
    QCOMPARE(ending.result, 2);
    QVERIFY(ending.caption.contains(QStringLiteral("Fields")));
    QCOMPARE(m_session->prompts().shown.size(), std::size_t(1));
    QCOMPARE(m_session->prompts().shown[0].caption, std::string("Import Stopped"));
    QVERIFY(m_session->prompts().shown[0].text.find("Fields") != std::string::npos);
    QCOMPARE(recordsIn(Fields(), FIELDSOPENCOUNT), 32767);
}

void tst_ImportWindow::emptyFileIsReported()
{
    m_session->directory().write("Empty.TXD", "");
    FixedText<64> name;
    name = "Empty.TXD";
    // 7 is neither 1 nor 2, the codes the other tests see, so finding it again shows that the
    // refusal left the code alone.
    RESPONSECODE = 7;
    QVERIFY(!shell::PROCESSTXD(name));  // refused like a file without declarations
    QCOMPARE(RESPONSECODE, 7);
    QCOMPARE(m_session->prompts().shown.size(), std::size_t(1));
    QCOMPARE(m_session->prompts().shown[0].caption, std::string("Import TXD"));
    QCOMPARE(m_session->prompts().shown[0].text, std::string("\"Empty.TXD\" is empty. Nothing was imported; "
                                                             "the dictionary is unchanged."));
}

// Saves a picture of a running import for the documentation when SCHEMIX_SCREENSHOTS names a
// directory.
void tst_ImportWindow::screenshot()
{
    const QString directory = qEnvironmentVariable("SCHEMIX_SCREENSHOTS");
    if (directory.isEmpty())
        QSKIP("SCHEMIX_SCREENSHOTS is not set");
    m_session->directory().write("Members.TXD", test::classicDictionary(30000));
    FixedText<64> name;
    name = "Members.TXD";
    QVERIFY(shell::PROCESSTXD(name));
    ProgressWindow *window = progressWindow();
    bool saved = false;
    connect(window, &ProgressWindow::progressShown, this, [&](double percentage) {
        if (!saved && percentage > 20) {
            // saved becomes true only when the picture was really written. The directory must
            // exist already, because save() does not create it; otherwise the wait at the end
            // fails. The grab comes before close(), while the window still shows the import.
            saved = window->grab().save(directory + QStringLiteral("/progress.png"));
            window->close();
        }
    });
    QTRY_VERIFY(saved);
}

// Creates the application object and runs the private slots as tests. The moc file is included
// after it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(tst_ImportWindow)
#include "tst_import_window.moc"
