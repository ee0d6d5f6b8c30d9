// The columns of every browse on the bundled sample, as the user first sees them: a list scrolls
// sideways only when its columns cannot fit it, and no heading is cut, by the metrics of the font
// it is drawn in, neither by its column nor by the list's right edge. CTest runs this at the default scale and at a scale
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
        const int count = header->count();
        const int shown = view->viewport()->width();
        // Sideways scrolling is needed only when the columns before the last, and the last
        // one's heading, do not fit the list: a last column declared wider than the room left
        // gives the rest back (its cut cells show their text as a tip).
        int needed = count > 0 ? header->sectionSizeHint(count - 1) : 0;
        for (int i = 0; i + 1 < count; ++i)
            needed += header->sectionSize(i);
        if (needed <= shown)
            QVERIFY2(!view->horizontalScrollBar()->isVisible(),
                     qPrintable(QStringLiteral("%1: columns that fit in %2 of %3 px scroll sideways")
                                    .arg(name)
                                    .arg(needed)
                                    .arg(shown)));
        // Every heading is whole where it is drawn: in its column, and inside the part of the
        // list the user sees before scrolling (a heading centred in a column that runs past the
        // right edge would show only its first letters).
        for (int i = 0; i < count; ++i) {
            const QString heading = list->model().headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            if (heading.isEmpty())
                continue;
            const int text = header->fontMetrics().horizontalAdvance(heading);
            const int size = header->sectionSize(i);
            QVERIFY2(text <= size && header->sectionSizeHint(i) <= size,
                     qPrintable(QStringLiteral("%1: heading \"%2\" needs %3 px (%4 with its margins) in %5")
                                    .arg(name, heading)
                                    .arg(text)
                                    .arg(header->sectionSizeHint(i))
                                    .arg(size)));
            const int textRight = header->sectionPosition(i) + (size + text) / 2;
            QVERIFY2(textRight <= shown || header->sectionPosition(i) >= shown,
                     qPrintable(QStringLiteral("%1: heading \"%2\" ends at %3 px, past the list's %4")
                                    .arg(name, heading)
                                    .arg(textRight)
                                    .arg(shown)));
        }
    }
}

QTEST_MAIN(tst_BrowseColumns)
#include "tst_browse_columns.moc"
