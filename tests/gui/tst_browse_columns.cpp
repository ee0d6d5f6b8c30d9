// The columns of every browse on the bundled sample, as the user first sees them: a list whose
// declared column widths fit its width shows no sideways scroll bar, and no heading is cut, by
// the metrics of the font it is drawn in. CTest runs this at the default scale and at a scale
// factor of 2 (QT_SCALE_FACTOR).
#include "browse_fixture.h"

using namespace schemix;
using namespace schemix::test;
using browse::BrowseWindow;
using browse::QtListControl;

class tst_BrowseColumns : public QObject {
    Q_OBJECT
private slots:
    void init() { failOnUnexpectedWarnings(); }
    void declaredWidthsFitAndNoHeadingIsCut_data();
    void declaredWidthsFitAndNoHeadingIsCut();
};

void tst_BrowseColumns::declaredWidthsFitAndNoHeadingIsCut_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Files") << QStringLiteral("actionFiles");
    QTest::newRow("Fields") << QStringLiteral("actionFields");
    QTest::newRow("Keys") << QStringLiteral("actionKeys");
    QTest::newRow("Relationships") << QStringLiteral("toolRelationships");
    QTest::newRow("Files and Fields") << QStringLiteral("actionFilesAndFields");
    QTest::newRow("Files and Keys") << QStringLiteral("actionFilesAndKeys");
}

void tst_BrowseColumns::declaredWidthsFitAndNoHeadingIsCut()
{
    QFETCH(QString, action);
    ScratchDirectory scratch;
    BrowseHarness harness;
    QVERIFY(importTxd(scratch, readFile(std::filesystem::path(SCHEMIX_SOURCE_DIR) / "samples" / "Test.TXD")));
    BrowseWindow *window = harness.open(action.toLatin1().constData());
    QVERIFY(window);
    settle();
    for (QtListControl *list : window->findChildren<QtListControl *>()) {
        const QString name = list->objectName();
        QTableView *view = list->view();
        QHeaderView *header = view->horizontalHeader();
        const auto &columns = list->model().columns();
        int declared = 0;
        for (const auto &column : columns)
            declared += window->units().x(column.width);
        if (declared <= list->width())
            QVERIFY2(!view->horizontalScrollBar()->isVisible(),
                     qPrintable(QStringLiteral("%1: columns of %2 px, a list of %3 px scrolls sideways")
                                    .arg(name)
                                    .arg(declared)
                                    .arg(list->width())));
        for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
            const QString heading = list->model().headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            if (heading.isEmpty())
                continue;
            const int needed = header->fontMetrics().horizontalAdvance(heading);
            QVERIFY2(needed <= header->sectionSize(i) && header->sectionSizeHint(i) <= header->sectionSize(i),
                     qPrintable(QStringLiteral("%1: heading \"%2\" needs %3 px (%4 with its margins) in %5")
                                    .arg(name, heading)
                                    .arg(needed)
                                    .arg(header->sectionSizeHint(i))
                                    .arg(header->sectionSize(i))));
        }
    }
}

QTEST_MAIN(tst_BrowseColumns)
#include "tst_browse_columns.moc"
