// Locating a list on a typed or named text through its own LocateOnBuffer: which key fields get
// the text, that a match within the group moves the highlight and a miss moves nothing, and the
// typed-letter buffer with its pause; the place history of Back and Forward.
#include "browse/core/browse_definition.h"
#include "browse/core/list_locate.h"
#include "browse/core/related_files.h"
#include "browse/core/typed_prefix.h"
#include "store/globals.h"
#include "support/fake_browse.h"
#include "support/import_run.h"
#include "support/store_probe.h"
#include "support/store_test_case.h"
#include "support/test_support.h"
#include "support/txd_text.h"

#include <QtTest>

#include <fstream>

using namespace schemix;
using namespace schemix::browse;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// A page of three is shorter than the nine files, so the expected pages show whether a locate
// moved the page, the highlight or both.
constexpr int kPage = 3;

// Nine files, imported out of name order; Orders has three keys, Items two, and each key two
// components, so the key lists have groups of their own.
std::string dictionary()
{
    std::string text = "[DICTIONARY]\n[FILES]\n";
    // The three key names are declared out of name order, and Archive shares ORD:Number with
    // ByNumber. Only Archive holds ORD:Date, which the component test relies on for its miss.
    text += test::classicFile("Orders", "ORD",
                              {"ByNumber             KEY(ORD:Number,ORD:Customer),DUP",
                               "ByCustomer           KEY(ORD:Customer,ORD:Number),DUP",
                               "Archive              KEY(ORD:Number,ORD:Date),DUP"},
                              {"Number", "Customer", "Date"});
    text += test::classicFile("Items", "ITM",
                              {"ByOrder              KEY(ITM:Order,ITM:Line),DUP",
                               "Catalog              KEY(ITM:Sku,ITM:Line),DUP"},
                              {"Order", "Line", "Sku"});
    // These seven have no keys and one column, as the files list needs only their names. Carrier
    // and Customer both start with C, so a one-letter search has to choose between them.
    for (const char *name : {"Customer", "Account", "Zone", "Bank", "Address", "Carrier", "Depot"})
        text += test::classicFile(name, "X", {}, {"Id"});
    return text;
}

void importDictionary()
{
    {
        // The inner block closes the stream, so the text is written out in full before the import
        // opens the file.
        std::ofstream out("fixture.txd", std::ios::binary);
        out << dictionary();
    }
    // A failed QCOMPARE returns from this helper only. The failure is recorded against the running
    // test, but its remaining steps still run.
    QCOMPARE(test::importWhole("fixture.txd", import::Layout::Classic)->result(), 1);
}

std::unique_ptr<test::FakeBrowse> fake(BrowseDefinition definition)
{
    return std::make_unique<test::FakeBrowse>(std::move(definition), kPage);
}

// Locates `text` in list `index` by the field its browse declares, as typing or "Go to" does.
bool locate(test::FakeBrowse &w, int index, const char *text, NameMatch match = NameMatch::Prefix)
{
    BrowseList &list = w.list(index);
    // The lists above put their highlighted rows into the record buffers first, from the top down,
    // so that a dependent list is searched under the parent the user sees. For index 0 the loop
    // does nothing.
    for (int above = 0; above < index; ++above)
        w.list(above).copyHighlightedToRecord();
    // The plan is built from the key the list is sorted by now. The declared field matters where
    // that key holds no name, as with the components of a key.
    const LocatePlan plan = locatePlanFor(list.table().def(), *list.table().def().key(list.setup().sortKey),
                                          w.definition().lists.at(static_cast<std::size_t>(index)).locateBy);
    const bool found = locateName(list, plan, text, match);
    // Only a hit posts a new selection. After a miss the queue still runs, so anything the search
    // itself had posted would show in the checks that follow.
    if (found)
        list.postNewSelection();
    // On failure QVERIFY leaves with a bare return, which a function returning bool cannot
    // contain, so the lambda takes it. The failure is recorded and the search result is still
    // returned.
    [&] { QVERIFY(w.queue.run()); }();
    return found;
}

// A plan holds column indexes. Turning them into names makes a failed comparison readable and
// keeps the expected values independent of column positions.
QStringList columnNames(const TableDef &table, const std::vector<int> &columns)
{
    QStringList names;
    for (int column : columns)
        names << QString::fromStdString(table.columns.at(static_cast<std::size_t>(column)).name);
    return names;
}

}  // namespace

class tst_ListLocate : public test::StoreTestCase {
    Q_OBJECT

private slots:
    // Qt Test pairs each function with the one of the same name ending in _data: the data function
    // fills the table first, then the test runs once for each row.
    void typedLettersGatherUntilAPause_data();
    void typedLettersGatherUntilAPause();
    void planPutsTheTextInTheKeysName_data();
    void planPutsTheTextInTheKeysName();
    void keyWithoutANameIsRefused();
    void filesListLocatesTheFirstMatch_data();
    void filesListLocatesTheFirstMatch();
    void typedAccentsLocateEitherEncoding_data();
    void typedAccentsLocateEitherEncoding();
    void pagingGoesOnFromTheLocatedRow();
    void keysLocateWithinTheHighlightedFile();
    void componentsLocateByNameWithinTheirKey();
    void historyWalksBackAndForward();
};

void tst_ListLocate::typedLettersGatherUntilAPause_data()
{
    // Each letter has a time at the same index in the second list, counted from one common start.
    // The expected text is what the buffer holds after the last letter.
    QTest::addColumn<QStringList>("letters");
    QTest::addColumn<QList<int>>("milliseconds");  // when each letter is typed
    QTest::addColumn<QString>("text");

    QTest::newRow("quick letters gather")
        << QStringList{u"c"_s, u"u"_s, u"s"_s} << QList<int>{0, 300, 700} << u"cus"_s;
    QTest::newRow("a second exactly still gathers")
        << QStringList{u"c"_s, u"u"_s} << QList<int>{0, 1000} << u"cu"_s;
    // The gap before "o" is 1301 - 300 = 1001 ms, one more than the second that still gathers, so
    // "cu" is dropped.
    QTest::newRow("a longer pause starts a new text")
        << QStringList{u"c"_s, u"u"_s, u"o"_s} << QList<int>{0, 300, 1301} << u"o"_s;
    // Each gap is 900 ms although the whole takes 2700 ms. A limit measured from the first letter
    // would have cut the text at "c".
    QTest::newRow("the pause runs from the last letter, not the first")
        << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s} << QList<int>{0, 900, 1800, 2700} << u"abcd"_s;
    QTest::newRow("a clock that went back starts anew")
        << QStringList{u"a"_s, u"b"_s} << QList<int>{500, 100} << u"b"_s;
}

void tst_ListLocate::typedLettersGatherUntilAPause()
{
    QFETCH(QStringList, letters);
    QFETCH(QList<int>, milliseconds);
    TypedPrefix typed;
    // Time points are made up from a fixed start instead of read from a clock, so the test neither
    // sleeps nor depends on the machine's speed.
    const TypedPrefix::Clock::time_point start{};
    // Only the last returned text is kept, because every call returns the whole buffer and not
    // just the new letter.
    std::string text;
    for (qsizetype i = 0; i < letters.size(); ++i)
        text = typed.type(letters.at(i).toStdString(), start + std::chrono::milliseconds(milliseconds.at(i)));
    QTEST(QString::fromStdString(text), "text");
}

void tst_ListLocate::planPutsTheTextInTheKeysName_data()
{
    QTest::addColumn<int>("table");  // DictTable
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("nameColumn");
    QTest::addColumn<QStringList>("group");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("nameInKey");
    QTest::addColumn<QStringList>("after");

    // The lambda fills all seven columns in the order declared above. An empty nameColumn means
    // that the plan has to find the name in the key by itself.
    const auto row = [](const char *title, DictTable table, const char *key, const char *nameColumn,
                        const QStringList &group, const char *name, bool inKey, const QStringList &after) {
        QTest::newRow(title) << int(table) << QString::fromLatin1(key) << QString::fromLatin1(nameColumn)
                             << group << QString::fromLatin1(name) << inKey << after;
    };
    row("files by name: the name alone", DictTable::Files, "FIL:FILENAMEKEY", "", {}, "FIL:NAME", true, {});
    // No group limits this search, since the key starts with the name. Fields of the same name in
    // several files differ only in FIE:FILEID, so the lowest value there puts the start before the
    // first of them.
    row("fields by name: the file after it set lowest", DictTable::Fields, "FIE:FIELDNAMEKEY", "", {},
        "FIE:FIELDNAME", true, QStringList{u"FIE:FILEID"_s});
    row("fields of a file: the file stays", DictTable::Fields, "FIE:FILEFOREIGNKEY", "",
        QStringList{u"FIE:FILEID"_s}, "FIE:FIELDNAME", true, {});
    row("keys of a file: the file stays", DictTable::Keys, "KEY:FILEFOREIGNKEY", "",
        QStringList{u"KEY:FILEID"_s}, "KEY:KEYNAME", true, {});
    row("relations by parent: the child set lowest", DictTable::Relations, "REL:PARENTFILEKEY", "", {},
        "REL:PARENTFILE", true, QStringList{u"REL:CHILDFILE"_s});
    // This key orders components by KFI:ORDER within KFI:KEYID and does not hold the field name. A
    // seek cannot jump to the text, hence nameInKey is false and reading starts at the group's
    // first record.
    row("components of a key: read through the key from its first", DictTable::KeyFields, "KFI:KEYFOREIGNKEY",
        "KFI:FIELDNAME", QStringList{u"KFI:KEYID"_s}, "KFI:FIELDNAME", false, QStringList{u"KFI:ORDER"_s});
}

void tst_ListLocate::planPutsTheTextInTheKeysName()
{
    QFETCH(int, table);
    QFETCH(QString, key);
    QFETCH(QString, nameColumn);
    const TableDef &def = tableDef(DictTable(table));
    const LocatePlan plan = locatePlanFor(def, *def.key(key.toStdString()), nameColumn.toStdString());
    QTEST(columnNames(def, plan.group), "group");
    // The plan has exactly one name column, so it is wrapped in a list to share the helper and
    // taken out again with front().
    QTEST(columnNames(def, {plan.name}).front(), "name");
    QTEST(plan.nameInKey, "nameInKey");
    QTEST(columnNames(def, plan.after), "after");
}

void tst_ListLocate::keyWithoutANameIsRefused()
{
    const TableDef &def = tables::keyFields();
    // Without a named column there is nothing in this key to put the text in. Throwing reports
    // that when the plan is made, before any list is searched.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, locatePlanFor(def, *def.key("KFI:KEYFOREIGNKEY")));
    // Naming a column is not enough: KFI:ORDER is a part of the key but holds a position, not a
    // name, and is refused in the same way.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             locatePlanFor(def, *def.key("KFI:KEYFOREIGNKEY"), "KFI:ORDER"));
}

void tst_ListLocate::filesListLocatesTheFirstMatch_data()
{
    // Rows count from 1 here: 1 is Account, 2 Address and 3 Bank on the first page. Starting at
    // different rows shows whether a miss really kept the highlight.
    QTest::addColumn<int>("startRow");  // highlighted before the locate
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("highlighted");
    QTest::addColumn<QStringList>("page");

    // Name order: Account Address Bank Carrier Customer Depot Items Orders Zone.
    QTest::newRow("a prefix in another case: the first that starts so, as the top row")
        << 1 << u"cu"_s << false << true << u"Customer"_s
        << QStringList{u"Customer"_s, u"Depot"_s, u"Items"_s};
    QTest::newRow("one letter: the first of its files")
        << 1 << u"C"_s << false << true << u"Carrier"_s
        << QStringList{u"Carrier"_s, u"Customer"_s, u"Depot"_s};
    // Zone is the last name, so a page starting at it would hold a single row. The page is filled
    // backwards instead, and the match ends up in its third row.
    QTest::newRow("near the end: the last page, the match highlighted")
        << 1 << u"z"_s << false << true << u"Zone"_s << QStringList{u"Items"_s, u"Orders"_s, u"Zone"_s};
    // "cx" sorts after Customer and before Depot, so a seek arrives at Depot. The name found must
    // still be compared with the text, or this miss would move the list there.
    QTest::newRow("no name starts so: page and highlight stay")
        << 2 << u"cx"_s << false << false << u"Address"_s
        << QStringList{u"Account"_s, u"Address"_s, u"Bank"_s};
    // "zz" sorts after Zone, so the seek finds no record at all, which is a different path to a
    // miss than arriving at a wrong name.
    QTest::newRow("past every name: nothing moves")
        << 3 << u"zz"_s << false << false << u"Bank"_s << QStringList{u"Account"_s, u"Address"_s, u"Bank"_s};
    QTest::newRow("a whole name wants all of it") << 1 << u"Cust"_s << true << false << u"Account"_s
                                                  << QStringList{u"Account"_s, u"Address"_s, u"Bank"_s};
    QTest::newRow("a whole name, trimmed by the caller, any case")
        << 1 << u"ORDERS"_s << true << true << u"Orders"_s << QStringList{u"Items"_s, u"Orders"_s, u"Zone"_s};
    // Address stays in the second row. Rebuilding the page from the match, as for a name on
    // another page, would have made it the top row.
    QTest::newRow("the highlighted row itself stays where it is")
        << 2 << u"Addr"_s << false << true << u"Address"_s
        << QStringList{u"Account"_s, u"Address"_s, u"Bank"_s};
    QTest::newRow("the row of the last rebuild, the highlight since moved: it is highlighted")
        << 3 << u"Acc"_s << false << true << u"Account"_s
        << QStringList{u"Account"_s, u"Address"_s, u"Bank"_s};
}

void tst_ListLocate::filesListLocatesTheFirstMatch()
{
    importDictionary();
    auto w = fake(filesBrowse());
    w->open();
    QFETCH(int, startRow);
    // The click goes through the queue, so it has to be run before the search. Otherwise the
    // starting row would not yet be highlighted when the search begins.
    w->controls.at(0)->click(startRow);
    QVERIFY(w->queue.run());
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QTEST(locate(*w, 0, text.toUtf8().constData(), whole ? NameMatch::Whole : NameMatch::Prefix), "found");
    QTEST(w->highlighted(0), "highlighted");
    QTEST(w->names(0), "page");
    QCOMPARE(QString::fromStdString(FIL.NAME.str()), w->highlighted(0));  // the buffer follows the highlight
}

void tst_ListLocate::typedAccentsLocateEitherEncoding_data()
{
    // The expected names are written one character for each stored byte: the UTF-8 é, bytes C3 A9,
    // appears as the two characters U+00C3 and U+00A9.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("highlighted");  // as the store keeps it, shown as Latin-1 bytes

    // Name order of the bytes: Cafeteria, Caf\xC3\xA9 (UTF-8), Cr\xE8me (Windows-1252), Depot,
    // \xC9cole (Windows-1252), \xC3\x89t\xC3\xA9 (UTF-8).
    QTest::newRow("an accent stored as UTF-8") << u"café"_s << true << u"Caf\u00C3\u00A9"_s;
    QTest::newRow("an accent stored as Windows-1252") << u"crè"_s << true << u"Cr\u00E8me"_s;
    // The two names starting with É differ in their second letter, so "Éc" can only match the
    // single byte C9 and "Ét" only the pair C3 89.
    QTest::newRow("a first letter stored as Windows-1252") << u"\u00C9c"_s << true << u"\u00C9cole"_s;
    QTest::newRow("a first letter stored as UTF-8") << u"\u00C9t"_s << true << u"\u00C3\u0089t\u00C3\u00A9"_s;
    QTest::newRow("ASCII as before: the first that starts so") << u"caf"_s << true << u"Cafeteria"_s;
    QTest::newRow("ASCII as before: an unaccented letter is another letter") << u"cre"_s << false << u"Depot"_s;
    // The letter ê is EA in Windows-1252 and C3 AA in UTF-8. The stored name has E8 at that place,
    // so both spellings miss and the highlight stays on Depot.
    QTest::newRow("an accent neither spelling holds") << u"crê"_s << false << u"Depot"_s;
    // Windows-1252 has no ć, so only its UTF-8 bytes C4 87 could match, and no name holds them.
    // The failed conversion must end in a miss and not in a match on "cr".
    QTest::newRow("a letter the code page lacks") << u"cr\u0107"_s << false << u"Depot"_s;
}

// Typed letters arrive as UTF-8; the names keep their file's bytes in either encoding.
void tst_ListLocate::typedAccentsLocateEitherEncoding()
{
    {
        std::ofstream out("accents.txd", std::ios::binary);
        out << "[DICTIONARY]\n[FILES]\n";
        // "\xC9" "cole": the hex escape ends before the letters.
        const char *const ecole = "\xC9"
                                  "cole";
        for (const char *name : {"Depot", "Caf\xC3\xA9", "Cr\xE8me", "Cafeteria", ecole, "\xC3\x89t\xC3\xA9"})
            out << test::classicFile(name, "X", {}, {"Id"});
    }
    QCOMPARE(test::importWhole("accents.txd", import::Layout::Classic)->result(), 1);
    auto w = fake(filesBrowse());
    w->open();
    // Depot is fourth in name order and off the first page, so it is reached by a search instead
    // of a click. No accented row expects it, so it marks a miss clearly.
    QVERIFY(locate(*w, 0, "Depot"));
    QFETCH(QString, typed);
    BrowseList &list = *w->frame->lists().at(0);
    // The helper above calls locateName, while this test needs the function for typed text, so it
    // builds the plan and posts the selection itself. The files key holds the name, so no column
    // is given.
    const LocatePlan plan = locatePlanFor(list.table().def(), *list.table().def().key(list.setup().sortKey));
    const bool found = locateTypedPrefix(list, plan, typed.toStdString());
    if (found)
        list.postNewSelection();
    QVERIFY(w->queue.run());
    QTEST(found, "found");
    QFETCH(QString, highlighted);
    // The control counts rows from 1 and the list's own rows from 0, hence the minus one. Raw
    // bytes are compared because a Windows-1252 name decoded as UTF-8 would lose its accent.
    const int row = w->controls.at(0)->highlightedRow();
    QCOMPARE(QByteArray::fromStdString(list.rows().at(static_cast<std::size_t>(row - 1)).cells.at(0)),
             highlighted.toLatin1());
}

void tst_ListLocate::pagingGoesOnFromTheLocatedRow()
{
    importDictionary();
    auto w = fake(filesBrowse());
    w->open();
    // The page is now Bank, Carrier, Customer, with the match on top. Paging down must continue at
    // Depot, which shows that the list reads on from the found row and not from the old first
    // page.
    QVERIFY(locate(*w, 0, "b"));
    w->controls.at(0)->postEvent(ListEvent::PageDown);
    QVERIFY(w->queue.run());
    QCOMPARE(w->names(0), (QStringList{u"Depot"_s, u"Items"_s, u"Orders"_s}));
    // Two steps up move the top row from Depot past Customer to Carrier, so reading backwards also
    // works from the new place.
    w->controls.at(0)->postEvent(ListEvent::ScrollUp);
    w->controls.at(0)->postEvent(ListEvent::ScrollUp);
    QVERIFY(w->queue.run());
    QCOMPARE(w->names(0), (QStringList{u"Carrier"_s, u"Customer"_s, u"Depot"_s}));
    QCOMPARE(w->highlighted(0), QStringLiteral("Carrier"));
}

void tst_ListLocate::keysLocateWithinTheHighlightedFile()
{
    importDictionary();
    auto w = fake(keysBrowse());
    w->open();
    // Orders was imported first, so its keys come first: Archive ByCustomer ByNumber, then
    // Items' ByOrder Catalog.
    QCOMPARE(w->highlighted(0), QStringLiteral("Archive"));
    QVERIFY(locate(*w, 0, "byn"));
    QCOMPARE(w->highlighted(0), QStringLiteral("ByNumber"));
    // The second list was not searched. It shows the components of ByNumber because the helper
    // posted the new selection and ran the queue.
    QCOMPARE(w->names(1), (QStringList{u"ORD:Number"_s, u"ORD:Customer"_s}));  // the components followed
    // Catalog is a key of Items, the next file: it is not found from a key of Orders.
    QVERIFY(!locate(*w, 0, "cat"));
    QCOMPARE(w->highlighted(0), QStringLiteral("ByNumber"));
    // Archive lies above the highlighted ByNumber, so the search covers the whole group and does
    // not just read on from the highlight.
    QVERIFY(locate(*w, 0, "a"));
    QCOMPARE(w->highlighted(0), QStringLiteral("Archive"));
}

void tst_ListLocate::componentsLocateByNameWithinTheirKey()
{
    importDictionary();
    auto w = fake(keysBrowse());
    w->open();
    // The list opens on Archive, so ByNumber has to be highlighted first for the second list to
    // hold ORD:Number and ORD:Customer.
    QVERIFY(locate(*w, 0, "ByNumber"));
    QCOMPARE(w->highlighted(1), QStringLiteral("ORD:Number"));
    QVERIFY(locate(*w, 1, "ord:cu"));
    QCOMPARE(w->highlighted(1), QStringLiteral("ORD:Customer"));
    QVERIFY(locate(*w, 1, "ORD:N"));
    QCOMPARE(w->highlighted(1), QStringLiteral("ORD:Number"));
    // ORD:Date is a component of Archive only.
    QVERIFY(!locate(*w, 1, "ORD:D"));
    QCOMPARE(w->highlighted(1), QStringLiteral("ORD:Number"));
    // A miss in the lower list must leave the upper one alone too, although the helper copied the
    // upper row to its record before searching.
    QCOMPARE(w->highlighted(0), QStringLiteral("ByNumber"));
}

void tst_ListLocate::historyWalksBackAndForward()
{
    PlaceHistory history;
    QVERIFY(!history.canGoBack() && !history.canGoForward());
    // A move records the place left behind. After these two calls Items and Orders lie behind,
    // with Orders the nearer, and nothing lies ahead.
    history.moved("Items", "Orders");
    history.moved("Orders", "Customer");
    // The argument is where the list stands now. It is kept for Forward, so Customer lies ahead
    // once Orders is returned.
    QCOMPARE(history.back("Customer"), std::optional<std::string>("Orders"));
    // The user scrolled to Depot by hand before going back: Forward returns to Customer, and
    // Back again to Depot, where the list was left.
    QCOMPARE(history.back("Depot"), std::optional<std::string>("Items"));
    QVERIFY(!history.canGoBack());
    // With nothing behind, the call must not store its argument either: the next Forward returns
    // Depot, and not the Items passed here.
    QCOMPARE(history.back("Items"), std::nullopt);
    QCOMPARE(history.forward("Items"), std::optional<std::string>("Depot"));
    QCOMPARE(history.forward("Depot"), std::optional<std::string>("Customer"));
    QVERIFY(!history.canGoForward());
    // A new step from the middle drops what lay ahead.
    QCOMPARE(history.back("Customer"), std::optional<std::string>("Depot"));
    // Customer lay ahead at this point and is dropped, while Items and Depot stay behind. The two
    // Back calls below therefore return Depot and then Items.
    history.moved("Depot", "Zone");
    QVERIFY(!history.canGoForward());
    QCOMPARE(history.back("Zone"), std::optional<std::string>("Depot"));
    QCOMPARE(history.back("Depot"), std::optional<std::string>("Items"));
}

// No application object is made: the tests drive fake controls and run the queue by hand, so they
// need no event loop.
QTEST_APPLESS_MAIN(tst_ListLocate)
#include "tst_list_locate.moc"
