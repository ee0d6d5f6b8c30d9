// The three linked browses walked as a user walks them, opened from their menu items on an
// imported dictionary: every child list follows its parent's highlight, by keys, scroll bar and
// mouse, and never shows the children of another parent.
#include "browse_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "shell/status_zones.h"

using namespace schemix;
using namespace schemix::test;
using browse::BrowseWindow;
using browse::QtListControl;

namespace {

QStringList texts(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *text : list)
        result << QString::fromUtf8(text);
    return result;
}

QStringList gammaFields(int first, int last)
{
    QStringList names;
    for (int n = first; n <= last; ++n)
        names << QStringLiteral("GAM:F%1").arg(n, 2, 10, QLatin1Char('0'));
    return names;
}

// Gamma is file 1, with more fields than a child page and two keys; Alpha (file 2) has a key and
// a dynamic index; Beta has neither fields nor keys; Delta has fields and no key. In name order:
// Alpha, Beta, Delta, Gamma; in serial order the fields of Gamma come right before Alpha's.
std::string dictionary()
{
    std::vector<TxdBuilder::Field> gamma;
    for (int n = 1; n <= 25; ++n)
        gamma.emplace_back(QStringLiteral("F%1").arg(n, 2, 10, QLatin1Char('0')).toStdString(), "LONG");
    return TxdBuilder()
        .file("Gamma", "GAM", gamma, {{"K1", {"F01", "F02"}}, {"K2", {"F03"}}})
        .file("Alpha", "ALP", {{"A1"}, {"A2"}, {"A3"}}, {{"KeyA", {"A1", "A2"}}, {"Dyn", {}, true}})
        .file("Beta", "BET", {})
        .file("Delta", "DEL", {{"D1"}, {"D2"}})
        .text();
}

void press(QtListControl &list, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(list.view(), key, modifiers);
    settle();
}

void clickRow(QtListControl &list, int row)
{
    QTableView *view = list.view();
    const QRect rect = view->visualRect(view->model()->index(row - 1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, rect.center().y()));
    settle();
}

}  // namespace

class tst_LinkedBrowses : public BrowseTestCase {
    Q_OBJECT
private slots:

    void filesAndFields();
    void keysBrowse();
    void filesAndKeys();
    void rapidClicksHighlightTheClickedRows();
    void emptyTablesLeaveEveryListDisabled();
    void resizedWindowKeepsEachChildWithItsParent();
    void wheelOverAnInactiveWindowScrollsItsOwnChild();

private:
    BrowseWindow *openFilesAndFieldsOnTheFourthFile();
};

// Imports the dictionary and opens Files and Fields, its files list moved down to the fourth
// file; nullptr when the import or the window failed.
BrowseWindow *tst_LinkedBrowses::openFilesAndFieldsOnTheFourthFile()
{
    if (!importTxd(session().scratch, dictionary()))
        return nullptr;
    BrowseWindow *window = session().harness.open("actionFilesAndFields");
    for (int i = 0; window && i < 3; ++i)
        press(window->listControl(0), Qt::Key_Down);
    return window;
}

void tst_LinkedBrowses::filesAndFields()
{
    QVERIFY(importTxd(session().scratch, dictionary()));
    BrowseWindow *window = session().harness.open("actionFilesAndFields");
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Files and Fields"));
    QtListControl &files = window->listControl(0);
    QtListControl &fields = window->listControl(1);
    QCOMPARE(shownColumn(files, 2), texts({"Alpha", "Beta", "Delta", "Gamma"}));
    QCOMPARE(shownColumn(files, 0), texts({"", "", "", ""}));  // the record id shows nothing
    QCOMPARE(shownColumn(fields, 0), texts({"ALP:A1", "ALP:A2", "ALP:A3"}));
    QCOMPARE(fields.highlightedRow(), 1);

    // A parent without children empties and disables the child; the next one fills it again
    // from its first child.
    press(files, Qt::Key_Down);
    QCOMPARE(shownColumn(fields, 0), QStringList());
    QVERIFY(!fields.isEnabled());
    press(files, Qt::Key_Down);
    QCOMPARE(shownColumn(fields, 0), texts({"DEL:D1", "DEL:D2"}));
    QVERIFY(fields.isEnabled());
    QCOMPARE(fields.highlightedRow(), 1);

    // By the scroll bar of the parent, one row: Gamma, whose fields take more than a page.
    files.scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    settle();
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Gamma"));
    const int page = fields.pageSize();
    QVERIFY(page < 25);
    QCOMPARE(shownColumn(fields, 0), gammaFields(1, page));
    saveShot(window->parentWidget(), QStringLiteral("files-and-fields"));

    // The child scrolled to its bottom ends with Gamma's last field, never Alpha's first.
    press(fields, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(shownColumn(fields, 0), gammaFields(26 - page, 25));
    press(fields, Qt::Key_Down);
    QCOMPARE(shownColumn(fields, 0).last(), QStringLiteral("GAM:F25"));
    QCOMPARE(fields.thumb(), 100.0);

    // A double-click on a field only re-selects it; on a file it asks for Change (RESPONSECODE
    // is 1 after the import, so the page is positioned again and stays on Gamma).
    clickRow(fields, 2);
    QTest::mouseDClick(fields.view()->viewport(), Qt::LeftButton, {},
                       fields.view()->visualRect(fields.model().index(1, 0)).center());
    settle();
    QCOMPARE(fields.highlightedRow(), 2);
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Gamma"));

    // Clicking a file by mouse; then another import, and the window rebuilds both lists when it
    // is active again.
    clickRow(files, 1);
    QCOMPARE(shownColumn(fields, 0), texts({"ALP:A1", "ALP:A2", "ALP:A3"}));
    QVERIFY(importTxd(session().scratch,
                      TxdBuilder().file("Alpha", "ALP", {{"New"}}).file("Omega", "OME", {{"O1"}}).text(),
                      "Second.TXD"));
    session().harness.frame->documents()->setActiveSubWindow(nullptr);
    session().harness.frame->documents()->setActiveSubWindow(
        qobject_cast<QMdiSubWindow *>(window->parentWidget()));
    settle();
    QCOMPARE(shownColumn(files, 2), texts({"Alpha", "Omega"}));
    QCOMPARE(shownColumn(fields, 0), texts({"ALP:New"}));

    // An import that keeps none of the page's files and nothing at or after the highlighted
    // name: the last file is highlighted, and the fields shown are its own.
    clickRow(files, 2);
    QVERIFY(importTxd(session().scratch,
                      TxdBuilder().file("Beta", "BET", {{"B1"}}).file("Delta", "DEL", {{"D1"}}).text(),
                      "Third.TXD"));
    session().harness.frame->documents()->setActiveSubWindow(nullptr);
    session().harness.frame->documents()->setActiveSubWindow(
        qobject_cast<QMdiSubWindow *>(window->parentWidget()));
    settle();
    QCOMPARE(shownColumn(files, 2), texts({"Beta", "Delta"}));
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Delta"));
    QCOMPARE(shownColumn(fields, 0), texts({"DEL:D1"}));
}

void tst_LinkedBrowses::keysBrowse()
{
    QVERIFY(importTxd(session().scratch, dictionary()));
    BrowseWindow *window = session().harness.open("actionKeys");
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Keys"));
    QtListControl &keys = window->listControl(0);
    QtListControl &keyFields = window->listControl(1);
    QLabel *file = window->boundValue();

    // Grouped by the files' serial numbers (Gamma came first), by name within a file.
    QCOMPARE(shownColumn(keys, 1), texts({"K1", "K2", "Dyn", "KeyA"}));
    QCOMPARE(shownColumn(keys, 0), texts({"GAM", "GAM", "ALP", "ALP"}));
    QCOMPARE(shownColumn(keys, 2), texts({"KEY", "KEY", "DYNAMIC INDEX", "KEY"}));
    QCOMPARE(shownColumn(keyFields, 0), texts({"GAM:F01", "GAM:F02"}));
    QCOMPARE(file->text(), QStringLiteral("Gamma"));
    saveShot(window->parentWidget(), QStringLiteral("keys"));

    // The key-field thumb comes from the thumb table at the new selection of a component.
    clickRow(keyFields, 2);
    QCOMPARE(keyFields.thumb(), 2.0);

    // A dynamic index has no components: the list is empty and disabled, then filled again.
    press(keys, Qt::Key_Down);
    press(keys, Qt::Key_Down);
    QCOMPARE(highlightedText(keys, 1), QStringLiteral("Dyn"));
    QCOMPARE(file->text(), QStringLiteral("Alpha"));
    QCOMPARE(shownColumn(keyFields, 0), QStringList());
    QVERIFY(!keyFields.isEnabled());
    press(keys, Qt::Key_PageDown);
    QCOMPARE(highlightedText(keys, 1), QStringLiteral("KeyA"));
    QCOMPARE(shownColumn(keyFields, 0), texts({"ALP:A1", "ALP:A2"}));
    QCOMPARE(keyFields.highlightedRow(), 1);
    QVERIFY(keyFields.isEnabled());

    // The thumb dragged between the ends positions the list on the key's first component.
    press(keyFields, Qt::Key_Down);
    QScrollBar *bar = keyFields.scrollBar();
    bar->setSliderDown(true);
    bar->setSliderPosition(500);
    bar->setSliderDown(false);
    settle();
    QCOMPARE(shownColumn(keyFields, 0), texts({"ALP:A1", "ALP:A2"}));
    QCOMPARE(keyFields.highlightedRow(), 1);

    // The key-field list's help message shows in status zone 1 while it has the focus.
    keyFields.setFocus();
    QTRY_COMPARE(session().harness.frame->statusZones().text(1), QStringLiteral("Browsing Records"));
    keys.setFocus();
    QTRY_COMPARE(session().harness.frame->statusZones().text(1), QString());
}

void tst_LinkedBrowses::filesAndKeys()
{
    QVERIFY(importTxd(session().scratch, dictionary()));
    BrowseWindow *window = session().harness.open("actionFilesAndKeys");
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Files and Keys"));
    QtListControl &files = window->listControl(0);
    QtListControl &keys = window->listControl(1);
    QtListControl &keyFields = window->listControl(2);
    // The file list is a little narrower than its columns: a sideways scroll bar takes a row.
    const QStringList names = texts({"Alpha", "Beta", "Delta", "Gamma"});
    QCOMPARE(shownColumn(files, 2), names.mid(0, files.pageSize()));
    QCOMPARE(shownColumn(keys, 0), texts({"Dyn", "KeyA"}));
    QCOMPARE(shownColumn(keyFields, 0), QStringList());  // the dynamic index
    QVERIFY(!keyFields.isEnabled());

    // Another key changes only the key-field list.
    press(keys, Qt::Key_Down);
    QCOMPARE(shownColumn(keyFields, 0), texts({"ALP:A1", "ALP:A2"}));
    QVERIFY(keyFields.isEnabled());
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Alpha"));
    QCOMPARE(shownColumn(files, 2), names.mid(0, files.pageSize()));

    // A file without keys empties both lists below it. Moved there by the file list's scroll bar
    // while the key list has the focus, the focus goes back to the file list, not to Close.
    keys.setFocus();
    QVERIFY(keys.view()->hasFocus());
    files.scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    settle();
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Beta"));
    QCOMPARE(shownColumn(keys, 0), QStringList());
    QCOMPARE(shownColumn(keyFields, 0), QStringList());
    QVERIFY(!keys.isEnabled() && !keyFields.isEnabled());
    QVERIFY(files.view()->hasFocus());
    press(files, Qt::Key_Up);
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Alpha"));
    press(files, Qt::Key_Down);

    // To the last file; then its second key; then Down on the last file, which does not move,
    // still sends both lists below back to their first rows.
    press(files, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Gamma"));
    QCOMPARE(shownColumn(keys, 0), texts({"K1", "K2"}));
    QCOMPARE(shownColumn(keyFields, 0), texts({"GAM:F01", "GAM:F02"}));
    clickRow(keys, 2);
    QCOMPARE(shownColumn(keyFields, 0), texts({"GAM:F03"}));
    saveShot(window->parentWidget(), QStringLiteral("files-and-keys"));
    press(files, Qt::Key_Down);
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Gamma"));
    QCOMPARE(keys.highlightedRow(), 1);
    QCOMPARE(shownColumn(keyFields, 0), texts({"GAM:F01", "GAM:F02"}));
    QCOMPARE(keyFields.highlightedRow(), 1);
    QCOMPARE(KEYSOPENCOUNT, 1);
    QCOMPARE(KEYFIELDSOPENCOUNT, 1);
}

void tst_LinkedBrowses::emptyTablesLeaveEveryListDisabled()
{
    for (const char *action : {"toolFilesAndFields", "toolKeys", "toolFilesAndKeys"}) {
        BrowseWindow *window = session().harness.open(action);
        QVERIFY2(window, action);
        const int lists = static_cast<int>(window->frame().lists().size());
        for (int i = 0; i < lists; ++i) {
            QCOMPARE(window->listControl(i).model().rowCount(), 0);
            QVERIFY2(!window->listControl(i).isEnabled(), action);
        }
        press(window->listControl(0), Qt::Key_Down);
        QCOMPARE(window->listControl(0).model().rowCount(), 0);
        QVERIFY(!window->findChild<QPushButton *>(QStringLiteral("changeButton"))->isEnabled());
    }
    QVERIFY(session().prompts.shown.empty());
}

// Another window may have left any file in the shared Files buffer: a window made larger reads
// its child for its own highlighted file, at once when it is the active window, else when the
// user returns to it.
void tst_LinkedBrowses::resizedWindowKeepsEachChildWithItsParent()
{
    BrowseWindow *window = openFilesAndFieldsOnTheFourthFile();
    QVERIFY(window);
    QtListControl &files = window->listControl(0);
    QtListControl &fields = window->listControl(1);
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Gamma"));
    auto *document = qobject_cast<QMdiSubWindow *>(window->parentWidget());

    FIL.SYSID = 2;  // Alpha, as another window's read would leave it
    document->resize(document->size() + QSize(0, 60));
    settle();
    QCOMPARE(shownColumn(fields, 0), gammaFields(1, fields.pageSize()));
    QCOMPARE(highlightedText(fields, 0), QStringLiteral("GAM:F01"));

    BrowseWindow *other = session().harness.open("actionFiles");  // reads Files, and is now active
    QVERIFY(other);
    document->resize(document->size() + QSize(0, 60));
    settle();
    const QStringList shown = shownColumn(fields, 0);
    QCOMPARE(shown, gammaFields(1, shown.size()));
    session().harness.frame->documents()->setActiveSubWindow(document);
    settle();
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Gamma"));
    QCOMPARE(shownColumn(fields, 0), gammaFields(1, fields.pageSize()));
}

// The wheel reaches a list of a window that is not the active one: the window becomes active
// (and reloads) first, so its child scrolls among its own parent's children.
void tst_LinkedBrowses::wheelOverAnInactiveWindowScrollsItsOwnChild()
{
    BrowseWindow *window = openFilesAndFieldsOnTheFourthFile();
    QVERIFY(window);
    QtListControl &files = window->listControl(0);
    QtListControl &fields = window->listControl(1);
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Gamma"));
    BrowseWindow *other = session().harness.open("actionFiles");  // reads Files, and is now active
    QVERIFY(other);
    press(other->listControl(0), Qt::Key_Down);  // Beta in the shared buffer: no fields

    QWidget *viewport = fields.view()->viewport();
    QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    settle();
    QCOMPARE(session().harness.frame->documents()->activeSubWindow(), window->parentWidget());
    QCOMPARE(highlightedText(files, 2), QStringLiteral("Gamma"));
    const QStringList shown = shownColumn(fields, 0);
    QCOMPARE(shown.size(), fields.pageSize());
    QCOMPARE(shown.first().left(4), QStringLiteral("GAM:"));
    QCOMPARE(shown.last().left(4), QStringLiteral("GAM:"));
}

// Clicks on rows of the three lists of Files and Keys, one right after the other with no pause,
// a few hundred times: each click highlights the row clicked, never one off it, and the lists
// below follow the row clicked above.
void tst_LinkedBrowses::rapidClicksHighlightTheClickedRows()
{
    TxdBuilder txd;
    for (int file = 1; file <= 12; ++file) {
        const std::string prefix = "F" + std::to_string(file < 10 ? 0 : 1) + std::to_string(file % 10);
        std::vector<TxdBuilder::Field> fields;
        std::vector<TxdBuilder::Key> keys;
        for (int n = 1; n <= 6; ++n)
            fields.emplace_back("C" + std::to_string(n));
        for (int key = 1; key <= 6; ++key)
            keys.push_back({"K" + std::to_string(key),
                            {"C" + std::to_string(key), "C" + std::to_string(7 - key), "C1"}});
        txd.file("File" + prefix, prefix, fields, keys);
    }
    QVERIFY(importTxd(session().scratch, txd.text()));
    BrowseWindow *window = session().harness.open("actionFilesAndKeys");
    QVERIFY(window);
    std::uint32_t seed = 20261226;
    const auto next = [&seed](int below) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
    };
    int slips = 0;
    for (int click = 0; click < 300; ++click) {
        const int index = next(3);
        QtListControl &list = window->listControl(index);
        const int rows = static_cast<int>(window->list(index).rows().size());
        QVERIFY(rows > 0);
        const int row = 1 + next(rows);
        const QString clicked = shownColumn(list, index == 0 ? 2 : 0).at(row - 1);
        QTableView *view = list.view();
        const QRect rect = view->visualRect(view->model()->index(row - 1, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, rect.center().y()));
        if (list.highlightedRow() != row || highlightedText(list, index == 0 ? 2 : 0) != clicked)
            ++slips;
    }
    settle();
    QCOMPARE(slips, 0);
    // After the last click the chain holds together: the keys are the highlighted file's, the
    // components the highlighted key's.
    const QString prefix = highlightedText(window->listControl(0), 1);
    QCOMPARE(shownColumn(window->listControl(1), 0).size(), 6);
    const QString key = highlightedText(window->listControl(1), 0);
    const int k = key.mid(1).toInt();
    QCOMPARE(shownColumn(window->listControl(2), 0),
             QStringList({prefix + QStringLiteral(":C%1").arg(k), prefix + QStringLiteral(":C%1").arg(7 - k),
                          prefix + QStringLiteral(":C1")}));
}

QTEST_MAIN(tst_LinkedBrowses)
#include "tst_linked_browses.moc"
