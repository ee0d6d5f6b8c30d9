// The Find window's result tree over a plain result vector, without a window: groups as top-level
// rows with their counts, results as their children, the texts and roles the window draws and
// opens from, and a model that Qt's own model checks accept through its resets.
#include "shell/find_results_model.h"

#include "support/test_support.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QtTest>

using namespace schemix;
using find::FindColumn;
using find::FindKind;
using find::FindResult;
using shell::FindResultsModel;

namespace {

FindResult result(FindKind kind, std::string label, FindColumn column, std::string text, std::size_t start,
                  std::size_t length)
{
    return {kind,
            1,
            1,
            "Gamma",
            std::move(label),
            column,
            std::move(text),
            start,
            length,
            find::FindRank::NamePrefix};
}

// Two files, three fields (one with accented letters before and inside its match), one key.
std::vector<FindResult> results()
{
    return {
        result(FindKind::File, "Gamma", FindColumn::FileName, "Gamma", 0, 2),
        result(FindKind::File, "Gauge", FindColumn::FileName, "Gauge", 0, 2),
        result(FindKind::Field, "GAM:Code", FindColumn::FieldName, "GAM:Code", 4, 2),
        // "Größe der Gaben" in UTF-8: the match "Ga" starts at byte 12, character 10.
        result(FindKind::Field, "GAM:Size", FindColumn::FieldMessage,
               "Gr\xc3\xb6\xc3\x9f"
               "e der Gaben",
               12, 2),
        result(FindKind::Field, "GAM:Gap", FindColumn::FieldName, "GAM:Gap", 4, 2),
        result(FindKind::Key, "GAM:KeyGap", FindColumn::KeyComponent, "GAM:Gap", 4, 2),
    };
}

}  // namespace

class tst_FindResultsModel : public QObject {
    Q_OBJECT
private slots:
    void init() { test::failOnUnexpectedWarnings(); }
    void groupsHoldTheirResults();
    void resultRowsCarryWhatTheWindowDraws();
    void aResetReplacesEverything();
};

void tst_FindResultsModel::groupsHoldTheirResults()
{
    FindResultsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setResults(results());
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 4);
    const QStringList titles{u"Files (2)"_qs, u"Fields (3)"_qs, u"Keys (1)"_qs};
    const int counts[] = {2, 3, 1};
    for (int group = 0; group < 3; ++group) {
        const QModelIndex title = model.index(group, 0);
        QCOMPARE(title.data().toString(), titles[group]);
        QVERIFY(title.data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!(title.flags() & Qt::ItemIsSelectable));
        QVERIFY(!title.parent().isValid());
        QCOMPARE(model.rowCount(title), counts[group]);
        const QModelIndex last = model.index(counts[group] - 1, 3, title);
        QCOMPARE(last.parent(), title);
        QVERIFY(last.flags() & Qt::ItemIsSelectable);
        QCOMPARE(model.rowCount(last.siblingAtColumn(0)), 0);
        QVERIFY(!model.index(counts[group], 0, title).isValid());
    }
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), u"Found in"_qs);
}

void tst_FindResultsModel::resultRowsCarryWhatTheWindowDraws()
{
    FindResultsModel model;
    model.setResults(results());
    const QModelIndex fields = model.index(1, 0);
    const QModelIndex size = model.index(1, 0, fields);
    QCOMPARE(size.data().toString(), u"GAM:Size"_qs);
    QCOMPARE(size.data(FindResultsModel::ResultRole).toInt(), 3);  // its place in results()
    QCOMPARE(size.siblingAtColumn(1).data().toString(), u"Gamma"_qs);
    QCOMPARE(size.siblingAtColumn(2).data().toString(), u"message"_qs);
    const QModelIndex text = size.siblingAtColumn(3);
    QCOMPARE(text.data().toString(), u"Gr\u00f6\u00dfe der Gaben"_qs);
    QCOMPARE(text.data(FindResultsModel::MatchStartRole).toInt(), 10);
    QCOMPARE(text.data(FindResultsModel::MatchLengthRole).toInt(), 2);
    QVERIFY(!size.data(FindResultsModel::MatchStartRole).isValid());  // only the Text column is drawn bold
    QVERIFY(!model.index(0, 3).data().isValid());                     // a group row shows its title only
}

void tst_FindResultsModel::aResetReplacesEverything()
{
    FindResultsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setResults(results());
    std::vector<FindResult> keys(1, results().back());
    model.setResults(keys);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data().toString(), u"Keys (1)"_qs);
    QCOMPARE(model.results().size(), std::size_t(1));
    model.setResults({});
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.results().empty());
}

QTEST_MAIN(tst_FindResultsModel)
#include "tst_find_results_model.moc"
