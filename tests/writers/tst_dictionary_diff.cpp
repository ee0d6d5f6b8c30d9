// Comparing two dictionaries: one row per kind of change, each made to a copy of one small
// dictionary, with the text the comparison prints; and the same changes in Markdown and JSON.
#include "writers/dictionary_diff.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <functional>
#include <sstream>

using namespace schemix;
using Edit = std::function<void(model::Dictionary &)>;
Q_DECLARE_METATYPE(Edit)

class tst_DictionaryDiff : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void listsChanges_data();
    void listsChanges();
    void writesMarkdownAndJson();
};

namespace {

model::Dictionary base()
{
    model::Dictionary d;
    model::File customer;
    customer.id = 1;
    customer.label = "Customer";
    customer.prefix = "CUS";
    customer.driver = "DRVX";
    customer.fullPath = "'cust.dat'";
    customer.create = true;
    customer.fields = {{1, "CUS:Number", "LONG", "@n7", "Customer number", "CUSTNO"},
                       {2, "CUS:City", "STRING(20)", "@s20", "", ""}};
    customer.keys = {{1, "KeyNumber", "KEY", {"CUS:Number"}, true, true, false, false, true},
                     {2, "ByCity", "KEY", {"CUS:City"}, false, false, false, false, false}};
    model::File orders;
    orders.id = 2;
    orders.label = "Orders";
    orders.prefix = "ORD";
    orders.driver = "DRVX";
    orders.fields = {{3, "ORD:Customer", "LONG", "", "", ""}};
    orders.keys = {{3, "KeyCustomer", "KEY", {"ORD:Customer"}, false, false, true, false, false}};
    d.files = {customer, orders};
    d.relations = {{1, "Customer", "Orders", "CUS:KeyNumber", "ORD:KeyCustomer", 'C', 'R'}};
    return d;
}

std::string textOf(const std::vector<writers::Change> &changes, writers::DiffFormat format)
{
    std::ostringstream out;
    writers::writeDiff(out, changes, format);
    return out.str();
}

} // namespace

void tst_DictionaryDiff::listsChanges_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("identical dictionaries print nothing") << Edit([](model::Dictionary &) {}) << QByteArray();
    QTest::newRow("serial numbers and label case are no change")
        << Edit([](model::Dictionary &d) {
               std::swap(d.files[0], d.files[1]);
               d.files[0].id = 7;
               d.files[1].fields[0].id = 40;
               d.files[1].fields[0].label = "cus:NUMBER";
           })
        << QByteArray();
    QTest::newRow("a field retyped")
        << Edit([](model::Dictionary &d) { d.files[0].fields[1].type = "STRING(30)"; })
        << QByteArray("changed field Customer.CUS:City: type \"STRING(20)\" -> \"STRING(30)\"\n");
    QTest::newRow("a field matches without its prefix, as the later layout writes it")
        << Edit([](model::Dictionary &d) {
               d.files[0].fields[1].label = "City";
               d.files[0].fields[1].message = "Town";
           })
        << QByteArray("changed field Customer.City: message \"\" -> \"Town\"\n");
    QTest::newRow("a key component added")
        << Edit([](model::Dictionary &d) { d.files[0].keys[1].components.push_back("CUS:Number"); })
        << QByteArray("changed key Customer.ByCity: components \"CUS:City\" -> \"CUS:City, CUS:Number\"\n");
    QTest::newRow("key flags")
        << Edit([](model::Dictionary &d) {
               d.files[1].keys[0].unique = true;
               d.files[1].keys[0].caseSensitive = false;
           })
        << QByteArray("changed key Orders.KeyCustomer: unique \"no\" -> \"yes\"; case-sensitive \"yes\" -> \"no\"\n");
    QTest::newRow("a file renamed is removed and added")
        << Edit([](model::Dictionary &d) { d.files[1].label = "Order"; })
        << QByteArray("removed file Orders\nadded file Order\n");
    QTest::newRow("a field removed and one added")
        << Edit([](model::Dictionary &d) {
               d.files[0].fields.erase(d.files[0].fields.begin());
               d.files[0].fields.push_back({9, "CUS:Phone", "STRING(16)", "", "", ""});
           })
        << QByteArray("removed field Customer.CUS:Number\nadded field Customer.CUS:Phone\n");
    QTest::newRow("a relation rule changed")
        << Edit([](model::Dictionary &d) { d.relations[0].deleteRule = ' '; })
        << QByteArray("changed relation Customer(CUS:KeyNumber) -> Orders(ORD:KeyCustomer): delete rule \"R\" -> \"\"\n");
    QTest::newRow("a relation on another key is removed and added")
        << Edit([](model::Dictionary &d) { d.relations[0].childKey = "ORD:KeyOther"; })
        << QByteArray("removed relation Customer(CUS:KeyNumber) -> Orders(ORD:KeyCustomer)\n"
                      "added relation Customer(CUS:KeyNumber) -> Orders(ORD:KeyOther)\n");
    QTest::newRow("file attributes")
        << Edit([](model::Dictionary &d) {
               d.files[0].driver = "ISAMX";
               d.files[0].create = false;
           })
        << QByteArray("changed file Customer: driver \"DRVX\" -> \"ISAMX\"; create \"yes\" -> \"no\"\n");
}

void tst_DictionaryDiff::listsChanges()
{
    QFETCH(Edit, edit);
    QFETCH(QByteArray, expected);
    model::Dictionary after = base();
    edit(after);
    const auto changes = writers::compareDictionaries(base(), after);
    QCOMPARE(QByteArray::fromStdString(textOf(changes, writers::DiffFormat::Text)), expected);
    QCOMPARE(changes.empty(), expected.isEmpty());
}

void tst_DictionaryDiff::writesMarkdownAndJson()
{
    model::Dictionary after = base();
    after.files[0].fields[1].message = "Town | *main*";
    after.files[1].label = "Order";
    const auto changes = writers::compareDictionaries(base(), after);

    QCOMPARE(QByteArray::fromStdString(textOf(changes, writers::DiffFormat::Markdown)),
             QByteArray("- **changed** field Customer.CUS:City: message \"\" \xe2\x86\x92 \"Town \\| \\*main\\*\"\n"
                        "- **removed** file Orders\n- **added** file Order\n"));
    QCOMPARE(QByteArray::fromStdString(textOf({}, writers::DiffFormat::Markdown)), QByteArray("No differences.\n"));

    QJsonParseError error;
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(textOf(changes, writers::DiffFormat::Json)), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(json.value(QLatin1String("equal")).toBool(true), false);
    const QJsonArray list = json.value(QLatin1String("changes")).toArray();
    QCOMPARE(list.size(), 3);
    const QJsonObject first = list.at(0).toObject();
    QCOMPARE(first.value(QLatin1String("subject")).toString(), QLatin1String("field"));
    QCOMPARE(first.value(QLatin1String("differences")).toArray().at(0).toObject().value(QLatin1String("new")).toString(),
             QLatin1String("Town | *main*"));
    const QJsonObject equal =
        QJsonDocument::fromJson(QByteArray::fromStdString(textOf({}, writers::DiffFormat::Json))).object();
    QCOMPARE(equal.value(QLatin1String("equal")).toBool(false), true);
}

QTEST_GUILESS_MAIN(tst_DictionaryDiff)
#include "tst_dictionary_diff.moc"
