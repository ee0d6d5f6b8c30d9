// The generation of a store file: what readers of this program learn about an import that
// writes the file they read. A stream's begin and its end (committed or rolled back, however
// ended) are told to every watch, and only the end raises the number.
#include "store/globals.h"
#include "store/store_generation.h"
#include "store/store_transaction.h"
#include "store/table.h"
#include "support/store_probe.h"
#include "support/store_test_case.h"
#include "support/test_support.h"

#include <QtTest>

#include <memory>
#include <vector>

using namespace schemix;
using namespace schemix::store;
using test::createEveryTable;

namespace {

struct Told {
    std::string path;
    StoreGeneration generation;
};

enum class StreamEnd { Commit, Rollback, TableFlush, ProgramEnds };

}  // namespace

Q_DECLARE_METATYPE(StreamEnd)

class tst_StoreGeneration : public test::StoreTestCase {
    Q_OBJECT

private slots:
    void everyEndOfAStreamRaisesTheGeneration_data();
    void everyEndOfAStreamRaisesTheGeneration();
    void watchEndedByAnotherWatchIsNotToldAnyMore();
};

void tst_StoreGeneration::everyEndOfAStreamRaisesTheGeneration_data()
{
    QTest::addColumn<StreamEnd>("end");
    QTest::newRow("import committed") << StreamEnd::Commit;
    QTest::newRow("import rolled back") << StreamEnd::Rollback;
    QTest::newRow("a table's own stream flushed") << StreamEnd::TableFlush;
    QTest::newRow("program ends in the middle of the import") << StreamEnd::ProgramEnds;
}

void tst_StoreGeneration::everyEndOfAStreamRaisesTheGeneration()
{
    QFETCH(StreamEnd, end);
    QVERIFY(createEveryTable());
    QCOMPARE(Files().open(AccessMode::ExclusiveReadWrite), 0);
    const std::string path = Files().storePath();
    const StoreGeneration before = storeGeneration(path);
    QVERIFY(!before.streaming);

    std::vector<Told> told;
    GenerationWatch watch([&](const std::string &file, StoreGeneration now) { told.push_back({file, now}); });

    StoreTransaction transaction;
    if (end == StreamEnd::TableFlush)
        QCOMPARE(Files().stream(), 0);
    else
        QCOMPARE(transaction.begin(Files()), 0);
    QCOMPARE(told.size(), std::size_t(1));
    QCOMPARE(told[0].path, path);
    QVERIFY(told[0].generation.streaming);
    QCOMPARE(told[0].generation.number, before.number);
    QVERIFY(storeGeneration(path).streaming);

    // A table joining the running stream is no second begin.
    if (end != StreamEnd::TableFlush) {
        QCOMPARE(Files().stream(), 0);
        QCOMPARE(Files().flush(), 0);
        QCOMPARE(told.size(), std::size_t(1));
    }

    switch (end) {
    case StreamEnd::Commit: QCOMPARE(transaction.commit(), 0); break;
    case StreamEnd::Rollback: transaction.rollback(); break;
    case StreamEnd::TableFlush: QCOMPARE(Files().flush(), 0); break;
    case StreamEnd::ProgramEnds: closeAllStores(); break;
    }
    QCOMPARE(told.size(), std::size_t(2));
    const StoreGeneration after{before.number + 1, false};
    QCOMPARE(told[1].generation, after);
    QCOMPARE(storeGeneration(path), after);
    QCOMPARE(storeGeneration(path + ".other").number, std::uint64_t(0));
}

void tst_StoreGeneration::watchEndedByAnotherWatchIsNotToldAnyMore()
{
    QVERIFY(createEveryTable());
    QCOMPARE(Files().open(AccessMode::ExclusiveReadWrite), 0);
    int firstTold = 0;
    int secondTold = 0;
    auto second = std::make_unique<GenerationWatch>([&](const std::string &, StoreGeneration) { ++secondTold; });
    GenerationWatch first([&](const std::string &, StoreGeneration) {
        ++firstTold;
        second.reset();
    });
    QCOMPARE(Files().stream(), 0);
    QCOMPARE(Files().flush(), 0);
    QCOMPARE(firstTold, 2);
    // The watches are told in the order they began: the second was told the begin only.
    QCOMPARE(secondTold, 1);
}

QTEST_APPLESS_MAIN(tst_StoreGeneration)
#include "tst_store_generation.moc"
