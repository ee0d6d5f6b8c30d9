// The table of names that the dictionary's names and the SQL's names are looked up in: every name
// found again after the table grew, in its own scope only, whatever the case of its letters; a
// second add keeps the first value. And the places by serial number beside it, inside the
// records' 16-bit range and outside it alike.
#include "store/name_table.h"
#include "store/place_by_id.h"

#include "support/test_support.h"

#include <QtTest>

#include <string>

using namespace schemix;

class tst_NameTable : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void findsEveryName_data();
    void findsEveryName();
    void placesBySerialNumber_data();
    void placesBySerialNumber();
};

void tst_NameTable::findsEveryName_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("reserved");
    QTest::newRow("empty") << 0 << false;
    QTest::newRow("one") << 1 << false;
    QTest::newRow("growing from empty") << 20000 << false;
    QTest::newRow("sized first") << 20000 << true;
}

void tst_NameTable::findsEveryName()
{
    QFETCH(int, count);
    QFETCH(bool, reserved);
    // Names alike but for their numbers, longer than a short string keeps in place, each in the
    // scope of its number's last digit.
    const auto name = [](int i) { return "TariffGroup" + std::to_string(i) + "_KeyId"; };
    const auto scope = [](int i) { return static_cast<std::uint32_t>(i % 10); };
    NameTable table;
    if (reserved)
        table.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        QVERIFY(table.tryAdd(scope(i), name(i), static_cast<std::uint32_t>(i)).second);
    QCOMPARE(table.size(), std::size_t(count));
    for (int i = 0; i < count; ++i) {
        std::string upper = name(i);
        for (char &c : upper)
            c = upperAscii(c);
        QCOMPARE(table.find(scope(i), upper), std::optional<std::uint32_t>(static_cast<std::uint32_t>(i)));
        QVERIFY(!table.find(scope(i) + 1, name(i)));
    }
    QVERIFY(!table.find(0, name(count)));
    QVERIFY(!table.find(0, "TariffGroup0_KeyI"));
    if (count > 0) {
        const auto [value, added] = table.tryAdd(scope(0), "TARIFFGROUP0_KEYID", 99);
        QVERIFY(!added);
        QCOMPARE(value, 0u);
        QCOMPARE(table.size(), std::size_t(count));
    }
}

void tst_NameTable::placesBySerialNumber_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("zero") << 0;
    QTest::newRow("the largest of the table") << 65535;
    QTest::newRow("beyond it") << 65536;
    QTest::newRow("negative") << -3;
}

void tst_NameTable::placesBySerialNumber()
{
    QFETCH(int, id);
    PlaceById places;
    QVERIFY(!places.find(id));
    places.tryAdd(7, 70);  // another number first, so the table is there
    places.tryAdd(id, 1);
    places.tryAdd(id, 2);
    QCOMPARE(places.find(id), std::optional<std::size_t>(1));  // the first stays
    places.assign(id, 3);
    QCOMPARE(places.find(id), std::optional<std::size_t>(3));  // the last stays
    QVERIFY(!places.find(id + 1));
    if (id != 7)
        QCOMPARE(places.find(7), std::optional<std::size_t>(70));
}

QTEST_GUILESS_MAIN(tst_NameTable)
#include "tst_name_table.moc"
