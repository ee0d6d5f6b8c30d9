// The Lint window from the Dictionary menu: the findings lint prints, one a row, and a
// double-click on one opens the browse of its record.
#include "browse_fixture.h"
#include "shell/lint_window.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTreeView>

using namespace schemix;
using namespace schemix::test;
using shell::LintWindow;

// The test goes from an imported dictionary through the menu action to the finding's row, and from
// that row to the browse. A failed check ends it, since later steps use what earlier ones opened.
class tst_LintWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { failOnUnexpectedWarnings(); }
    void listsFindingsAndOpensTheirRecord();
};

void tst_LintWindow::listsFindingsAndOpensTheirRecord()
{
    ScratchDirectory scratch;
    ScriptedPrompts prompts;
    // The import runs before lint is triggered, so there is a known finding to list.
    QVERIFY(importTxd(scratch,
                      readFile(std::filesystem::path(SCHEMIX_TEST_DATA) / "lint" / "component_no_field.txd")));
    BrowseHarness harness;
    auto *menu = harness.frame->findChild<QMenu *>(QStringLiteral("menuDictionary"));
    QVERIFY(menu);
    // Lint is taken by its place at the end of the menu; the name check stops the test before some
    // other action is triggered.
    QAction *lint = menu->actions().last();
    QCOMPARE(lint->objectName(), QStringLiteral("actionLint"));
    lint->trigger();
    QTRY_VERIFY(!harness.frame->documents()->subWindowList().isEmpty());
    auto *window = qobject_cast<LintWindow *>(harness.frame->documents()->subWindowList().last()->widget());
    QVERIFY(window);
    QAbstractItemModel *model = window->findingList()->model();
    QTRY_COMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("component-no-field"));
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("Child"));
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("KeyParNo"));
    QCOMPARE(window->statusLine()->text(), QStringLiteral("1 found"));

    // The lint window is itself a subwindow, so the browse shows as one more than the count taken
    // here.
    const int before = static_cast<int>(harness.frame->documents()->subWindowList().size());
    // Emitting the signal stands for the double-click, with no mouse position to work out.
    emit window->findingList()->activated(model->index(0, 4));
    QTRY_COMPARE(static_cast<int>(harness.frame->documents()->subWindowList().size()), before + 1);
    QCOMPARE(harness.frame->documents()->subWindowList().last()->widget()->objectName(),
             QStringLiteral("FILESANDKEYS$BROWSEWINDOW"));
}

QTEST_MAIN(tst_LintWindow)
#include "tst_lint_window.moc"
