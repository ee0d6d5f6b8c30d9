// Comparing two dictionaries: one row per kind of change, each made to a copy of one small
// dictionary, with the text the comparison prints; and the same changes in Markdown and JSON.
#include "writers/dictionary_diff.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <sstream>

using namespace schemix;
using Edit = std::function<void(model::Dictionary &)>;
// Row values travel through Qt's meta-type system, so a std::function can be a test column only
// when its type is declared to it.
Q_DECLARE_METATYPE(Edit)

class tst_DictionaryDiff : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and again before each data row, so one row's
    // warning set-up does not carry over to the next.
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    // Qt Test pairs a slot ending in _data with the slot of the same name without that ending and
    // runs the latter once per row. The two names must change together.
    void listsChanges_data();
    void listsChanges();
    void namesOnlyTheFieldsThatMoved_data();
    void namesOnlyTheFieldsThatMoved();
    void writesMarkdownAndJson();
    void writesRenamesAndMovesInEveryFormat();
};

namespace {

// Returns a new dictionary on each call, so a test can edit one copy and compare it with an
// untouched one. The rows reach into it by position: files[0] is Customer with CUS:Number and
// CUS:City, files[1] is Orders. Reordering or rewording anything here changes the expected texts
// below.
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
    // The two fields differ in type and in picture, so neither could pass for a rename of the
    // other.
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
    // The third flag is the case-sensitive one: it alone is true here, and the "key flags" row
    // expects case-sensitive to go from "yes" to "no".
    orders.keys = {{3, "KeyCustomer", "KEY", {"ORD:Customer"}, false, false, true, false, false}};
    d.files = {customer, orders};
    // The last character is the delete rule, as the row that blanks it shows by expecting "R" as
    // the old value.
    d.relations = {{1, "Customer", "Orders", "CUS:KeyNumber", "ORD:KeyCustomer", 'C', 'R'}};
    return d;
}

// Collects the whole output in one string, so the tests compare line ends and the order of changes
// as well as the wording.
std::string textOf(const std::vector<writers::Change> &changes, writers::DiffFormat format)
{
    std::ostringstream out;
    writers::writeDiff(out, changes, format);
    return out.str();
}

}  // namespace

void tst_DictionaryDiff::listsChanges_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QByteArray>("expected");
    // The lambda is wrapped in Edit because a row value must have exactly the type its column was
    // declared with, and a bare lambda has a type of its own.
    QTest::newRow("identical dictionaries print nothing") << Edit([](model::Dictionary &) {}) << QByteArray();
    // The swap comes first, so from here files[0] is Orders and files[1] is Customer: id 7 goes to
    // Orders, while id 40 and the recased label go to Customer's number field. No output means
    // that files are matched by label, not by position or id, and field labels without regard to
    // case.
    QTest::newRow("serial numbers and label case are no change") << Edit([](model::Dictionary &d) {
        std::swap(d.files[0], d.files[1]);
        d.files[0].id = 7;
        d.files[1].fields[0].id = 40;
        d.files[1].fields[0].label = "cus:NUMBER";
    }) << QByteArray();
    QTest::newRow("a field retyped") << Edit([](model::Dictionary &d) {
        d.files[0].fields[1].type = "STRING(30)";
    }) << QByteArray("changed field Customer.CUS:City: type \"STRING(20)\" -> \"STRING(30)\"\n");
    // CUS:City and City count as the same field, so the label itself is not listed as a
    // difference. The line names the field by its new label.
    QTest::newRow("a field matches without its prefix, as the later layout writes it")
        << Edit([](model::Dictionary &d) {
               d.files[0].fields[1].label = "City";
               d.files[0].fields[1].message = "Town";
           })
        << QByteArray("changed field Customer.City: message \"\" -> \"Town\"\n");
    QTest::newRow("a key component added")
        << Edit([](model::Dictionary &d) { d.files[0].keys[1].components.push_back("CUS:Number"); })
        << QByteArray("changed key Customer.ByCity: components \"CUS:City\" -> \"CUS:City, CUS:Number\"\n");
    // Differences of one item share a line, separated by "; ", and flags print as yes or no.
    QTest::newRow("key flags") << Edit([](model::Dictionary &d) {
        d.files[1].keys[0].unique = true;
        d.files[1].keys[0].caseSensitive = false;
    }) << QByteArray("changed key Orders.KeyCustomer: unique \"no\" -> \"yes\"; case-sensitive \"yes\" -> \"no\"\n");
    // Files get no rename guess, unlike fields. The fields and keys of the removed and the added
    // file are not listed either, and the relation still names Orders on both sides, so it adds no
    // line.
    QTest::newRow("a file renamed is removed and added")
        << Edit([](model::Dictionary &d) { d.files[1].label = "Order"; })
        << QByteArray("removed file Orders\nadded file Order\n");
    // LONG against STRING(16) rules out a rename. CUS:City slides from second place to first, yet
    // no move is reported, since only the removal caused it. KeyNumber still lists CUS:Number as
    // its component, so the key is unchanged.
    QTest::newRow("a field removed and one added") << Edit([](model::Dictionary &d) {
        d.files[0].fields.erase(d.files[0].fields.begin());
        d.files[0].fields.push_back({9, "CUS:Phone", "STRING(16)", "", "", ""});
    }) << QByteArray("removed field Customer.CUS:Number\nadded field Customer.CUS:Phone\n");
    // Moving either field would explain the swap. The expected text names CUS:Number, so the field
    // now first counts as the one that stayed.
    QTest::newRow("two fields swapped: the record layout changed")
        << Edit([](model::Dictionary &d) { std::swap(d.files[0].fields[0], d.files[0].fields[1]); })
        << QByteArray(
               "moved fields Customer.CUS:Number: field order \"CUS:Number, CUS:City\" -> \"CUS:City, CUS:Number\"\n");
    // The old and new field share index, type and picture, which is what makes the pair a probable
    // rename. The component list of ByCity is left alone, so no key line appears.
    QTest::newRow("a field renamed in its place, alike in type and picture")
        << Edit([](model::Dictionary &d) { d.files[0].fields[1].label = "CUS:Town"; })
        << QByteArray("renamed (probably) field Customer.CUS:Town: label \"CUS:City\" -> \"CUS:Town\"\n");
    // The message plays no part in the pairing, so a changed one does not prevent the rename and
    // is listed after the label.
    QTest::newRow("a field renamed and re-described keeps both differences")
        << Edit([](model::Dictionary &d) {
               d.files[0].fields[0].label = "CUS:Id";
               d.files[0].fields[0].message = "Identifier";
           })
        << QByteArray("renamed (probably) field Customer.CUS:Id: label \"CUS:Number\" -> \"CUS:Id\"; message "
                      "\"Customer number\" -> \"Identifier\"\n");
    // A different type alone is enough to break the pairing; the next row shows the same for the
    // picture.
    QTest::newRow("a field renamed and retyped is removed and added") << Edit([](model::Dictionary &d) {
        d.files[0].fields[1].label = "CUS:Town";
        d.files[0].fields[1].type = "STRING(30)";
    }) << QByteArray("removed field Customer.CUS:City\nadded field Customer.CUS:Town\n");
    QTest::newRow("a field renamed with another picture is removed and added") << Edit([](model::Dictionary &d) {
        d.files[0].fields[1].label = "CUS:Town";
        d.files[0].fields[1].picture = "@s30";
    }) << QByteArray("removed field Customer.CUS:City\nadded field Customer.CUS:Town\n");
    QTest::newRow("a field renamed at another place is removed and added")
        << Edit([](model::Dictionary &d) {
               auto &fields = d.files[0].fields;
               // Copies type and picture from CUS:City, so it must run before the erase. The list
               // goes from Number, City to Number, City, Town, then Number, Town, and ends as
               // Code, Number, Town. Town is at index 2 where City was at index 1, so they are not
               // paired although both follow CUS:Number.
               fields.push_back({8, "CUS:Town", fields[1].type, fields[1].picture, "", ""});
               fields.erase(fields.begin() + 1);
               fields.insert(fields.begin(), {7, "CUS:Code", "LONG", "@n3", "", ""});
           })
        << QByteArray(
               "removed field Customer.CUS:City\nadded field Customer.CUS:Code\nadded field Customer.CUS:Town\n");
    // A blank rule character prints as an empty string, not as a space.
    QTest::newRow("a relation rule changed")
        << Edit([](model::Dictionary &d) { d.relations[0].deleteRule = ' '; })
        << QByteArray(
               "changed relation Customer(CUS:KeyNumber) -> Orders(ORD:KeyCustomer): delete rule \"R\" -> \"\"\n");
    // The keys are part of what identifies a relation, so another child key makes it a different
    // relation, whereas a changed rule is a difference within the same one.
    QTest::newRow("a relation on another key is removed and added")
        << Edit([](model::Dictionary &d) { d.relations[0].childKey = "ORD:KeyOther"; })
        << QByteArray("removed relation Customer(CUS:KeyNumber) -> Orders(ORD:KeyCustomer)\n"
                      "added relation Customer(CUS:KeyNumber) -> Orders(ORD:KeyOther)\n");
    QTest::newRow("file attributes") << Edit([](model::Dictionary &d) {
        d.files[0].driver = "ISAMX";
        d.files[0].create = false;
    }) << QByteArray("changed file Customer: driver \"DRVX\" -> \"ISAMX\"; create \"yes\" -> \"no\"\n");
}

void tst_DictionaryDiff::listsChanges()
{
    QFETCH(Edit, edit);
    QFETCH(QByteArray, expected);
    model::Dictionary after = base();
    edit(after);
    const auto changes = writers::compareDictionaries(base(), after);
    QCOMPARE(QByteArray::fromStdString(textOf(changes, writers::DiffFormat::Text)), expected);
    // Ties the list to its text: rows expecting no output must also yield no changes, so a change
    // that printed nothing would fail here.
    QCOMPARE(changes.empty(), expected.isEmpty());
}

// The fields that moved are the fewest whose moves give the new order; fields added or removed
// meanwhile move nothing.
void tst_DictionaryDiff::namesOnlyTheFieldsThatMoved_data()
{
    // One field per letter, in order.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // Letters stand in the order the comparison lists them, which the rows show to be the new
    // order.
    QTest::addColumn<QByteArray>("moved");
    // Moving D alone gives DABC; the other explanation, moving A, B and C, takes three moves.
    QTest::newRow("the last field to the front") << QByteArray("ABCD") << QByteArray("DABC") << QByteArray("D");
    QTest::newRow("the first field to the end") << QByteArray("ABCD") << QByteArray("BCDA") << QByteArray("A");
    // No three letters keep their relative order, so two moves are the fewest. B and D stay, A and
    // C move.
    QTest::newRow("two pairs swapped") << QByteArray("ABCD") << QByteArray("BADC") << QByteArray("AC");
    // X is added and C removed; A, B and D keep their order, so nothing moved.
    QTest::newRow("a field inserted and one removed move nothing")
        << QByteArray("ABCD") << QByteArray("AXBD") << QByteArray("");
    // Only one letter can stay, here C, the first in the new order. The other two are listed as B,
    // A.
    QTest::newRow("reversed") << QByteArray("ABC") << QByteArray("CBA") << QByteArray("BA");
}

void tst_DictionaryDiff::namesOnlyTheFieldsThatMoved()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, moved);
    // Each field its own type, so that none pairs with another as renamed.
    auto dictionary = [](const QByteArray &labels) {
        model::Dictionary d;
        model::File file;
        file.label = "Layout";
        file.prefix = "LAY";
        // All ids are 0, so they cannot tell the fields apart. The type comes from the character
        // code: 'A' is 65 and gives LAY:A the type STRING(65).
        for (const char label : labels)
            file.fields.push_back(
                {0, std::string("LAY:") + label, "STRING(" + std::to_string(int(label)) + ")", "", "", ""});
        d.files = {file};
        return d;
    };
    const auto changes = writers::compareDictionaries(dictionary(before), dictionary(after));
    // Gathers only the moves, skipping changes such as the added X and removed C. Cutting the four
    // characters of "LAY:" leaves one letter per label. With no moves it stays null, which
    // compares equal to an empty array.
    QByteArray found;
    for (const writers::Change &change : changes)
        if (change.kind == writers::Change::Kind::Moved)
            for (const std::string &label : change.moved)
                found += QByteArray::fromStdString(label.substr(4));
    QCOMPARE(found, moved);
}

void tst_DictionaryDiff::writesMarkdownAndJson()
{
    model::Dictionary after = base();
    // The pipe and asterisks are Markdown markup, so they must come out escaped there but
    // unaltered once the JSON is parsed.
    after.files[0].fields[1].message = "Town | *main*";
    after.files[1].label = "Order";
    const auto changes = writers::compareDictionaries(base(), after);

    QCOMPARE(QByteArray::fromStdString(textOf(changes, writers::DiffFormat::Markdown)),
             QByteArray("- **changed** field Customer.CUS:City: message \"\" \xe2\x86\x92 \"Town \\| \\*main\\*\"\n"
                        "- **removed** file Orders\n- **added** file Order\n"));
    // An empty list gives a sentence in Markdown, whereas the plain text format prints nothing.
    QCOMPARE(QByteArray::fromStdString(textOf({}, writers::DiffFormat::Markdown)),
             QByteArray("No differences.\n"));

    QJsonParseError error;
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(textOf(changes, writers::DiffFormat::Json)), &error)
            .object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The default is the opposite of the expected value, so a missing "equal" fails the test
    // instead of passing by accident. The check for true at the end uses false for the same
    // reason.
    QCOMPARE(json.value(QLatin1String("equal")).toBool(true), false);
    const QJsonArray list = json.value(QLatin1String("changes")).toArray();
    // One changed field, plus the relabelled file counted twice, as removed and as added.
    QCOMPARE(list.size(), 3);
    const QJsonObject first = list.at(0).toObject();
    QCOMPARE(first.value(QLatin1String("subject")).toString(), QLatin1String("field"));
    QCOMPARE(
        first.value(QLatin1String("differences")).toArray().at(0).toObject().value(QLatin1String("new")).toString(),
        QLatin1String("Town | *main*"));
    const QJsonObject equal =
        QJsonDocument::fromJson(QByteArray::fromStdString(textOf({}, writers::DiffFormat::Json))).object();
    QCOMPARE(equal.value(QLatin1String("equal")).toBool(false), true);
}

void tst_DictionaryDiff::writesRenamesAndMovesInEveryFormat()
{
    model::Dictionary after = base();
    std::swap(after.files[0].fields[0], after.files[0].fields[1]);
    // The only field of Orders keeps its index, type and empty picture, so this counts as a
    // rename. KeyCustomer still names ORD:Customer as its component and adds no change.
    after.files[1].fields[0].label = "ORD:Client";
    const auto changes = writers::compareDictionaries(base(), after);

    QCOMPARE(QByteArray::fromStdString(textOf(changes, writers::DiffFormat::Markdown)),
             QByteArray(
                 "- **moved** fields Customer.CUS:Number: field order \"CUS:Number, CUS:City\" \xe2\x86\x92 "
                 "\"CUS:City, CUS:Number\"\n"
                 "- **renamed (probably)** field Orders.ORD:Client: label \"ORD:Customer\" \xe2\x86\x92 "
                 "\"ORD:Client\"\n"));

    QJsonParseError error;
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(textOf(changes, writers::DiffFormat::Json)), &error)
            .object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray list = json.value(QLatin1String("changes")).toArray();
    // Two entries, in the order of the files: the move in Customer, then the rename in Orders.
    QCOMPARE(list.size(), 2);
    const QJsonObject moved = list.at(0).toObject();
    QCOMPARE(moved.value(QLatin1String("change")).toString(), QLatin1String("moved"));
    QCOMPARE(moved.value(QLatin1String("file")).toString(), QLatin1String("Customer"));
    // A move carries a list of the fields that moved, while its difference entry gives the
    // complete order of the file's fields.
    QCOMPARE(moved.value(QLatin1String("fields")).toArray(), QJsonArray{QLatin1String("CUS:Number")});
    const QJsonObject order = moved.value(QLatin1String("differences")).toArray().at(0).toObject();
    QCOMPARE(order.value(QLatin1String("property")).toString(), QLatin1String("field order"));
    QCOMPARE(order.value(QLatin1String("new")).toString(), QLatin1String("CUS:City, CUS:Number"));
    const QJsonObject renamed = list.at(1).toObject();
    QCOMPARE(renamed.value(QLatin1String("change")).toString(), QLatin1String("renamed"));
    QCOMPARE(renamed.value(QLatin1String("probable")).toBool(false), true);
    // The entry is named by the new label; the old one is found only in its differences.
    QCOMPARE(renamed.value(QLatin1String("name")).toString(), QLatin1String("ORD:Client"));
    const QJsonObject label = renamed.value(QLatin1String("differences")).toArray().at(0).toObject();
    QCOMPARE(label.value(QLatin1String("old")).toString(), QLatin1String("ORD:Customer"));
}

// Runs the tests with a core application, without needing a display. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_DictionaryDiff)
#include "tst_dictionary_diff.moc"
