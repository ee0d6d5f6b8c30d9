// The toolbar's Authornote button: the note's texts in their places, whole inside the window, and
// Ok back to a frame whose clock runs again.
#include "platform/qt/clock.h"
#include "platform/qt/dialog_units.h"
#include "shell/app_frame.h"
#include "shell/author_note_window.h"
#include "shell/procedure_table.h"
#include "shell/status_zones.h"
#include "shell/toolbar_strip.h"
#include "store/globals.h"
#include "support/test_support.h"

#include <QAction>
#include <QMenuBar>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace schemix;
using shell::AuthorNoteWindow;

// Checks the note first on its own, then as the frame opens it. lines() runs once for each row of
// lines_data() with a new window each time, and compares one label's text and place in pixels. The
// build note row takes its expected text from the same function the test calls, so the format of
// that text is checked separately. okReturnsToTheFrame() needs the globals, the clock and the
// procedures set up before the frame exists.
class tst_AuthorNote : public QObject {
    Q_OBJECT
private slots:
    void init() { test::failOnUnexpectedWarnings(); }
    void lines_data();
    void lines();
    void buildNoteNamesVersionAndDay();
    void okReturnsToTheFrame();
};

void tst_AuthorNote::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QPoint>("declared");  // left and top in dialog units
    QTest::addColumn<QString>("text");
    QTest::newRow("build note") << "buildNote" << QPoint(47, 4) << AuthorNoteWindow::buildNote();
    QTest::newRow("request") << "requestLine" << QPoint(3, 16) << "Please send me suggestions or comments.";
    QTest::newRow("contact") << "contactLine" << QPoint(51, 32) << "Schemix project";
    QTest::newRow("address, first line") << "addressLine1" << QPoint(41, 48) << "The issue tracker";
    QTest::newRow("address, second line") << "addressLine2" << QPoint(25, 57) << "of the Schemix repository";
}

void tst_AuthorNote::lines()
{
    QFETCH(QString, line);
    QFETCH(QPoint, declared);
    QFETCH(QString, text);
    AuthorNoteWindow window;
    // The units come from the window under test, so the expected pixels are worked out for that
    // window and not fixed here.
    const runtime::DialogUnits units(&window);
    QCOMPARE(window.windowTitle(), QStringLiteral("Authornote"));
    QCOMPARE(window.size(), units.size(146, 98));
    auto *label = window.findChild<QLabel *>(line);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->pos(), QPoint(units.x(declared.x()), units.y(declared.y())));
    // Natural size, and nothing of it cut off by the window's edge.
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(text));
    QVERIFY(window.rect().contains(label->geometry()));

    auto *ok = window.findChild<QPushButton *>(QStringLiteral("okButton"));
    QCOMPARE(ok->text(), QStringLiteral("Ok"));
    // In dialog units the button is centred, 63 + 20 / 2 = 73, half of 146, and ends at 80 + 14 =
    // 94, inside the height of 98.
    QCOMPARE(ok->geometry(), units.rect(63, 80, 20, 14));
}

void tst_AuthorNote::buildNoteNamesVersionAndDay()
{
    const QString note = AuthorNoteWindow::buildNote();
    QVERIFY2(note.startsWith(QStringLiteral("Build " SCHEMIX_PROJECT_VERSION ", ")), qPrintable(note));
    // Section -1 is the text after the last comma and space; if that is no ISO date, fromString()
    // gives an invalid date.
    QVERIFY(QDate::fromString(note.section(QStringLiteral(", "), -1), Qt::ISODate).isValid());
}

void tst_AuthorNote::okReturnsToTheFrame()
{
    initialiseGlobals();
    runtime::FixedClock clock(QDateTime(QDate(2026, 12, 21), QTime(9, 5)));
    runtime::setClock(&clock);
    shell::registerProcedures();
    shell::AppFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    // These stay false if the callback finds no note or leaves early, so the checks after
    // trigger() fail then too.
    bool focusOnOk = false, frameWaits = false, held = false;
    // Queued before trigger(), which returns only once the note has closed; the callback runs in
    // between.
    QTimer::singleShot(0, this, [&] {
        auto *note = frame.findChild<AuthorNoteWindow *>();
        if (!note)
            return;
        // Only the frame waits: the note is no modal window, the frame's menu and toolbar are off.
        frameWaits = !QApplication::activeModalWidget() && !frame.menuBar()->isEnabled()
                     && !frame.toolbarStrip()->isEnabled();
        held = !frame.isClockRunning();
        auto *ok = note->findChild<QPushButton *>(QStringLiteral("okButton"));
        QTRY_VERIFY(ok->hasFocus());
        focusOnOk = true;
        // Day and time both change, so the status texts checked below cannot be left over from
        // 9:05 on the 21st.
        clock.set(QDateTime(QDate(2026, 12, 22), QTime(17, 30)));  // time passes while it is open
        QTest::keyClick(ok, Qt::Key_Return);
    });
    frame.findChild<QAction *>(QStringLiteral("toolAuthorNote"))->trigger();
    QVERIFY(frameWaits);
    QVERIFY(held);
    QVERIFY(frame.menuBar()->isEnabled());
    QVERIFY(focusOnOk);
    // A note merely hidden would still be found as a child.
    QVERIFY(!frame.findChild<AuthorNoteWindow *>());
    QCOMPARE(RESPONSECODE, ResponseCode::Cancelled);
    QVERIFY(frame.isClockRunning());
    QCOMPARE(frame.statusZones().text(3), QStringLiteral("Tuesday, December 22, 2026"));
    QCOMPARE(frame.statusZones().text(4), QStringLiteral("5:30PM"));
    // The clock is a local object, so the global pointer is cleared before it goes.
    runtime::setClock(nullptr);
}

QTEST_MAIN(tst_AuthorNote)
#include "tst_author_note.moc"
