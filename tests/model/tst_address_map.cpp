// The map from records' addresses that the checks look records up in: every address found again
// after the array grew, whether it was sized first or not; an address never added is not found;
// a second add keeps the first value.
#include "model/address_map.h"

#include "support/test_support.h"

#include <QtTest>

#include <vector>

using namespace schemix;

class tst_AddressMap : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void findsEveryAddress_data();
    void findsEveryAddress();
};

void tst_AddressMap::findsEveryAddress_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("reserved");
    QTest::newRow("empty") << 0 << false;
    QTest::newRow("one") << 1 << false;
    QTest::newRow("growing from empty") << 20000 << false;
    QTest::newRow("sized first") << 20000 << true;
}

void tst_AddressMap::findsEveryAddress()
{
    QFETCH(int, count);
    QFETCH(bool, reserved);
    // Records of a dictionary lie next to one another, as these do.
    struct Record {
        char bytes[40];
    };
    std::vector<Record> records(static_cast<std::size_t>(count) + 1);  // the last is never added
    model::AddressMap<int> map;
    if (reserved)
        map.reserve(records.size());
    for (int i = 0; i < count; ++i)
        QVERIFY(map.tryEmplace(&records[static_cast<std::size_t>(i)], i).second);
    QCOMPARE(map.size(), std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const int *value = map.find(&records[static_cast<std::size_t>(i)]);
        QVERIFY(value);
        QCOMPARE(*value, i);
    }
    QVERIFY(!map.find(&records.back()));
    if (count > 0) {
        const auto [value, added] = map.tryEmplace(&records.front(), -1);
        QVERIFY(!added);
        QCOMPARE(*value, 0);
        ++map[&records.front()];
        QCOMPARE(*map.find(&records.front()), 1);
        QCOMPARE(map.size(), std::size_t(count));
    }
}

QTEST_GUILESS_MAIN(tst_AddressMap)
#include "tst_address_map.moc"
