// The frame's document area with real browses in it, which cannot be made smaller than they open:
// after Window > Tile no window reaches past the area and no scroll bar shows, the windows fill
// the area (side by side where it has room for them, overlapping where it has not), and they go
// on filling it when the frame is made larger.
#include "browse_fixture.h"

using namespace schemix;
using namespace schemix::test;

namespace {

QString describe(const QMdiArea &area)
{
    QString text = QStringLiteral("viewport %1x%2:").arg(area.viewport()->width()).arg(area.viewport()->height());
    for (const QMdiSubWindow *window : area.subWindowList()) {
        const QRect r = window->geometry();
        text += QStringLiteral(" %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    return text;
}

// Every window inside the viewport, together reaching each of its edges; none over another
// where `sideBySide`.
void verifyTiled(const QMdiArea &area, bool sideBySide)
{
    QVERIFY2(!area.horizontalScrollBar()->isVisible() && !area.verticalScrollBar()->isVisible(),
             qPrintable(describe(area)));
    const QRect shown = area.viewport()->rect();
    QRect covered;
    const QList<QMdiSubWindow *> windows = area.subWindowList();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const QRect place = windows[i]->geometry();
        QVERIFY2(shown.contains(place), qPrintable(describe(area)));
        covered |= place;
        for (qsizetype j = i + 1; sideBySide && j < windows.size(); ++j)
            QVERIFY2(!place.intersects(windows[j]->geometry()), qPrintable(describe(area)));
    }
    QVERIFY2(covered == shown, qPrintable(describe(area)));
}

}  // namespace

class tst_DocumentArea : public QObject {
    Q_OBJECT
private slots:
    void init() { failOnUnexpectedWarnings(); }
    void tileFillsTheAreaWithoutScrollBars_data();
    void tileFillsTheAreaWithoutScrollBars();
};

void tst_DocumentArea::tileFillsTheAreaWithoutScrollBars_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QSize>("frameSize");
    QTest::addColumn<bool>("sideBySide");
    QTest::newRow("two browses in a frame too small for both side by side")
        << QStringList{u"actionFiles"_qs, u"actionFilesAndKeys"_qs} << QSize(900, 700) << false;
    QTest::newRow("two browses side by side")
        << QStringList{u"actionFiles"_qs, u"actionFilesAndKeys"_qs} << QSize(1300, 700) << true;
    QTest::newRow("three browses, the last row shared by one")
        << QStringList{u"actionFiles"_qs, u"actionKeys"_qs, u"toolRelationships"_qs} << QSize(1300, 900)
        << true;
    QTest::newRow("four browses in a large frame")
        << QStringList{u"actionFiles"_qs, u"actionFields"_qs, u"actionFilesAndFields"_qs,
                       u"actionFilesAndKeys"_qs}
        << QSize(1400, 1000) << true;
}

void tst_DocumentArea::tileFillsTheAreaWithoutScrollBars()
{
    QFETCH(QStringList, actions);
    QFETCH(QSize, frameSize);
    QFETCH(bool, sideBySide);
    ScratchDirectory scratch;
    QVERIFY(importTxd(scratch, readFile(std::filesystem::path(SCHEMIX_SOURCE_DIR) / "samples" / "Test.TXD")));
    BrowseHarness harness;
    harness.frame->resize(frameSize);
    for (const QString &action : actions)
        QVERIFY(harness.open(action.toLatin1().constData()));
    settle();
    QMdiArea &area = *harness.frame->documents();
    QMdiSubWindow *active = area.activeSubWindow();
    harness.frame->findChild<QAction *>(QStringLiteral("actionTile"))->trigger();
    settle();
    verifyTiled(area, sideBySide);
    // Every window's lists already show what a click on the window would show them: the
    // inactive ones fill their taller pages too. The window that was active still is.
    QCOMPARE(area.activeSubWindow(), active);
    const auto shownRows = [&area] {
        QList<qsizetype> rows;
        for (QMdiSubWindow *window : area.subWindowList())
            if (auto *browse = qobject_cast<browse::BrowseWindow *>(window->widget()))
                for (int i = 0; i < static_cast<int>(browse->frame().lists().size()); ++i)
                    rows << browse->listControl(i).model().rowCount();
        return rows;
    };
    const QList<qsizetype> afterTile = shownRows();
    for (QMdiSubWindow *window : area.subWindowList()) {
        area.setActiveSubWindow(window);
        settle();
    }
    QCOMPARE(afterTile, shownRows());
    saveShot(harness.frame.get(), QStringLiteral("tiled-%1-%2").arg(actions.size()).arg(frameSize.width()));

    // Made larger, the frame's area is filled again, and once the resizing has paused the
    // inactive windows fill their taller pages as well.
    harness.frame->resize(frameSize + QSize(120, 90));
    settle();
    verifyTiled(area, sideBySide);
    QTest::qWait(400);
    settle();
    QCOMPARE(area.activeSubWindow(), active);
    const QList<qsizetype> afterResize = shownRows();
    for (QMdiSubWindow *window : area.subWindowList()) {
        area.setActiveSubWindow(window);
        settle();
    }
    QCOMPARE(afterResize, shownRows());
}

QTEST_MAIN(tst_DocumentArea)
#include "tst_document_area.moc"
