// Browses open while another dictionary is imported: while the import writes the store they keep
// what they show and read nothing; once it has committed, every one of them (the active one too)
// shows the new dictionary, on the record that was highlighted where it is still there, and no
// row carries a serial number of the previous dictionary.
#include "browse_fixture.h"

#include "diagram/diagram_window.h"
#include "support/store_probe.h"

#include <QComboBox>

using namespace schemix;
using namespace schemix::test;
using browse::BrowseWindow;
using browse::QtListControl;

namespace {

// Beta is file 1 here and file 3 in the next dictionary, whose file 1 (Omega) has other keys:
// a serial number of this one read in the next one lands on another file.
std::string firstDictionary()
{
    return TxdBuilder()
        .file("Beta", "BET", {{"B1"}, {"B2"}}, {{"KB", {"B1"}}})
        .file("Alpha", "ALP", {{"A1"}}, {{"KA", {"A1"}}})
        .file("Delta", "DEL", {{"D1"}})
        .text();
}

std::string nextDictionary()
{
    return TxdBuilder()
        .file("Omega", "OME", {{"O1"}, {"O2"}, {"O3"}}, {{"KO", {"O1", "O2"}}})
        .file("Alpha", "ALP", {{"NA1"}}, {{"KNA", {"NA1"}}})
        .file("Beta", "BET", {{"N1"}, {"N2"}}, {{"KN1", {"N1", "N2"}}, {"KN2", {"N2"}}})
        .text();
}

void clickRow(QtListControl &list, int row)
{
    QTableView *view = list.view();
    const QRect rect = view->visualRect(view->model()->index(row - 1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, rect.center().y()));
    settle();
}

// One cell of every row of a list.
QStringList cells(const browse::BrowseList &list, std::size_t cell)
{
    QStringList texts;
    for (const browse::BrowseRow &row : list.rows())
        texts << QString::fromStdString(row.cells.at(cell));
    return texts;
}

QString sql(const std::string &query) { return QString::fromStdString(sqlOnStore(query)); }

QStringList sqlList(const std::string &query)
{
    const QString joined = sql("SELECT group_concat(v, ',') FROM (" + query + ")");
    return joined.isEmpty() ? QStringList() : joined.split(QLatin1Char(','));
}

QStringList repeated(const QString &text, qsizetype times) { return QStringList(times, text); }

// A window's lists show the next dictionary with Beta highlighted; every serial number they
// carry is the one the store has now.
void verifyBetaOfNextDictionary(BrowseWindow &window, bool withKeys)
{
    const browse::BrowseList &files = window.list(0);
    QCOMPARE(cells(files, 2),
             QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Omega")}));
    QCOMPARE(highlightedText(window.listControl(0), 2), QStringLiteral("Beta"));
    QCOMPARE(cells(files, 0), sqlList("SELECT SYSID AS v FROM Files ORDER BY NAME"));
    const QString beta = sql("SELECT SYSID FROM Files WHERE NAME = 'Beta'");
    QCOMPARE(beta, QStringLiteral("3"));
    const browse::BrowseList &children = window.list(1);
    if (!withKeys) {
        QCOMPARE(cells(children, 0),
                 sqlList("SELECT FIELDNAME AS v FROM Fields WHERE FILEID = 3 ORDER BY FIELDNAME"));
        QCOMPARE(cells(children, 5), repeated(beta, 2));
        return;
    }
    QCOMPARE(cells(children, 0), QStringList({QStringLiteral("KN1"), QStringLiteral("KN2")}));
    QCOMPARE(cells(children, 8), repeated(beta, 2));
    QCOMPARE(cells(children, 7), sqlList("SELECT SYSID AS v FROM Keys WHERE FILEID = 3 ORDER BY KEYNAME"));
    const int highlighted = window.listControl(1).highlightedRow();
    QVERIFY(highlighted >= 1);
    const QString key = QString::fromStdString(children.rows().at(std::size_t(highlighted - 1)).cells.at(7));
    QCOMPARE(key, sql("SELECT SYSID FROM Keys WHERE KEYNAME = 'KN1'"));
    const browse::BrowseList &components = window.list(2);
    QCOMPARE(cells(components, 0), sqlList("SELECT FIELDNAME AS v FROM KeyFields WHERE KEYID = "
                                           + key.toStdString() + " ORDER BY \"ORDER\""));
    QCOMPARE(cells(components, 2), repeated(key, 2));
}

QStringList oldFileNames()
{
    return {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Delta")};
}

}  // namespace

class tst_ImportReload : public BrowseTestCase {
    Q_OBJECT
private slots:
    void init();

    void everyOpenBrowseShowsTheCommittedDictionary();
    void browsesReadNothingWhileTheImportWrites();
    void theDiagramReadsTheCommittedDictionary();

private:
    // Files and Keys opened first (inactive afterwards), then Files and Fields (active), both on
    // Beta of the first dictionary.
    void openBothOnBeta();

    BrowseWindow *m_keys = nullptr;
    BrowseWindow *m_fields = nullptr;
};

void tst_ImportReload::init()
{
    BrowseTestCase::init();
    QVERIFY(importTxd(session().scratch, firstDictionary()));
}

void tst_ImportReload::openBothOnBeta()
{
    m_keys = session().harness.open("actionFilesAndKeys");
    QVERIFY(m_keys);
    clickRow(m_keys->listControl(0), 2);
    QCOMPARE(highlightedText(m_keys->listControl(0), 2), QStringLiteral("Beta"));
    QCOMPARE(shownColumn(m_keys->listControl(1), 0), QStringList{QStringLiteral("KB")});
    m_fields = session().harness.open("actionFilesAndFields");
    QVERIFY(m_fields);
    clickRow(m_fields->listControl(0), 2);
    QCOMPARE(highlightedText(m_fields->listControl(0), 2), QStringLiteral("Beta"));
    QCOMPARE(session().harness.frame->documents()->activeSubWindow()->widget(), m_fields);
}

void tst_ImportReload::everyOpenBrowseShowsTheCommittedDictionary()
{
    openBothOnBeta();
    QVERIFY(importTxd(session().scratch, nextDictionary(), "Next.TXD"));
    settle();

    // Neither window was activated: both reloaded at the commit.
    QCOMPARE(session().harness.frame->documents()->activeSubWindow()->widget(), m_fields);
    verifyBetaOfNextDictionary(*m_fields, false);
    verifyBetaOfNextDictionary(*m_keys, true);

    // Their rows lead on into the new dictionary: Alpha's children are Alpha's.
    clickRow(m_keys->listControl(0), 1);
    QCOMPARE(shownColumn(m_keys->listControl(1), 0), QStringList{QStringLiteral("KNA")});
    clickRow(m_fields->listControl(0), 1);
    QCOMPARE(shownColumn(m_fields->listControl(1), 0),
             sqlList("SELECT FIELDNAME AS v FROM Fields WHERE FILEID = 2"));
}

void tst_ImportReload::browsesReadNothingWhileTheImportWrites()
{
    openBothOnBeta();
    const QStringList fieldsBefore = shownColumn(m_fields->listControl(1), 0);
    session().scratch.write("Next.TXD", nextDictionary());
    import::ImportProcess process(import::ImportOptions{"Next.TXD"});
    QVERIFY(process.start());  // the tables are emptied, inside the import's transaction
    QVERIFY(process.readFirstLine());
    QCOMPARE(process.runSlice(), import::SliceOutcome::Running);

    // Keys, a click, and a return to the other window (a reload) all leave the old pages.
    QTest::keyClick(m_fields->listControl(0).view(), Qt::Key_Down);
    settle();
    clickRow(m_fields->listControl(0), 1);
    session().harness.frame->documents()->setActiveSubWindow(
        qobject_cast<QMdiSubWindow *>(m_keys->parentWidget()));
    settle();
    QCOMPARE(shownColumn(m_keys->listControl(0), 2), oldFileNames());
    QCOMPARE(shownColumn(m_keys->listControl(1), 0), QStringList{QStringLiteral("KB")});
    QCOMPARE(shownColumn(m_fields->listControl(0), 2), oldFileNames());
    QCOMPARE(shownColumn(m_fields->listControl(1), 0), fieldsBefore);

    // A Files browse opened meanwhile waits for the commit to load.
    session().harness.frame->findChild<QAction *>(QStringLiteral("toolFiles"))->trigger();
    settle();
    auto *files = qobject_cast<BrowseWindow *>(
        session().harness.frame->documents()->subWindowList().last()->widget());
    QVERIFY(files && files != m_keys && files != m_fields);
    QVERIFY(files->list(0).rows().empty());

    while (process.runSlice() == import::SliceOutcome::Running) {}
    process.finish();
    QVERIFY(process.isCompleted());
    settle();
    QCOMPARE(shownColumn(files->listControl(0), 0),
             QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Omega")}));
    verifyBetaOfNextDictionary(*m_keys, true);
    // The click on Alpha while the import ran moved the highlight; the reload keeps it there.
    QCOMPARE(highlightedText(m_fields->listControl(0), 2), QStringLiteral("Alpha"));
    QCOMPARE(shownColumn(m_fields->listControl(1), 0),
             sqlList("SELECT FIELDNAME AS v FROM Fields WHERE FILEID = 2"));
}

// The diagram, active all along (it gains no focus), offers the files of the new dictionary once
// the import has committed.
void tst_ImportReload::theDiagramReadsTheCommittedDictionary()
{
    session().harness.frame->findChild<QAction *>(QStringLiteral("actionRelationsDiagram"))->trigger();
    QTRY_VERIFY(!session().harness.frame->documents()->subWindowList().isEmpty());
    auto *diagram = qobject_cast<diagram::DiagramWindow *>(
        session().harness.frame->documents()->subWindowList().last()->widget());
    QVERIFY(diagram);
    auto *files = diagram->findChild<QComboBox *>(QStringLiteral("fileChoice"));
    const auto offered = [files] {
        QStringList names;
        for (int i = 0; i < files->count(); ++i)
            names << files->itemText(i);
        names.sort();
        return names;
    };
    QTRY_VERIFY(!diagram->drawing());
    QCOMPARE(offered(), oldFileNames());

    QVERIFY(importTxd(session().scratch, nextDictionary(), "Next.TXD"));
    QCOMPARE(session().harness.frame->documents()->activeSubWindow()->widget(), diagram);
    QTRY_COMPARE(offered(),
                 QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Omega")}));
    QTRY_VERIFY(!diagram->drawing());
}

QTEST_MAIN(tst_ImportReload)
#include "tst_import_reload.moc"
