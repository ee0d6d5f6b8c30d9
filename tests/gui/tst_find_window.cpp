// Finding as a user meets it: Ctrl+F in the frame, a few letters typed, Enter, and the browse
// that shows the record opens with its lists on that record, past the first page too; letters
// typed in a list locate in it; Ctrl+C copies a list's highlighted row; the index is read off the
// GUI thread.
#include "browse_fixture.h"
#include "support/held_worker.h"
#include "shell/find_results_model.h"

#include "shell/find_window.h"

#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

#include <new>

using namespace schemix;
using namespace schemix::test;
using browse::BrowseWindow;

namespace {

// Thirty files Area01..Area30 before Gamma in name order, so that Gamma is past the first page
// of the Files lists, with seven Item fields each, more than Find shows at first; Gamma has more fields than a child page; one relation from Area03; Zebra
// only in a second import.
std::string dictionary(bool withZebra = false)
{
    TxdBuilder txd;
    for (int n = 1; n <= 30; ++n) {
        const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
        std::vector<TxdBuilder::Field> fields{{"Code"}};
        for (int item = 1; item <= 7; ++item)
            fields.emplace_back("Item" + std::to_string(item));
        txd.file("Area" + number, "A" + number, fields, {{"KeyCode", {"Code"}}});
    }
    std::vector<TxdBuilder::Field> gamma;
    for (int n = 1; n <= 25; ++n)
        gamma.emplace_back((n < 10 ? "F0" : "F") + std::to_string(n), "LONG");
    gamma.emplace_back("Gr\xf6\xdf"
                       "e",
                       "STRING(10)", "Size of the order");
    txd.file("Gamma", "GAM", gamma, {{"KeyF01", {"F01"}}, {"KeyLast", {"F25", "F24"}}});
    if (withZebra)
        txd.file("Zebra", "ZEB", {{"Stripe"}});
    txd.relation("Area03", "A03:KeyCode", "Gamma", "GAM:KeyF01");
    return txd.text();
}

}  // namespace

class tst_FindWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { failOnUnexpectedWarnings(); }
    void initTestCase();
    void cleanupTestCase();
    void enterOpensTheRecord_data();
    void enterOpensTheRecord();
    void resultsFollowTheTyping();
    void readsTheIndexOffTheGuiThread();
    void indexThatCannotBeReadIsSaidAndReadAgain();
    void showMoreShowsTheNextResults();
    void typingLocatesInLongLists();
    void copyPutsTheRowOnTheClipboard();
    void findsWhatANewImportBrought();
    void storeNeverImportedIntoSaysSo();

private:
    shell::FindWindow *openFind();
    void closeDocuments();
    std::unique_ptr<ScratchDirectory> m_scratch;
    std::unique_ptr<BrowseHarness> m_harness;
};

void tst_FindWindow::initTestCase()
{
    m_scratch = std::make_unique<ScratchDirectory>();
    m_harness = std::make_unique<BrowseHarness>();
    QVERIFY(importTxd(*m_scratch, dictionary()));
}

void tst_FindWindow::cleanupTestCase()
{
    m_harness.reset();
    m_scratch.reset();
}

shell::FindWindow *tst_FindWindow::openFind()
{
    auto *action = m_harness->frame->findChild<QAction *>(QStringLiteral("actionFind"));
    if (!action || action->shortcut() != QKeySequence(Qt::CTRL | Qt::Key_F)
        || !m_harness->frame->findChild<QMenu *>(QStringLiteral("menuEdit"))->actions().contains(action))
        return nullptr;
    action->trigger();
    const QList<QMdiSubWindow *> windows = m_harness->frame->documents()->subWindowList();
    auto *find = windows.isEmpty() ? nullptr : qobject_cast<shell::FindWindow *>(windows.last()->widget());
    if (find && !QTest::qWaitFor([&] { return find->hasIndex() && find->queryField()->hasFocus(); }))
        return nullptr;
    return find;
}

void tst_FindWindow::closeDocuments()
{
    for (QMdiSubWindow *document : m_harness->frame->documents()->subWindowList())
        document->close();
    settle();
}

void tst_FindWindow::enterOpensTheRecord_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("window");           // objectName of the browse that opens
    QTest::addColumn<QStringList>("highlighted");  // per list: "column:text" of its highlighted row

    QTest::newRow("a field: its file above, the field below")
        << "f21"
        << "FILESANDFIELDS$BROWSEWINDOW" << QStringList{u"2:Gamma"_qs, u"0:GAM:F21"_qs};
    QTest::newRow("a field found by its accent-free name")
        << "grosse"
        << "FILESANDFIELDS$BROWSEWINDOW" << QStringList{u"2:Gamma"_qs, u"0:GAM:Gr\u00f6\u00dfe"_qs};
    QTest::newRow("a key: its file, the key, its first component")
        << "keylast"
        << "FILESANDKEYS$BROWSEWINDOW" << QStringList{u"2:Gamma"_qs, u"0:KeyLast"_qs, u"0:GAM:F25"_qs};
    QTest::newRow("a key found through its second component: that component")
        << "f24 keylast"
        << "FILESANDKEYS$BROWSEWINDOW" << QStringList{u"2:Gamma"_qs, u"0:KeyLast"_qs, u"0:GAM:F24"_qs};
    QTest::newRow("a relation by its child file")
        << "gamma a03"
        << "RELATIONSHIPS$BROWSEWINDOW" << QStringList{u"0:Area03"_qs};
    QTest::newRow("a file past the first page") << "area29"
                                                << "FILESBROWSE$BROWSEWINDOW" << QStringList{u"0:Area29"_qs};
}

void tst_FindWindow::enterOpensTheRecord()
{
    QFETCH(QString, typed);
    QFETCH(QString, window);
    QFETCH(QStringList, highlighted);
    shell::FindWindow *find = openFind();
    QVERIFY(find);
    QTest::keyClicks(find->queryField(), typed);
    QVERIFY2(!find->results().empty(), qPrintable(find->statusLine()->text()));
    QTest::keyClick(find->queryField(), Qt::Key_Return);

    const QList<QMdiSubWindow *> windows = m_harness->frame->documents()->subWindowList();
    auto *browse = qobject_cast<BrowseWindow *>(windows.last()->widget());
    QVERIFY(browse);
    QCOMPARE(browse->objectName(), window);
    for (int list = 0; list < highlighted.size(); ++list) {
        const int colon = static_cast<int>(highlighted[list].indexOf(QLatin1Char(':')));
        const int column = highlighted[list].left(colon).toInt();
        const QString text = highlighted[list].mid(colon + 1);
        QTRY_COMPARE(highlightedText(browse->listControl(list), column), text);
    }
    saveShot(m_harness->frame.get(),
             QStringLiteral("find-") + window.section(QLatin1Char('$'), 0, 0).toLower());
    closeDocuments();
}

// Each keystroke gives its results at once, grouped with their counts; the match is found in
// every kind, and a query nothing matches says so.
void tst_FindWindow::resultsFollowTheTyping()
{
    shell::FindWindow *find = openFind();
    QVERIFY(find);
    QTest::keyClicks(find->queryField(), u"key"_qs);
    const QAbstractItemModel *model = find->resultList()->model();
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Keys (32)"));
    QCOMPARE(model->index(0, 0, model->index(0, 0)).data().toString(), QStringLiteral("A01:KeyCode"));
    QCOMPARE(model->rowCount(), 2);  // and the relation through its keys
    QTest::keyClicks(find->queryField(), u"last"_qs);
    QCOMPARE(find->results().size(), std::size_t(1));
    QCOMPARE(find->statusLine()->text(), QStringLiteral("1 found"));
    const qsizetype documents = m_harness->frame->documents()->subWindowList().size();
    QCOMPARE(openFind(), find);  // Ctrl+F again: the same window, its query selected
    QCOMPARE(m_harness->frame->documents()->subWindowList().size(), documents);
    QCOMPARE(find->queryField()->selectedText(), u"keylast"_qs);
    saveShot(find->window(), QStringLiteral("find-window"));
    find->queryField()->setText(u"grosse"_qs);
    QCOMPARE(model->index(0, 0, model->index(0, 0)).data().toString(), u"GAM:Gr\u00f6\u00dfe"_qs);
    QCOMPARE(model->index(0, shell::FindResultsModel::WhereColumn, model->index(0, 0)).data().toString(),
             u"field name"_qs);
    find->queryField()->setText(u"f24"_qs);
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Keys (1)"));
    QCOMPARE(model->index(0, shell::FindResultsModel::WhereColumn, model->index(1, 0)).data().toString(),
             u"key component"_qs);
    QTest::keyClicks(find->queryField(), u"zz"_qs);
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(find->statusLine()->text(), QStringLiteral("Nothing found"));
    closeDocuments();
}

// Past the first 200 results "Show more" shows the rest, the highlighted one staying so; a new
// query starts again from 200.
void tst_FindWindow::showMoreShowsTheNextResults()
{
    shell::FindWindow *find = openFind();
    QVERIFY(find);
    QTest::keyClicks(find->queryField(), u"item"_qs);
    QCOMPARE(find->results().size(), std::size_t(200));
    QCOMPARE(find->statusLine()->text(), QStringLiteral("The first 200 found"));
    QVERIFY(find->showMoreButton()->isVisible());
    QTreeView *list = find->resultList();
    const QModelIndex fields = list->model()->index(0, 0);
    list->setCurrentIndex(list->model()->index(150, 0, fields));
    const std::string highlighted = find->currentResult()->label;
    saveShot(find->window(), QStringLiteral("find-show-more"));

    QTest::mouseClick(find->showMoreButton(), Qt::LeftButton);
    QCOMPARE(find->results().size(), std::size_t(210));
    QCOMPARE(find->statusLine()->text(), QStringLiteral("210 found"));
    QVERIFY(!find->showMoreButton()->isVisible());
    QCOMPARE(find->currentResult()->label, highlighted);

    find->queryField()->setText(u"items"_qs);
    find->queryField()->setText(u"item"_qs);
    QCOMPARE(find->results().size(), std::size_t(200));
    closeDocuments();
}

// Letters typed in a list locate the first row from them on in the list's order; after a pause
// the typing starts afresh; in a child list it locates among the rows of the parent's file.
void tst_FindWindow::typingLocatesInLongLists()
{
    BrowseWindow *files = m_harness->open("actionFiles");
    QVERIFY(files);
    browse::QtListControl &list = files->listControl(0);
    list.view()->setFocus();
    QTest::keyClicks(list.view(), u"ga"_qs);
    settle();
    QCOMPARE(highlightedText(list, 0), u"Gamma"_qs);
    QTest::qWait(browse::QtListControl::kTypingPause + 100);
    QTest::keyClicks(list.view(), u"area2"_qs);
    settle();
    QCOMPARE(highlightedText(list, 0), u"Area20"_qs);
    QTest::keyClick(list.view(), Qt::Key_PageDown);  // paging goes on from there as always
    settle();
    QVERIFY(highlightedText(list, 0) > u"Area20"_qs);
    closeDocuments();

    BrowseWindow *linked = m_harness->open("actionFilesAndFields");
    QVERIFY(linked);
    linked->listControl(0).view()->setFocus();
    QTest::keyClicks(linked->listControl(0).view(), u"gam"_qs);
    settle();
    QCOMPARE(highlightedText(linked->listControl(0), 2), u"Gamma"_qs);
    linked->listControl(1).view()->setFocus();
    QTest::keyClicks(linked->listControl(1).view(), u"gam:f2"_qs);
    settle();
    QCOMPARE(highlightedText(linked->listControl(1), 0), u"GAM:F20"_qs);
    QCOMPARE(highlightedText(linked->listControl(0), 2), u"Gamma"_qs);
    closeDocuments();
}

// Ctrl+C in the list and Edit > Copy while the list has the focus both copy the headings and the
// highlighted row, tab-separated.
void tst_FindWindow::copyPutsTheRowOnTheClipboard()
{
    BrowseWindow *files = m_harness->open("actionFiles");
    QVERIFY(files);
    browse::QtListControl &list = files->listControl(0);
    list.view()->setFocus();
    QTest::keyClicks(list.view(), u"gamma"_qs);
    settle();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(list.view(), Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].section(QLatin1Char('\t'), 0, 1), u"File Name\tPre"_qs);
    QCOMPARE(lines[1].section(QLatin1Char('\t'), 0, 1), u"Gamma\tGAM"_qs);

    QGuiApplication::clipboard()->clear();
    m_harness->frame->findChild<QAction *>(QStringLiteral("actionCopy"))->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text().split(QLatin1Char('\n')).value(1), lines[1]);
    closeDocuments();
}

// Coming back to the Find window after an import searches the new dictionary; coming back
// without one keeps the results as they were.
void tst_FindWindow::findsWhatANewImportBrought()
{
    shell::FindWindow *find = openFind();
    QVERIFY(find);
    QMdiSubWindow *findHost = m_harness->frame->documents()->activeSubWindow();
    QTest::keyClicks(find->queryField(), u"area"_qs);
    QTreeView *list = find->resultList();
    list->setCurrentIndex(list->model()->index(2, 0, list->model()->index(0, 0)));
    QCOMPARE(find->currentResult()->label, std::string("Area03"));

    QVERIFY(m_harness->open("actionFiles"));
    m_harness->frame->documents()->setActiveSubWindow(findHost);
    settle();
    QCOMPARE(find->currentResult()->label, std::string("Area03"));
    find->queryField()->setText(u"zebra"_qs);
    QVERIFY(find->results().empty());

    QVERIFY(m_harness->open("actionFiles"));
    QVERIFY(importTxd(*m_scratch, dictionary(true)));
    m_harness->frame->documents()->setActiveSubWindow(findHost);
    QTRY_VERIFY(!find->results().empty());
    QCOMPARE(find->results().front().label, std::string("Zebra"));
    closeDocuments();
}

// A store that a browse has made but no import has filled: Find says there is no dictionary, in
// words, not with the store's error about a missing table.
void tst_FindWindow::storeNeverImportedIntoSaysSo()
{
    closeDocuments();
    {
        ScratchDirectory empty;
        QVERIFY(m_harness->open("actionFiles"));  // makes the store, with an empty Files table
        QVERIFY(std::filesystem::exists(empty.file("Schemix.sqlite")));
        m_harness->frame->findChild<QAction *>(QStringLiteral("actionFind"))->trigger();
        auto *find = qobject_cast<shell::FindWindow *>(
            m_harness->frame->documents()->subWindowList().last()->widget());
        QVERIFY(find);
        QTRY_COMPARE(find->statusLine()->text(),
                     QStringLiteral("No dictionary has been imported in this directory."));
        closeDocuments();
    }
}

// While the index is read (held here on the worker), the window shows the busy cursor, repaints,
// takes typing and closes; a window opened after gets its own index.
void tst_FindWindow::readsTheIndexOffTheGuiThread()
{
    closeDocuments();
    HeldWorker worker(shell::setBeforeIndexLoadForTesting);

    m_harness->frame->findChild<QAction *>(QStringLiteral("actionFind"))->trigger();
    QTRY_VERIFY(!m_harness->frame->documents()->subWindowList().isEmpty());
    QPointer<shell::FindWindow> find = qobject_cast<shell::FindWindow *>(
        m_harness->frame->documents()->subWindowList().last()->widget());
    QVERIFY(find);
    QTRY_VERIFY(find->isLoadingIndex());  // asked for once the window is shown
    QVERIFY(worker.held());               // the read has begun
    QVERIFY(!find->hasIndex());
    QCOMPARE(find->cursor().shape(), Qt::BusyCursor);

    QVERIFY(repaintsOnUpdate(find));
    QTest::keyClicks(find->queryField(), u"gam"_qs);
    QCOMPARE(find->queryField()->text(), u"gam"_qs);
    QVERIFY(find->results().empty());

    find->parentWidget()->close();
    QTRY_VERIFY(find.isNull());
    QVERIFY(m_harness->frame->documents()->subWindowList().isEmpty());

    worker.release();
    find = openFind();
    QVERIFY(find);
    QVERIFY(!find->isLoadingIndex());
    QCOMPARE(find->cursor().shape(), Qt::ArrowCursor);
    QTest::keyClicks(find->queryField(), u"gamma"_qs);
    QVERIFY(!find->results().empty());
    QCOMPARE(find->results().front().label, std::string("Gamma"));
    closeDocuments();
}

// Memory running out while the index is read ends nothing: the window says so, has nothing to
// search in, and reads the index again when it is next activated.
void tst_FindWindow::indexThatCannotBeReadIsSaidAndReadAgain()
{
    closeDocuments();
    shell::setBeforeIndexLoadForTesting([] { throw std::bad_alloc(); });
    m_harness->frame->findChild<QAction *>(QStringLiteral("actionFind"))->trigger();
    QTRY_VERIFY(!m_harness->frame->documents()->subWindowList().isEmpty());
    QMdiSubWindow *findHost = m_harness->frame->documents()->subWindowList().last();
    auto *find = qobject_cast<shell::FindWindow *>(findHost->widget());
    QVERIFY(find);
    QTRY_COMPARE(find->statusLine()->text(), u"The index cannot be read: not enough memory"_qs);
    QVERIFY(!find->hasIndex());
    QCOMPARE(find->cursor().shape(), Qt::ArrowCursor);
    QTest::keyClicks(find->queryField(), u"gamma"_qs);
    QVERIFY(find->results().empty());

    shell::setBeforeIndexLoadForTesting({});
    QVERIFY(m_harness->open("actionFiles"));
    m_harness->frame->documents()->setActiveSubWindow(findHost);
    QTRY_VERIFY(find->hasIndex());
    QTRY_VERIFY(!find->results().empty());
    QCOMPARE(find->results().front().label, std::string("Gamma"));
    closeDocuments();
}

QTEST_MAIN(tst_FindWindow)
#include "tst_find_window.moc"
