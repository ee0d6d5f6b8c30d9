// Find's query core over a real imported dictionary: which records a query finds, in which
// order, with which text highlighted, and that the stored index is used only while the store is
// as the import left it.
#include "find/find_index.h"
#include "find/find_query.h"
#include "import/import_process.h"
#include "import/import_to_end.h"
#include "store/globals.h"
#include "store/table.h"
#include "support/import_run.h"
#include "support/store_probe.h"
#include "support/test_support.h"
#include "support/txd_text.h"

#include <QtTest>

using namespace schemix;
using namespace schemix::find;

namespace {

bool importFixture(const std::string &path) { return test::importWhole(path)->result() == 1; }

// Empty when the index stored is, byte for byte, the one built from the store's committed
// records; otherwise how it is not.
std::string storedIndexDiffers()
{
    std::string problem;
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::openCurrent(&problem);
    if (!snapshot)
        return problem;
    const std::optional<StoredIndex> built = indexToStore(*snapshot, &problem);
    if (!built)
        return problem;
    const std::optional<StoredIndex> stored = snapshot->storedIndex(built->format);
    if (!stored)
        return "no index of that format is stored";
    return stored->data == built->data ? std::string() : "the index stored is not the store's";
}

// "Field CUS:CustNumber FIE:FIELDNAME exact name": what a test row names a result by.
QString describe(const FindResult &result)
{
    return QString::fromUtf8(std::string(kindName(result.kind)) + ' ' + result.label + ' '
                             + std::string(columnName(result.column)) + ' '
                             + std::string(rankName(result.rank)));
}

QStringList texts(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromUtf8(item);
    return out;
}

QStringList labels(const std::vector<FindResult> &results)
{
    QStringList out;
    for (const FindResult &result : results)
        out << QString::fromStdString(result.label);
    return out;
}

}  // namespace

class tst_FindQuery : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void initTestCase();
    void cleanupTestCase();
    void firstResult_data();
    void firstResult();
    void ranksThenGroupsByKind();
    void limitKeepsTheBest();
    void storedIndexOnlyWhenItFits_data();
    void storedIndexOnlyWhenItFits();
    void importWithoutSearchIndex_data();
    void importWithoutSearchIndex();
    void storeEditedBySqlite3();
    void damagedIndexBytesAreRefusedOrRead();
    void storedIndexIsTheBuiltOne();
    void storedBytesAreThoseOfTheTables_data();
    void storedBytesAreThoseOfTheTables();
    void storeStillOpensWithTheIndexTable();
    void indexOfTheSameSizeIsWrittenOver();
    void abandonedImportKeepsTheIndexOfTheRecordsKept();
    void importReplacesAnIndexTableOfAnotherShape();
    void longPrefixNamesItsOwnFile_data();
    void longPrefixNamesItsOwnFile();

private:
    std::vector<FindResult> find(const std::string &query, std::size_t limit = 50);
    std::unique_ptr<test::ScratchDirectory> m_scratch;
    std::unique_ptr<store::Snapshot> m_snapshot;
    std::optional<FindIndex> m_index;
};

void tst_FindQuery::initTestCase()
{
    m_scratch = std::make_unique<test::ScratchDirectory>();
    initialiseGlobals();
    QVERIFY(importFixture(SCHEMIX_TEST_DATA "/find/find.txd"));
    std::string problem;
    m_snapshot = store::Snapshot::openCurrent(&problem);
    QVERIFY2(m_snapshot, problem.c_str());
    m_index = FindIndex::load(*m_snapshot, &problem);
    QVERIFY2(m_index, problem.c_str());
    QVERIFY(m_index->wasStored());
}

void tst_FindQuery::cleanupTestCase()
{
    m_snapshot.reset();
    m_scratch.reset();
}

std::vector<FindResult> tst_FindQuery::find(const std::string &query, std::size_t limit)
{
    return runQuery(*m_index, {query, limit});
}

void tst_FindQuery::firstResult_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("first");      // describe() of the first result; empty: none
    QTest::addColumn<QString>("highlight");  // the highlighted part of its text
    QTest::addColumn<int>("count");          // -1: not checked

    QTest::newRow("exact field name, any case, before the same name in another file")
        << "CUSTNUMBER"
        << "Field CUS:CustNumber FIE:FIELDNAME exact name"
        << "CustNumber" << -1;
    QTest::newRow("a letter finds the file whose name starts with it first")
        << "c"
        << "File Customer FIL:NAME name prefix"
        << "C" << -1;
    QTest::newRow("type in another column") << "short"
                                            << "Field CUS:NumberOfOrders FIE:TYPE other column"
                                            << "SHORT" << 1;
    QTest::newRow("picture") << "@d6"
                             << "Field ORD:OrderDate FIE:SCREENPICTURE other column"
                             << "@d6" << 1;
    QTest::newRow("message with quotes and a comma") << "\"legal\""
                                                     << "Field CUS:Company FIE:MESSAGE other column"
                                                     << "\"legal\"" << 1;
    QTest::newRow("help text") << "custno"
                               << "Field CUS:CustNumber FIE:HELP other column"
                               << "CUSTNO" << 1;
    QTest::newRow("driver of a file") << "flatx"
                                      << "File Orders FIL:DRIVER other column"
                                      << "FLATX" << 1;
    QTest::newRow("prefix:label keeps to the fields and keys of that prefix")
        << "CUS:Num"
        << "Field CUS:Number FIE:FIELDNAME name prefix"
        << "Num" << 5;
    QTest::newRow("prefix:label as written also finds key components")
        << "cus:custnumber"
        << "Field CUS:CustNumber FIE:FIELDNAME exact name"
        << "CustNumber" << 2;
    QTest::newRow("a prefix alone lists that file's fields and keys, and keys naming it")
        << "ord:"
        << "Field ORD:CustNumber FIE:FIELDNAME name prefix"
        << "" << 5;
    QTest::newRow("two words must both occur: the key with both components")
        << "company city"
        << "Key CUS:KeyCompany KEY:KEYNAME word start"
        << "Company" << 1;
    QTest::newRow("a second word may name the owning file") << "custnumber orders"
                                                            << "Field ORD:CustNumber FIE:FIELDNAME exact name"
                                                            << "CustNumber" << 3;
    QTest::newRow("words in two unrelated records find neither") << "orders lieferant"
                                                                 << ""
                                                                 << "" << 0;
    QTest::newRow("accents folded in a Windows-1252 name") << "grosse"
                                                           << "Field LIE:Größe FIE:FIELDNAME exact name"
                                                           << "Größe" << 1;
    QTest::newRow("accents typed match the folded name") << "GRÖSSE"
                                                         << "Field LIE:Größe FIE:FIELDNAME exact name"
                                                         << "Größe" << 1;
    QTest::newRow("a sharp s is matched whole by its first letter")
        << "gros"
        << "Field LIE:Größe FIE:FIELDNAME name prefix"
        << "Größ" << 1;
    QTest::newRow("accents folded in a UTF-8 message") << "cafe creme"
                                                       << "Field ORD:OrderDate FIE:MESSAGE other column"
                                                       << "Café" << 1;
    QTest::newRow("no match") << "zebra"
                              << ""
                              << "" << 0;
    QTest::newRow("SQL punctuation is only text") << "'; DROP TABLE Files; --"
                                                  << ""
                                                  << "" << 0;
    QTest::newRow("blanks only") << "   "
                                 << ""
                                 << "" << 0;
}

void tst_FindQuery::firstResult()
{
    QFETCH(QString, query);
    QFETCH(QString, first);
    QFETCH(QString, highlight);
    QFETCH(int, count);
    const std::vector<FindResult> results = find(query.toUtf8().toStdString());
    if (count >= 0)
        QCOMPARE(static_cast<int>(results.size()), count);
    if (first.isEmpty()) {
        QVERIFY(results.empty());
        return;
    }
    QVERIFY(!results.empty());
    QCOMPARE(describe(results.front()), first);
    const FindResult &best = results.front();
    QCOMPARE(QString::fromUtf8(best.text.substr(best.matchStart, best.matchLength)), highlight);
}

// Within Fields: exact name, name prefix, word starts (in the order of the matching word, then
// the dictionary's), a name holding it inside, another column; the file and the keys group apart.
void tst_FindQuery::ranksThenGroupsByKind()
{
    const std::vector<FindResult> results = find("number");
    QCOMPARE(labels(results),
             texts({"CUS:Number", "CUS:NumberOfOrders", "CUS:CustNumber", "ORD:OrderNumber", "ORD:CustNumber",
                    "CUS:Renumbered", "CUS:KeyCustNumber", "ORD:KeyOrderCust", "Customer -> Orders"}));
    QCOMPARE(results[2].rank, FindRank::WordStart);
    QCOMPARE(results[5].rank, FindRank::NameSubstring);
    const FindResult &key = results[7];
    QCOMPARE(describe(key), QStringLiteral("Key ORD:KeyOrderCust KFI:FIELDNAME other column"));
    QCOMPARE(key.fileId, 2);
    QCOMPARE(QString::fromStdString(key.file), QStringLiteral("Orders"));

    const std::vector<FindResult> relations = find("orders");
    QCOMPARE(relations.front().kind, FindKind::File);
    const FindResult &relation = relations.back();
    QCOMPARE(describe(relation), QStringLiteral("Relation Customer -> Orders REL:CHILDFILE exact name"));
    QCOMPARE(QString::fromStdString(relation.file), QStringLiteral("Customer"));
}

// The page holds the best results of every kind: a later key does not push out an exact field.
void tst_FindQuery::limitKeepsTheBest()
{
    QCOMPARE(labels(find("number", 3)), texts({"CUS:Number", "CUS:NumberOfOrders", "CUS:CustNumber"}));
    QCOMPARE(labels(find("cust", 2)), texts({"Customer", "CUS:CustNumber"}));
}

void tst_FindQuery::storedIndexOnlyWhenItFits_data()
{
    QTest::addColumn<QString>("change");  // SQL run on the store by another connection before loading
    QTest::addColumn<bool>("twice");      // imported twice by this program first
    QTest::addColumn<bool>("stored");     // the stored index is used
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("first");

    QTest::newRow("as the import left it") << "" << false << true << "renum"
                                           << "CUS:Renumbered";
    QTest::newRow("imported twice by one program") << "" << true << true << "renum"
                                                   << "CUS:Renumbered";
    QTest::newRow("a store from before the index: built in memory")
        << "DROP TABLE FindIndex" << false << false << "renum"
        << "CUS:Renumbered";
    QTest::newRow("a name changed since: the stale index is not used")
        << "UPDATE Fields SET FIELDNAME = 'Zebra' WHERE FIELDNAME = 'City'" << false << false << "zeb"
        << "CUS:Zebra";
    QTest::newRow("a name changed after a second import of the same program")
        << "UPDATE Fields SET FIELDNAME = 'Zebra' WHERE FIELDNAME = 'City'" << true << false << "zeb"
        << "CUS:Zebra";
    // The same number of rows, the same lengths, the same sums: only the text differs.
    QTest::newRow("a message swapped for one of the same length")
        << "UPDATE Fields SET MESSAGE = 'Zebrazoo number' WHERE MESSAGE = 'Customer number'" << false << false
        << "zebrazoo"
        << "CUS:CustNumber";
    QTest::newRow("changed by a writer that keeps its lock across commits")
        << "PRAGMA locking_mode=EXCLUSIVE; UPDATE Files SET DRIVER = 'DRVX'; "
           "UPDATE Fields SET FIELDNAME = 'Zebra' WHERE FIELDNAME = 'City'"
        << false << false << "zeb"
        << "CUS:Zebra";
    QTest::newRow("changed in write-ahead-log mode and switched back")
        << "PRAGMA journal_mode=WAL; UPDATE Fields SET FIELDNAME = 'Zebra' WHERE FIELDNAME = 'City'; "
           "PRAGMA journal_mode=DELETE"
        << false << false << "zeb"
        << "CUS:Zebra";
    // Each raises the stamp along with the change counter, so that only the bytes are wrong.
    QTest::newRow("a damaged index is refused")
        << "UPDATE FindIndex SET data = substr(data, 1, 30), stamp = stamp + 1" << false << false << "renum"
        << "CUS:Renumbered";
    QTest::newRow("an index of another format is passed over")
        << "UPDATE FindIndex SET format = format + 1, stamp = stamp + 1" << false << false << "renum"
        << "CUS:Renumbered";
}

void tst_FindQuery::storedIndexOnlyWhenItFits()
{
    QFETCH(QString, change);
    QFETCH(bool, twice);
    QFETCH(bool, stored);
    QFETCH(QString, query);
    QFETCH(QString, first);
    test::ScratchDirectory scratch;
    QVERIFY(importFixture(SCHEMIX_TEST_DATA "/find/find.txd"));
    if (twice)
        QVERIFY(importFixture(SCHEMIX_TEST_DATA "/find/find.txd"));
    if (!change.isEmpty())
        test::sqlOnStore(change.toStdString());
    std::string problem;
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::openCurrent(&problem);
    QVERIFY2(snapshot, problem.c_str());
    const std::optional<FindIndex> index = FindIndex::load(*snapshot, nullptr);
    QVERIFY(index);
    QCOMPARE(index->wasStored(), stored);
    const std::vector<FindResult> results = runQuery(*index, {query.toStdString(), 50});
    QVERIFY(!results.empty());
    QCOMPARE(QString::fromStdString(results.front().label), first);
}

// An import told that nobody searches its store writes no index, and leaves the one of an
// earlier import stale: find builds its own from the records.
void tst_FindQuery::importWithoutSearchIndex_data()
{
    QTest::addColumn<bool>("indexedFirst");  // an import with the index ran before
    QTest::newRow("into a new store") << false;
    QTest::newRow("over an import with the index") << true;
}

void tst_FindQuery::importWithoutSearchIndex()
{
    QFETCH(bool, indexedFirst);
    test::ScratchDirectory scratch;
    if (indexedFirst)
        QVERIFY(importFixture(SCHEMIX_TEST_DATA "/find/find.txd"));
    import::ImportProcess process(
        import::ImportOptions{.txdPath = SCHEMIX_TEST_DATA "/find/find.txd", .searchIndex = false});
    QCOMPARE(import::importToEnd(process), import::ImportEnd::Completed);
    std::string problem;
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::openCurrent(&problem);
    QVERIFY2(snapshot, problem.c_str());
    const std::optional<FindIndex> index = FindIndex::load(*snapshot, nullptr);
    QVERIFY(index && !index->wasStored());
    const std::vector<FindResult> results = runQuery(*index, {"renum", 50});
    QVERIFY(!results.empty());
    QCOMPARE(results.front().label, "CUS:Renumbered");
}

// The sqlite3 tool edits the store after the import: find answers from the records as they are.
void tst_FindQuery::storeEditedBySqlite3()
{
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty())
        QSKIP("sqlite3 is not installed (scripts/setup installs it)");
    test::ScratchDirectory scratch;
    QVERIFY(importFixture(SCHEMIX_TEST_DATA "/find/find.txd"));
    QProcess tool;
    tool.start(sqlite3, {QString::fromStdString(store::storeFileName()),
                         QStringLiteral("UPDATE Fields SET MESSAGE = 'Quagga herd' WHERE FIELDNAME = 'City'")});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 0);
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::openCurrent(nullptr);
    QVERIFY(snapshot);
    const std::optional<FindIndex> index = FindIndex::load(*snapshot, nullptr);
    QVERIFY(index);
    QVERIFY(!index->wasStored());
    const std::vector<FindResult> results = runQuery(*index, {"quagga", 50});
    QCOMPARE(results.size(), 1u);
    QCOMPARE(QString::fromStdString(results.front().label), QStringLiteral("CUS:City"));
    QCOMPARE(results.front().column, FindColumn::FieldMessage);
}

// Whatever byte of a stored index is spoiled, loading it refuses it or gives an index that the
// queries read within its bounds (the sanitizers would tell otherwise); the whole bytes still
// give the built index's answers.
void tst_FindQuery::damagedIndexBytesAreRefusedOrRead()
{
    const std::optional<StoredIndex> stored = indexToStore(*m_snapshot, nullptr);
    QVERIFY(stored);
    const std::optional<FindIndex> whole = FindIndex::unpacked(stored->data);
    QVERIFY(whole);
    QCOMPARE(runQuery(*whole, {"number cust", 500}).size(), runQuery(*m_index, {"number cust", 500}).size());
    int refused = 0;
    for (std::size_t at = 0; at < stored->data.size(); ++at)
        for (const unsigned char spoil : {0xFFu, 0x01u}) {
            std::string bytes = stored->data;
            bytes[at] = static_cast<char>(static_cast<unsigned char>(bytes[at]) ^ spoil);
            const std::optional<FindIndex> index = FindIndex::unpacked(std::move(bytes));
            if (!index) {
                ++refused;
                continue;
            }
            for (const char *query : {"c", "number cust", "cus:num", "é"})
                (void)runQuery(*index, {query, 500});
        }
    QVERIFY(refused > 0);
    for (const std::size_t size : {std::size_t{0}, std::size_t{30}, stored->data.size() - 1})
        QVERIFY(!FindIndex::unpacked(stored->data.substr(0, size)));
}

// The index the import stored is the one a build from the same records makes.
void tst_FindQuery::storedIndexIsTheBuiltOne()
{
    const std::optional<FindIndex> built = FindIndex::build(*m_snapshot, nullptr);
    QVERIFY(built);
    QVERIFY(!built->wasStored());
    const auto full = [](const FindResult &r) {
        return describe(r) + u' ' + QString::fromStdString(r.file + ' ' + r.text) + u' '
               + QString::number(r.matchStart) + u' ' + QString::number(r.matchLength) + u' '
               + QString::number(r.component);
    };
    for (const char *query : {"c", "number cust", "cus:num", "city", "orders", "@d6", "x", "é", "keycomp"}) {
        QStringList fromStored, fromBuilt;
        for (const FindResult &r : runQuery(*m_index, {query, 500}))
            fromStored << full(r);
        for (const FindResult &r : runQuery(*built, {query, 500}))
            fromBuilt << full(r);
        QCOMPARE(fromStored, fromBuilt);
    }
}

void tst_FindQuery::storedBytesAreThoseOfTheTables_data()
{
    QTest::addColumn<QString>("txd");     // none: a generated dictionary of 2,000 fields
    QTest::addColumn<int>("slices");      // cancelled after that many slices; 0: imported whole
    QTest::addColumn<QString>("before");  // run on the store of a first import of the same file
    const QString fixture = QStringLiteral(SCHEMIX_TEST_DATA "/find/find.txd");
    QTest::newRow("find fixture") << fixture << 0 << QString();
    QTest::newRow("2,000 fields, cancelled half way") << QString() << 20 << QString();
    // The store passes over a field whose type another field has: the index holds only those kept.
    QTest::newRow("find fixture, fields refused by another program's index")
        << fixture << 0
        << QStringLiteral("DELETE FROM Fields; CREATE UNIQUE INDEX OneOfEachType ON Fields (TYPE)");
    for (const char *layout : {"classic", "later"}) {
        const QDir fixtures(QStringLiteral(SCHEMIX_TEST_DATA "/import/") + QLatin1String(layout));
        for (const QString &name : fixtures.entryList({QStringLiteral("*.txd")}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(QLatin1String(layout) + u'/' + name))
                << fixtures.filePath(name) << 0 << QString();
    }
}

// The import builds the index from the records it kept, not from the tables: what it stores is,
// byte for byte, what a build from the committed tables and kept prefixes makes.
void tst_FindQuery::storedBytesAreThoseOfTheTables()
{
    QFETCH(QString, txd);
    QFETCH(int, slices);
    QFETCH(QString, before);
    test::ScratchDirectory scratch;
    if (txd.isEmpty()) {
        scratch.write("generated.txd", test::classicDictionary(2000));
        txd = QStringLiteral("generated.txd");
    }
    std::int32_t fieldsRead = 0;
    if (!before.isEmpty()) {
        const auto first = test::importWhole(txd.toStdString());
        QVERIFY(first->isCommitted());
        fieldsRead = first->count(DictTable::Fields);
        store::closeAllStores();
        test::sqlOnStore(before.toStdString());
    }
    {
        import::ImportProcess process({txd.toStdString(), import::Layout::Auto});
        if (slices == 0) {
            QCOMPARE(test::runSlices(process), import::SliceOutcome::Completed);
        } else {
            QCOMPARE(test::runSlices(process, slices), import::SliceOutcome::Running);
            process.cancel();
        }
        process.finish();
        QVERIFY2(process.isCommitted(), process.problem().c_str());
        if (!before.isEmpty())
            QVERIFY(process.count(DictTable::Fields) < fieldsRead);
    }
    const std::string differs = storedIndexDiffers();
    QVERIFY2(differs.empty(), differs.c_str());
}

// An import whose index has the size of the one stored writes its bytes over the old ones in
// place: what is stored is still, byte for byte, the index of the records it kept.
void tst_FindQuery::indexOfTheSameSizeIsWrittenOver()
{
    test::ScratchDirectory scratch;
    // Two imports: from the second on, the stamp takes a byte of the row, as the next one's does.
    QVERIFY(importFixture(SCHEMIX_TEST_DATA "/find/find.txd"));
    QVERIFY(importFixture(SCHEMIX_TEST_DATA "/find/find.txd"));
    store::closeAllStores();
    test::sqlOnStore("UPDATE FindIndex SET data = zeroblob(length(data))");  // other bytes, same size
    QVERIFY(importFixture(SCHEMIX_TEST_DATA "/find/find.txd"));
    QCOMPARE(test::sqlOnStore("SELECT count(*) FROM FindIndex"), std::string("1"));
    const std::string differs = storedIndexDiffers();
    QVERIFY2(differs.empty(), differs.c_str());
}

// The opening checks look at the five tables only: the index table beside them is no fault.
void tst_FindQuery::storeStillOpensWithTheIndexTable()
{
    QCOMPARE(test::sqlOnStore("SELECT count(*) FROM FindIndex"), std::string("1"));
    QVERIFY(test::everyTableOpens());
}

// An import abandoned half way keeps the dictionary from before, and the index with it: the
// index is written in the import's transaction, never beside it.
void tst_FindQuery::abandonedImportKeepsTheIndexOfTheRecordsKept()
{
    test::ScratchDirectory scratch;
    QVERIFY(importFixture(SCHEMIX_TEST_DATA "/find/find.txd"));
    std::string other = "Zebra                    FILE,DRIVER('DRVX'),PRE(ZEB)\n"
                        "Record                   RECORD\n";
    for (int field = 1; field <= 400; ++field)
        other += "Stripe" + std::to_string(field) + std::string(21, ' ') + "LONG\n\n";
    scratch.write("zebra.txd", other);
    {
        import::ImportProcess process({"zebra.txd", import::Layout::Classic});
        QCOMPARE(test::runSlices(process, 3), import::SliceOutcome::Running);
        process.abandon();
        QVERIFY(process.isFinished());
    }
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::openCurrent(nullptr);
    QVERIFY(snapshot);
    const std::optional<FindIndex> index = FindIndex::load(*snapshot, nullptr);
    QVERIFY(index);
    QVERIFY(index->wasStored());
    QVERIFY(runQuery(*index, {"zebra", 50}).empty());
    QCOMPARE(QString::fromStdString(runQuery(*index, {"renum", 50}).front().label),
             QStringLiteral("CUS:Renumbered"));
}

// A FindIndex table of other columns (another version of the program) does not stop an import.
void tst_FindQuery::importReplacesAnIndexTableOfAnotherShape()
{
    test::ScratchDirectory scratch;
    QVERIFY(importFixture(SCHEMIX_TEST_DATA "/find/find.txd"));
    QCOMPARE(test::sqlOnStore("DROP TABLE FindIndex; CREATE TABLE FindIndex (words TEXT); SELECT 1"),
             std::string("1"));
    QVERIFY(importFixture(SCHEMIX_TEST_DATA "/find/find.txd"));
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::openCurrent(nullptr);
    QVERIFY(snapshot);
    const std::optional<FindIndex> index = FindIndex::load(*snapshot, nullptr);
    QVERIFY(index);
    QVERIFY(index->wasStored());
}

void tst_FindQuery::longPrefixNamesItsOwnFile_data()
{
    QTest::addColumn<QString>("txd");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");  // kind, owning file and label of each result
    for (const char *layout : {"classic", "later"}) {
        const QString txd =
            QStringLiteral(SCHEMIX_TEST_DATA "/import/%1/long_prefixes.txd").arg(QLatin1String(layout));
        const auto row = [&](const char *name) { return QByteArray(layout) + ": " + name; };
        QTest::newRow(row("four letters, of two files whose prefixes begin alike"))
            << txd << "CUR1:Amount" << texts({"Field Enrolment CUR1:Amount"});
        QTest::newRow(row("five letters")) << txd << "curso:amount" << texts({"Field Course CURSO:Amount"});
        QTest::newRow(row("three letters that are a whole prefix"))
            << txd << "CUR:Amount" << texts({"Field Currency CUR:Amount"});
        QTest::newRow(row("no whole prefix: the files of its first three letters"))
            << txd << "CUR9:Amount"
            << texts({"Field Currency CUR:Amount", "Field Course CURSO:Amount", "Field Enrolment CUR1:Amount"});
        QTest::newRow(row("a key of a long prefix")) << txd << "STUD:ByN" << texts({"Key Student STUD:ByName"});
    }
}

void tst_FindQuery::longPrefixNamesItsOwnFile()
{
    QFETCH(QString, txd);
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    test::ScratchDirectory scratch;
    QVERIFY(importFixture(txd.toStdString()));
    std::string problem;
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::openCurrent(&problem);
    QVERIFY2(snapshot, problem.c_str());
    const std::optional<FindIndex> index = FindIndex::load(*snapshot, &problem);
    QVERIFY2(index, problem.c_str());
    QStringList results;
    for (const FindResult &result : runQuery(*index, {query.toStdString(), 50}))
        results << QString::fromStdString(std::string(kindName(result.kind)) + ' ' + result.file + ' '
                                          + result.label);
    QCOMPARE(results, found);
}

QTEST_GUILESS_MAIN(tst_FindQuery)
#include "tst_find_query.moc"
