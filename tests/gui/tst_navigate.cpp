// The ways about a browse beside scrolling, as a user takes them: letters typed into a list,
// a relation followed to the related file and back again, and the highlighted row copied out.
#include "browse_fixture.h"
#include "shell/status_zones.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using namespace schemix;
using namespace schemix::test;
using browse::BrowseWindow;
using browse::QtListControl;

namespace {

// Sixty files F00 to F59 and, among them in name order, a family: Customer is the parent of
// Orders, Orders and Product both parents of Items.
std::string dictionary()
{
    TxdBuilder txd;
    for (int n = 0; n < 60; ++n)
        txd.file(QStringLiteral("F%1").arg(n, 2, 10, QLatin1Char('0')).toStdString(), "F" + std::to_string(n),
                 {{"Id"}});
    txd.file("Customer", "CUS", {{"Number"}, {"Name", "STRING(30)"}}, {{"KeyNumber", {"Number"}}})
        .file("Orders", "ORD", {{"Number"}, {"Customer"}},
              {{"KeyNumber", {"Number"}}, {"KeyCustomer", {"Customer"}}})
        .file("Product", "PRO", {{"Sku"}}, {{"KeySku", {"Sku"}}})
        .file("Items", "ITM", {{"Order"}, {"Sku"}}, {{"KeyOrder", {"Order"}}, {"KeySku", {"Sku"}}})
        .relation("Customer", "CUS:KeyNumber", "Orders", "ORD:KeyCustomer")
        .relation("ORDERS ", "KeyNumber", "Items", "ITM:KeyOrder")  // another case, a blank, no prefix
        .relation("Product", "PRO:KeySku", "Items", "ITM:KeySku");
    return txd.text();
}

void type(QtListControl &list, const char *text)
{
    QTest::keyClicks(list.view(), QString::fromLatin1(text));
    settle();
}

void trigger(QWidget *owner, const char *action)
{
    QAction *found = owner->findChild<QAction *>(QLatin1String(action));
    QVERIFY2(found, action);
    found->trigger();
    settle();
}

}  // namespace

class tst_Navigate : public BrowseTestCase {
    Q_OBJECT

private slots:
    void init();
    void typedLettersLocateInALongList();
    void typedLettersLocateWithinTheParentsFile();
    void parentFileThenBackAndForward();
    void severalParentsOfferAChooser();
    void relationRowOpensTheFilesBrowseOnItsFile();
    void modalRelationshipsOpenTheFilesBrowseOverThem();
    void copyPutsTheRowWithItsHeadingsOnTheClipboard();
    void copyNameGivesTheFieldWithItsPrefix();
};

void tst_Navigate::init()
{
    BrowseTestCase::init();
    QVERIFY(importTxd(session().scratch, dictionary()));
}

void tst_Navigate::typedLettersLocateInALongList()
{
    BrowseWindow *window = session().harness.open("actionFiles");
    QVERIFY(window);
    QtListControl &files = window->listControl(0);
    QCOMPARE(highlightedText(files, 0), QStringLiteral("Customer"));
    type(files, "f4");
    QCOMPARE(highlightedText(files, 0), QStringLiteral("F40"));
    QCOMPARE(shownColumn(files, 0).front(), QStringLiteral("F40"));  // far off the first page
    type(files, "7");
    QCOMPARE(highlightedText(files, 0), QStringLiteral("F47"));
    // No name starts with "F47x": the highlight stays.
    type(files, "x");
    QCOMPARE(highlightedText(files, 0), QStringLiteral("F47"));
    // The engine pages on from the located row.
    QTest::keyClick(files.view(), Qt::Key_PageDown);
    settle();
    QVERIFY(highlightedText(files, 0) > QStringLiteral("F47"));
    QCOMPARE(QString::fromStdString(FIL.NAME.str()), highlightedText(files, 0));
    saveShot(window, QStringLiteral("navigate-typed"));
}

void tst_Navigate::typedLettersLocateWithinTheParentsFile()
{
    BrowseWindow *window = session().harness.open("actionFilesAndKeys");
    QVERIFY(window);
    QtListControl &files = window->listControl(0);
    QtListControl &keys = window->listControl(1);
    type(files, "orders");
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Orders"));
    QTRY_COMPARE(highlightedText(keys, 0), QStringLiteral("KeyCustomer"));
    keys.setFocus();
    type(keys, "keyn");
    QCOMPARE(highlightedText(keys, 0), QStringLiteral("KeyNumber"));
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Orders"));
    QCOMPARE(shownColumn(window->listControl(2), 0), QStringList{QStringLiteral("ORD:Number")});
}

void tst_Navigate::parentFileThenBackAndForward()
{
    BrowseWindow *window = session().harness.open("actionFilesAndFields");
    QVERIFY(window);
    QtListControl &files = window->listControl(0);
    type(files, "Orders");
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Orders"));
    QTest::keyClick(files.view(), Qt::Key_Up, Qt::AltModifier);
    settle();
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Customer"));
    QTRY_COMPARE(shownColumn(window->listControl(1), 0),
                 (QStringList{QStringLiteral("CUS:Name"), QStringLiteral("CUS:Number")}));
    trigger(window, "backAction");
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Orders"));
    QTest::keyClick(files.view(), Qt::Key_Right, Qt::AltModifier);
    settle();
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Customer"));
    // The mouse's back button, over the list.
    QTest::mouseClick(files.view()->viewport(), Qt::BackButton, {}, QPoint(5, 5));
    settle();
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Orders"));
    // A child: Items, through a relation that names Orders in another case and with a blank.
    trigger(&files, "goToChildFileAction");
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Items"));
    // Customer has no parent: nothing moves, and the status bar says why.
    type(files, "cus");
    trigger(&files, "goToParentFileAction");
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Customer"));
    QCOMPARE(session().harness.frame->statusZones().text(1), QStringLiteral("Customer has no parent file"));
}

void tst_Navigate::severalParentsOfferAChooser()
{
    BrowseWindow *window = session().harness.open("actionFiles");
    QVERIFY(window);
    QtListControl &files = window->listControl(0);
    type(files, "items");
    trigger(&files, "goToParentFileAction");
    QMenu *chooser = window->relatedChooser();
    QVERIFY(chooser);
    QTRY_VERIFY(chooser->isVisible());
    // A heading names the file whose parents these are; the parents follow, each with its key.
    QVERIFY(chooser->actions().first()->isSeparator());
    QCOMPARE(chooser->actions().first()->text(), QStringLiteral("Parent files of Items"));
    QStringList entries;
    for (QAction *action : chooser->actions().mid(1))
        entries << action->text();
    QCOMPARE(entries,
             (QStringList{QStringLiteral("ORDERS\tKeyNumber"), QStringLiteral("Product\tPRO:KeySku")}));
    saveShot(chooser, QStringLiteral("navigate-chooser"));
    chooser->actions().at(2)->trigger();
    settle();
    QCOMPARE(highlightedText(files, 0), QStringLiteral("Product"));
    trigger(window, "backAction");
    QCOMPARE(highlightedText(files, 0), QStringLiteral("Items"));
}

void tst_Navigate::relationRowOpensTheFilesBrowseOnItsFile()
{
    BrowseWindow *files = session().harness.open("actionFiles");
    QVERIFY(files);
    BrowseWindow *relations = session().harness.open("toolRelationships");
    QVERIFY(relations);
    QtListControl &list = relations->listControl(0);
    type(list, "product");
    QCOMPARE(highlightedText(list, 0), QStringLiteral("Product"));
    trigger(&list, "goToChildFileAction");
    // The Files browse already open comes forward on the child file; no second one opens.
    QTRY_COMPARE(session().harness.frame->documents()->activeSubWindow()->widget(), files);
    QCOMPARE(session().harness.frame->documents()->subWindowList().size(), 2);
    QCOMPARE(highlightedText(files->listControl(0), 0), QStringLiteral("Items"));
    trigger(files, "backAction");
    QCOMPARE(highlightedText(files->listControl(0), 0), QStringLiteral("Customer"));

    // Without one, a Files browse opens on the parent file.
    files->parentWidget()->close();
    settle();
    session().harness.frame->documents()->setActiveSubWindow(
        qobject_cast<QMdiSubWindow *>(relations->parentWidget()));
    trigger(&list, "goToParentFileAction");
    BrowseWindow *opened = nullptr;
    QTRY_VERIFY((opened = qobject_cast<BrowseWindow *>(
                     session().harness.frame->documents()->activeSubWindow()->widget()))
                && opened != relations);
    QTRY_COMPARE(highlightedText(opened->listControl(0), 0), QStringLiteral("Product"));
}

// Run from the Dictionary menu the Relationships browse is modal: the Files browse opens over it,
// on the relation's file, and the user returns to the relations when it closes.
void tst_Navigate::modalRelationshipsOpenTheFilesBrowseOverThem()
{
    const auto shownWindow = [](const char *name) -> BrowseWindow * {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *found = widget->findChild<BrowseWindow *>(QLatin1String(name));
                found && found->isVisible())
                return found;
        return nullptr;
    };
    // The modal windows run loops of their own: a timer plays the user, a step at a time.
    QString shown;
    bool relationsStayed = false;
    int step = 0, ticks = 0;
    QTimer user;
    user.setInterval(10);
    connect(&user, &QTimer::timeout, this, [&] {
        BrowseWindow *relations = shownWindow("RELATIONSHIPS$BROWSEWINDOW");
        BrowseWindow *files = shownWindow("FILESBROWSE$BROWSEWINDOW");
        if (++ticks > 500) {  // something went wrong: let the test end
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
                    dialog->reject();
            user.stop();
            return;
        }
        if (step == 0 && relations && relations->listControl(0).highlightedRow() == 1) {
            relations->listControl(0).findChild<QAction *>(QStringLiteral("goToChildFileAction"))->trigger();
            step = 1;
        } else if (step == 1 && files && highlightedText(files->listControl(0), 0) == QStringLiteral("Orders")) {
            shown = highlightedText(files->listControl(0), 0);
            saveShot(files->window(), QStringLiteral("navigate-modal-files"));
            files->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
            step = 2;
        } else if (step == 2 && !files && relations) {
            relationsStayed = true;
            relations->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
            user.stop();
        }
    });
    user.start();
    session().harness.frame->findChild<QAction *>(QStringLiteral("actionRelationships"))->trigger();
    QCOMPARE(shown, QStringLiteral("Orders"));  // the first relation: Customer to Orders
    QVERIFY(relationsStayed);
    QVERIFY(session().harness.frame->documents()->subWindowList().isEmpty());
}

void tst_Navigate::copyPutsTheRowWithItsHeadingsOnTheClipboard()
{
    BrowseWindow *window = session().harness.open("actionFiles");
    QVERIFY(window);
    QtListControl &files = window->listControl(0);
    type(files, "orders");
    QApplication::clipboard()->clear();
    QTest::keyClick(files.view(), Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);  // headings, the row, and the end of the last line
    QCOMPARE(lines.at(0),
             QStringLiteral("File Name\tPre\tDriver\tCreate\tThread\tBind\tReclaim\tOEM\tFull Path"));
    QCOMPARE(lines.at(1).split(QLatin1Char('\t')).mid(0, 3),
             (QStringList{QStringLiteral("Orders"), QStringLiteral("ORD"), QStringLiteral("KSAM")}));
    QCOMPARE(lines.at(1).split(QLatin1Char('\t')).last(), QStringLiteral("'Orders.dat'"));

    // Edit > Copy of the frame copies from the list that has the focus.
    QApplication::clipboard()->clear();
    QTRY_VERIFY(files.view()->hasFocus());
    trigger(session().harness.frame.get(), "actionCopy");
    QCOMPARE(QApplication::clipboard()->text().split(QLatin1Char('\n')).at(1), lines.at(1));
}

void tst_Navigate::copyNameGivesTheFieldWithItsPrefix()
{
    BrowseWindow *window = session().harness.open("actionFilesAndFields");
    QVERIFY(window);
    QtListControl &files = window->listControl(0);
    type(files, "customer");
    QtListControl &fields = window->listControl(1);
    QTRY_COMPARE(highlightedText(fields, 0), QStringLiteral("CUS:Name"));
    fields.setFocus();
    type(fields, "nu");  // without the prefix the names show
    QCOMPARE(highlightedText(fields, 0), QStringLiteral("CUS:Number"));
    trigger(&fields, "copyNameAction");
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("CUS:Number"));

    // The context menu of a list of files, as the user sees it.
    QStringList entries;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                entries << action->text();
        saveShot(menu, QStringLiteral("navigate-menu"));
        menu->close();
    });
    emit files.view()->customContextMenuRequested(QPoint(10, 10));
    QCOMPARE(entries, (QStringList{QStringLiteral("&Copy"), QStringLiteral("Copy &Name"),
                                   QStringLiteral("Go to &Parent File"), QStringLiteral("Go to C&hild File"),
                                   QStringLiteral("&Back"), QStringLiteral("&Forward"),
                                   QStringLiteral("Relations &Diagram")}));
}

QTEST_MAIN(tst_Navigate)
#include "tst_navigate.moc"
