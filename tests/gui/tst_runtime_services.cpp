// The window layer's services that need no window: date numbers and the "D4" and "T3" pictures,
// the open-file dialog's filter and its change of the current directory, and dialog units.
#include "platform/qt/clock.h"
#include "platform/qt/date_pictures.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/open_file_dialog.h"
#include "platform/qt/qt_prompts.h"
#include "support/scripted_file_dialogs.h"
#include "support/test_support.h"

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace schemix;
using test::ScriptedFileDialogs;

// Checks the runtime functions of the window layer by calling them directly and comparing the
// results with Qt's own calendar, font metrics and widgets. Where a test has a _data slot, Qt Test
// runs it once per row, and QFETCH takes the columns by name, so the names in both must match. The
// file dialog tests work through ScriptedFileDialogs and check the process's current directory as
// well as the returned name. The message box test shows a real QMessageBox and answers it from a
// timer, because the call under test returns only once the box is closed.
class tst_RuntimeServices : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function, and again before each data row.
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void datePictures_data();
    void datePictures();
    void dateNumbersAgreeWithTheCalendar();
    void timePicture_data();
    void timePicture();
    void fileFilter_data();
    void fileFilter();
    void choosingAFileMakesItsDirectoryCurrent();
    void cancellingTheDialogChangesNothing();
    void dialogUnitsFollowTheFont();
    void messageBoxes_data();
    void messageBoxes();
};

void tst_RuntimeServices::datePictures_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("dayOfWeek");
    QTest::addColumn<QString>("d4");
    // Date numbers count days from this date. Weekdays run from 0 for Sunday to 6 for Saturday.
    QTest::newRow("number 0 is the first day, a Sunday") << QDate(1800, 12, 28) << 0 << "December 28, 1800";
    QTest::newRow("a Monday of the example year") << QDate(2026, 12, 21) << 1 << "December 21, 2026";
    QTest::newRow("one-digit day has no leading zero") << QDate(1976, 7, 4) << 0 << "July 4, 1976";
    QTest::newRow("leap day") << QDate(2024, 2, 29) << 4 << "February 29, 2024";
    // A calendar that gave 1900 a February 29 would be one day out from here on, in the weekday as
    // well as in the date.
    QTest::newRow("1900 was no leap year") << QDate(1900, 3, 1) << 4 << "March 1, 1900";
    QTest::newRow("2000 was a leap year") << QDate(2000, 2, 29) << 2 << "February 29, 2000";
    QTest::newRow("a Saturday") << QDate(2000, 1, 1) << 6 << "January 1, 2000";
    QTest::newRow("a Wednesday, longest month name") << QDate(2025, 9, 17) << 3 << "September 17, 2025";
    // This is day number -1, and its weekday must still be 6. In C++ -1 % 7 is -1, so a plain
    // remainder would not do for dates before the first day.
    QTest::newRow("before the first day") << QDate(1800, 12, 27) << 6 << "December 27, 1800";
}

void tst_RuntimeServices::datePictures()
{
    QFETCH(QDate, date);
    QFETCH(int, dayOfWeek);
    QFETCH(QString, d4);
    // The weekday, the picture and the way back all start from this one number, so a wrong
    // conversion cannot hide behind the QDate it came from.
    const int number = runtime::dateNumber(date);
    QCOMPARE(runtime::dayOfWeek(number), dayOfWeek);
    QCOMPARE(QString::fromStdString(runtime::formatDateD4(number)), d4);
    const runtime::CivilDate back = runtime::civilDate(number);
    QCOMPARE(QDate(back.year, back.month, back.day), date);
}

void tst_RuntimeServices::dateNumbersAgreeWithTheCalendar()
{
    // The expected number is the plain day count from day 0, taken from Qt's calendar and not from
    // the code under test.
    const QDate first(1800, 12, 28);
    // Eleven days is no multiple of 7, so the walk meets every weekday, and it drifts through the
    // months from year to year. Starting in 1790 brings in negative numbers too.
    for (QDate date(1790, 1, 1); date.year() < 2110; date = date.addDays(11)) {
        const int number = runtime::dateNumber(date);
        QCOMPARE(number, first.daysTo(date));
        // Qt numbers Monday 1 to Sunday 7. The remainder by 7 turns Sunday into 0 and leaves the
        // other days as they are.
        QCOMPARE(runtime::dayOfWeek(number), date.dayOfWeek() % 7);
    }
}

void tst_RuntimeServices::timePicture_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("t3");
    // Hours 0 and 12 are both written as 12 and differ only in AM or PM. From 13 on 12 is taken
    // off, so 17:30 reads 5:30PM.
    QTest::newRow("midnight is 12 AM") << 0 << 0 << "12:00AM";
    QTest::newRow("just after midnight") << 0 << 5 << "12:05AM";
    QTest::newRow("morning hour without a leading zero") << 9 << 7 << "9:07AM";
    QTest::newRow("last minute of the morning") << 11 << 59 << "11:59AM";
    QTest::newRow("noon is 12 PM") << 12 << 0 << "12:00PM";
    QTest::newRow("afternoon") << 17 << 30 << "5:30PM";
    QTest::newRow("last minute of the day") << 23 << 59 << "11:59PM";
}

void tst_RuntimeServices::timePicture()
{
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(QString, t3);
    QCOMPARE(QString::fromStdString(runtime::formatTimeT3(hour, minute)), t3);
}

void tst_RuntimeServices::fileFilter_data()
{
    QTest::addColumn<QString>("runtimeFilter");
    QTest::addColumn<QString>("qtFilter");
    // The runtime's filter alternates descriptions and patterns, parted by a bar. Qt wants the
    // patterns in brackets after the description, and each one with letters is given in both
    // cases.
    QTest::newRow("upper-case pattern also matches lower case") << "TXD Files|*.TXD"
                                                                << "TXD Files (*.TXD *.txd)";
    QTest::newRow("pattern without letters stays single") << "All Files|*.*"
                                                          << "All Files (*.*)";
    // Semicolons between patterns become spaces, and two semicolons part the filters. The spelling
    // given comes first: *.txt is followed by *.TXT, but *.TXD by *.txd.
    QTest::newRow("several patterns and several filters") << "Text|*.txt;*.TXD|All|*"
                                                          << "Text (*.txt *.TXT *.TXD *.txd);;All (*)";
    QTest::newRow("description without a pattern matches everything") << "Anything|"
                                                                      << "Anything (*)";
    QTest::newRow("empty filter") << ""
                                  << "";
}

void tst_RuntimeServices::fileFilter()
{
    QFETCH(QString, runtimeFilter);
    QFETCH(QString, qtFilter);
    QCOMPARE(runtime::qtFileFilter(runtimeFilter), qtFilter);
}

void tst_RuntimeServices::choosingAFileMakesItsDirectoryCurrent()
{
    test::ScratchDirectory scratch;
    // The directory has to exist, since the call is expected to make it the current one.
    QVERIFY(QDir(QString::fromStdString(scratch.path().string())).mkdir(QStringLiteral("dictionaries")));
    const QString chosen = QString::fromStdString((scratch.path() / "dictionaries" / "Orders.txd").string());
    // The object is not handed to chooseOpenFile, yet it supplies the answer and records the
    // question, so it must be in place before the call.
    ScriptedFileDialogs dialogs;
    dialogs.choice = chosen;

    // The name goes both ways: it is proposed to the dialog, then replaced by the chosen path.
    QString fileName = QStringLiteral("Test.TXD");
    QVERIFY(runtime::chooseOpenFile(nullptr, QStringLiteral("Choose a File"),
                                    QStringLiteral("TXD Files|*.TXD"), fileName));
    QCOMPARE(dialogs.asked,
             QStringList({QStringLiteral("Choose a File"), QStringLiteral("TXD Files (*.TXD *.txd)"),
                          QStringLiteral("Test.TXD")}));
    QCOMPARE(fileName, chosen);
    // Canonical paths are compared because the scratch directory may be reached through a symbolic
    // link, which the current directory would show resolved.
    QCOMPARE(QDir::current().canonicalPath(),
             QDir(QString::fromStdString((scratch.path() / "dictionaries").string())).canonicalPath());
}

void tst_RuntimeServices::cancellingTheDialogChangesNothing()
{
    test::ScratchDirectory scratch;
    const QString before = QDir::currentPath();
    // With no choice set, the scripted dialog answers as if the user had cancelled.
    ScriptedFileDialogs dialogs;
    QString fileName = QStringLiteral("Test.TXD");
    QVERIFY(!runtime::chooseOpenFile(nullptr, QStringLiteral("Choose a File"),
                                     QStringLiteral("TXD Files|*.TXD"), fileName));
    QCOMPARE(fileName, QStringLiteral("Test.TXD"));
    QCOMPARE(QDir::currentPath(), before);
}

void tst_RuntimeServices::dialogUnitsFollowTheFont()
{
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(20);
    const runtime::DialogUnits smallUnits(small), largeUnits(large);
    const QFontMetrics metrics(small);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Four horizontal units make one average letter, so 4 * 52 units span the whole alphabet. The
    // average must keep its fraction: at 5.6 pixels a letter the span is 291, while an average
    // rounded to 6 would give 312.
    QCOMPARE(smallUnits.x(4 * 52), qRound(QFontMetricsF(small).horizontalAdvance(letters)));
    // Eight vertical units make one font height.
    QCOMPARE(smallUnits.y(8), metrics.height());
    QVERIFY(largeUnits.x(100) > smallUnits.x(100));
    // Rectangles declared edge to edge stay edge to edge.
    const QRect left = smallUnits.rect(3, 5, 7, 9), right = smallUnits.rect(10, 5, 7, 9);
    // QRect::right() is the last column inside the rectangle, hence the 1.
    QCOMPARE(left.right() + 1, right.left());
    // The size is the difference of the converted edges, not the converted size. At 1.5 pixels a
    // unit, 3 becomes 5 and 10 becomes 15, so the width is 10. Converting 7 by itself gives 11,
    // which would overlap the neighbour by one pixel.
    QCOMPARE(left.size(), QSize(smallUnits.x(10) - smallUnits.x(3), smallUnits.y(14) - smallUnits.y(5)));
}

void tst_RuntimeServices::messageBoxes_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("press");     // a QMessageBox::StandardButton; 0: close the box with Escape
    QTest::addColumn<int>("expected");  // the runtime's button value
    const int yesNo = runtime::Button::Yes | runtime::Button::No;
    QTest::newRow("information with OK") << int(runtime::Icon::Information) << runtime::Button::Ok
                                         << runtime::Button::Ok << int(QMessageBox::Ok) << runtime::Button::Ok;
    QTest::newRow("rebuild question answered Yes")
        << int(runtime::Icon::Exclamation) << yesNo << runtime::Button::Yes << int(QMessageBox::Yes)
        << runtime::Button::Yes;
    QTest::newRow("rebuild question answered No")
        << int(runtime::Icon::Exclamation) << yesNo << runtime::Button::Yes << int(QMessageBox::No)
        << runtime::Button::No;
    // Yes is the default button here, so this row shows that Escape does not simply take the
    // default.
    QTest::newRow("Escape on a question is No")
        << int(runtime::Icon::Exclamation) << yesNo << runtime::Button::Yes << 0 << runtime::Button::No;
    QTest::newRow("Escape on OK is OK") << int(runtime::Icon::Information) << runtime::Button::Ok
                                        << runtime::Button::Ok << 0 << runtime::Button::Ok;
}

void tst_RuntimeServices::messageBoxes()
{
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, press);
    QFETCH(int, expected);
    runtime::QtPrompts prompts;
    runtime::MessageBox box;
    box.caption = "Invalid Key";
    box.icon = runtime::Icon(icon);
    box.text = "Schemix\\!Files key file is invalid.  Do you want to rebuild the key?";
    box.buttons = buttons;
    box.defaultButton = defaultButton;

    QString seenTitle, seenText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons seenButtons;
    QMessageBox::StandardButton seenDefault = QMessageBox::NoButton;
    // The message call blocks in the box's own event loop, so the answer is queued beforehand and
    // runs inside that loop. The locals captured by reference are still alive then.
    QTimer::singleShot(0, this, [&] {
        auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!shown)
            return;
        // Everything is read before the button is pressed, because the press ends the box.
        seenTitle = shown->windowTitle();
        seenText = shown->text();
        seenIcon = shown->icon();
        seenButtons = shown->standardButtons();
        seenDefault = shown->standardButton(shown->defaultButton());
        if (press)
            shown->button(QMessageBox::StandardButton(press))->click();
        else
            QTest::keyClick(shown, Qt::Key_Escape);
    });
    QCOMPARE(prompts.message(box), expected);
    QCOMPARE(seenTitle, QStringLiteral("Invalid Key"));
    QCOMPARE(seenText, QString::fromStdString(box.text));
    // The data uses only two icons, so whatever is not Exclamation is expected as Information.
    QCOMPARE(seenIcon,
             icon == int(runtime::Icon::Exclamation) ? QMessageBox::Warning : QMessageBox::Information);
    // Buttons are compared one by one, so the runtime's values need not equal Qt's.
    QCOMPARE(seenButtons.testFlag(QMessageBox::Yes), bool(buttons & runtime::Button::Yes));
    QCOMPARE(seenButtons.testFlag(QMessageBox::No), bool(buttons & runtime::Button::No));
    QCOMPARE(seenButtons.testFlag(QMessageBox::Ok), bool(buttons & runtime::Button::Ok));
    // Yes and Ok are the only defaults in the data; a row with another default needs a wider
    // mapping here.
    QCOMPARE(seenDefault, defaultButton == runtime::Button::Yes ? QMessageBox::Yes : QMessageBox::Ok);
}

// Supplies main with a QApplication, which the fonts and the message boxes need.
QTEST_MAIN(tst_RuntimeServices)
#include "tst_runtime_services.moc"
