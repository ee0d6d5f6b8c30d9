// The dictionary read back from a store: what each record becomes, texts decoded, records that
// belong nowhere counted, and a store that is missing or damaged left exactly as it was.
#include "model/store_reader.h"
#include "store/table_def.h"

#include "support/dictionary_fixture.h"
#include "support/store_probe.h"
#include "support/test_support.h"

#include <QDateTime>

#include <algorithm>
#include <map>
#include <vector>

using namespace schemix;
namespace fs = std::filesystem;

// Each test sets up a scratch directory, imports a sample dictionary or writes a file there,
// sometimes changes the store with plain SQL, and then reads it back. Most reads go through
// readDictionary, while one test walks the field records through a snapshot. The import and the
// SQL have to come before the read under test, and each test repeats the import for itself, so no
// result hangs on the order of the tests.
class tst_StoreReader : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void readsWhatTheImportStored();
    void decodesWindows1252();
    void resolvesLongPrefixes_data();
    void resolvesLongPrefixes();
    void countsStrayRecords();
    void readsRecordsOfSomeFiles_data();
    void readsRecordsOfSomeFiles();
    void readsTheImportSource_data();
    void readsTheImportSource();
    void refusesWithoutChanging_data();
    void refusesWithoutChanging();
};

void tst_StoreReader::readsWhatTheImportStored()
{
    // Declared before the import so that the store is made in here, and so that the directory
    // outlives the dictionary read from it.
    test::ScratchDirectory scratch;
    const auto dictionary = test::importedDictionary(test::dataFile("import/later/order_entry.txd"));
    QVERIFY(dictionary);
    QCOMPARE(dictionary->files.size(), std::size_t(2));
    // The lookup has to see past the blanks on both sides of the name.
    const model::File *customer = dictionary->fileNamed("  customer ");
    QVERIFY(customer);
    QCOMPARE(customer->prefix, "CUS");
    // One flag is expected to be off, so a reader that simply set all of them would fail here.
    QVERIFY(customer->create && customer->bindable && customer->threaded && !customer->reclaim);
    QCOMPARE(customer->fields.size(), std::size_t(7));
    QCOMPARE(customer->fields[2].label, "CustNumber");
    QCOMPARE(customer->fields[2].message, "Customer number");

    const model::Key *byCity = customer->keyNamed("CUS:ByCity");
    QVERIFY(byCity);
    // Components keep their prefix and their order in the key: the vectors compare element by
    // element, so City after Company would fail.
    QCOMPARE(byCity->components, (std::vector<std::string>{"CUS:City", "CUS:Company"}));
    QVERIFY(!byCity->unique && !byCity->caseSensitive && !byCity->primary);
    // Addresses are compared, not labels: the lookup must hand out the field inside the file's own
    // list. "CUS:City" is the last of the seven fields, index 6.
    QCOMPARE(customer->fieldNamed(byCity->components[0]), &customer->fields[6]);
    const model::File *orders = dictionary->fileNamed("Orders");
    // A key text may carry a sign for its direction. The lookup drops the minus and the prefix
    // before it compares the label.
    QVERIFY(orders && orders->fieldNamed("-ORD:OrderDate"));
    QCOMPARE(orders->keys.back().kind, "DYNAMIC INDEX");

    QCOMPARE(dictionary->relations.size(), std::size_t(3));
    QCOMPARE(dictionary->relations[0].updateRule, 'C');
    QCOMPARE(dictionary->relations[0].deleteRule, 'R');
    // A relation without an update rule reads as a blank, not as a zero character.
    QCOMPARE(dictionary->relations[2].updateRule, ' ');
    QCOMPARE(dictionary->strayRecords, 0);
}

void tst_StoreReader::decodesWindows1252()
{
    test::ScratchDirectory scratch;
    const auto dictionary = test::importedDictionary(test::dataFile("import/classic/windows1252.txd"));
    QVERIFY(dictionary);
    // The expected bytes are UTF-8: É is c3 89 and è is c3 a8, two bytes each where Windows-1252
    // has one. A hex escape swallows any hex digit after it, which l and v are not.
    QCOMPARE(dictionary->files.at(0).label, "\xc3\x89l\xc3\xa8ve");  // Élève
    QCOMPARE(dictionary->files.at(0).fields.at(0).label, "ELE:Pr\xc3\xa9nom");
}

void tst_StoreReader::resolvesLongPrefixes_data()
{
    QTest::addColumn<QString>("txd");
    QTest::addColumn<QString>("sql");  // run on the store before it is read
    // Two layouts times three states of the side table give six rows, and all six must lead to the
    // same prefixes.
    for (const char *layout : {"classic", "later"}) {
        const QString txd = QString::fromStdString(
            test::dataFile(std::string("import/") + layout + "/long_prefixes.txd").string());
        // An empty text means that no SQL is run, so the side table stays as the import wrote it.
        QTest::newRow(qPrintable(QStringLiteral("%1, as imported").arg(QLatin1String(layout))))
            << txd << QString();
        QTest::newRow(qPrintable(
            QStringLiteral("%1, prefixes inferred without the side table").arg(QLatin1String(layout))))
            << txd << "DROP TABLE FilePrefixes";
        // Every row of the side table gets the same prefix and a file name that matches none of
        // the files. A reader that believed it would report XYZW where CUR, CURSO, CUR1 and STUD
        // are expected.
        QTest::newRow(
            qPrintable(QStringLiteral("%1, a side table that no longer fits").arg(QLatin1String(layout))))
            << txd << "UPDATE FilePrefixes SET PREFIX = 'XYZW', NAME = 'Gone'";
    }
}

// Every component names a field of its key's file and every relation a key of each of its files,
// whether the prefix has three, four or five letters and whether the import kept it.
void tst_StoreReader::resolvesLongPrefixes()
{
    QFETCH(QString, txd);
    QFETCH(QString, sql);
    test::ScratchDirectory scratch;
    // The dictionary returned here is dropped on purpose: the store may still be changed below,
    // and the read after that change is the one under test.
    QVERIFY(test::importedDictionary(txd.toStdString()));
    if (!sql.isEmpty())
        test::sqlOnStore(sql.toStdString());
    std::string problem;
    const auto dictionary = model::readDictionary(store::storeFileName(), &problem);
    // A failed QVERIFY2 leaves the function, so the lines below can count on a dictionary.
    QVERIFY2(dictionary, problem.c_str());
    std::vector<std::string> prefixes;
    for (const model::File &file : dictionary->files) {
        prefixes.push_back(file.prefix);
        for (const model::Key &key : file.keys)
            for (const std::string &component : key.components)
                QVERIFY2(file.fieldNamed(component), (file.label + ": " + component).c_str());
    }
    // The first three files share their first three letters, so only the whole prefix tells them
    // apart. The order of the files is checked as well.
    QCOMPARE(prefixes, (std::vector<std::string>{"CUR", "CURSO", "CUR1", "STUD"}));
    // The short form is kept beside the whole one: this file has "CUR1" as its prefix and "CUR" as
    // what its record stores.
    QCOMPARE(dictionary->files[2].storedPrefix, "CUR");
    for (const model::Relation &relation : dictionary->relations) {
        const model::File *parent = dictionary->fileNamed(relation.parentFile);
        const model::File *child = dictionary->fileNamed(relation.childFile);
        // Both files must be found before their keys are looked up through these pointers.
        QVERIFY(parent && child);
        QVERIFY2(parent->keyNamed(relation.parentKey), relation.parentKey.c_str());
        QVERIFY2(child->keyNamed(relation.childKey), relation.childKey.c_str());
    }
    const model::File *enrolment = dictionary->fileNamed("Enrolment");
    QCOMPARE(enrolment->fieldNamed("-CUR1:Enrolled"), &enrolment->fields[3]);
    // The text is in lower case and the prefix in capitals, so this also checks that case does not
    // count.
    QCOMPARE(dictionary->filesWithPrefix("cur1"), (std::vector<const model::File *>{enrolment}));
    // "CUR" is a whole prefix itself, so one file answers to it although three begin with those
    // letters.
    QCOMPARE(dictionary->filesWithPrefix("CUR").size(), std::size_t(1));
    // No file has "CUR7" as its whole prefix, so the first three letters decide and CUR, CURSO and
    // CUR1 all answer.
    QCOMPARE(dictionary->filesWithPrefix("CUR7").size(), std::size_t(3));
}

void tst_StoreReader::readsTheImportSource_data()
{
    QTest::addColumn<QString>("sql");  // run on the store after the import
    QTest::addColumn<bool>("known");
    QTest::newRow("as imported") << QString() << true;
    QTest::newRow("a store without the table") << u"DROP TABLE ImportSource"_qs << false;
    // An import of a program that does not know the table moves the stamp on and leaves it be.
    QTest::newRow("left behind by a later import") << u"PRAGMA user_version = 99"_qs << false;
    // The table is there but lacks the expected columns. The dictionary must still be read, with
    // its source unknown.
    QTest::newRow("a table of another shape")
        << u"DROP TABLE ImportSource; CREATE TABLE ImportSource (X TEXT)"_qs << false;
}

// The import keeps the TXD file's name and its time; a row that is not the last import's is not read.
void tst_StoreReader::readsTheImportSource()
{
    QFETCH(QString, sql);
    QFETCH(bool, known);
    test::ScratchDirectory scratch;
    // A second of slack on either side: a time kept in whole seconds, such as 12:00:05 for
    // 12:00:05.7, would otherwise seem to lie before the import.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    QVERIFY(test::importedDictionary(test::dataFile("import/later/order_entry.txd")));
    if (!sql.isEmpty())
        test::sqlOnStore(sql.toStdString());
    std::string problem;
    const auto dictionary = model::readDictionary(store::storeFileName(), &problem);
    // This has to hold in the rows without a usable source too: its absence is not a failure of
    // the read.
    QVERIFY2(dictionary, problem.c_str());
    QCOMPARE(dictionary->source.known(), known);
    // Without a known source there is no name or time to compare.
    if (!known)
        return;
    // The bare name is kept, without the directories the import was given.
    QCOMPARE(dictionary->source.txdName, "order_entry.txd");
    const QDateTime imported = QDateTime::fromString(QString::fromStdString(dictionary->source.imported),
                                                     Qt::ISODate);
    QVERIFY2(imported.isValid() && imported >= before && imported <= QDateTime::currentDateTimeUtc().addSecs(1),
             dictionary->source.imported.c_str());
}

// Fields and keys whose file is gone and components whose key is gone are counted, not shown.
void tst_StoreReader::countsStrayRecords()
{
    test::ScratchDirectory scratch;
    QVERIFY(test::importedDictionary(test::dataFile("import/later/order_entry.txd")));
    // The statements cut three kinds of tie: a field from its file, a key from its file and a
    // component from its key. The key's own component is not touched, yet it becomes stray along
    // with the key.
    test::sqlOnStore("UPDATE Fields SET FILEID = 99 WHERE SYSID = 1;"
                     "UPDATE Keys SET FILEID = 0 WHERE SYSID = 2;"
                     "UPDATE KeyFields SET KEYID = 77 WHERE SYSID = 5;");
    std::string problem;
    const auto dictionary = model::readDictionary(store::storeFileName(), &problem);
    QVERIFY2(dictionary, problem.c_str());
    QCOMPARE(dictionary->strayRecords, 4);  // the field, the key, its one component, and KFI 5
    // The file had seven fields as imported, and the one moved away leaves six.
    QCOMPARE(dictionary->files[0].fields.size(), std::size_t(6));
    QVERIFY(!dictionary->files[0].keyNamed("KeyCompany"));
}

void tst_StoreReader::readsRecordsOfSomeFiles_data()
{
    QTest::addColumn<std::vector<std::int64_t>>("files");  // FIL:SYSIDs, as given
    QTest::newRow("none") << std::vector<std::int64_t>{};
    QTest::newRow("one file: looked up by its key") << std::vector<std::int64_t>{7};
    // File 40 is asked for twice but its records may come once, and the order of the request must
    // not show in the result.
    QTest::newRow("a few, unordered and twice") << std::vector<std::int64_t>{40, 3, 40, 12};
    // Neither map gets an entry for such a file, so two empty maps are compared.
    QTest::newRow("one that is not there") << std::vector<std::int64_t>{9999};
    std::vector<std::int64_t> most;
    for (std::int64_t file = 1; file <= 100; ++file)
        most.push_back(file);
    QTest::newRow("most of them: the table read in order") << most;
}

// A read of some files' fields hands out what a read of all of them does for those files, in
// the same order, however the store finds them.
void tst_StoreReader::readsRecordsOfSomeFiles()
{
    QFETCH(std::vector<std::int64_t>, files);
    test::ScratchDirectory scratch;
    QVERIFY(test::importedDictionary(test::dataFile("writers/wide_export.txd")));
    std::string problem;
    // Both reads below use this one snapshot, so they look at the same state of the store.
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::openCurrent(&problem);
    QVERIFY2(snapshot, problem.c_str());
    const auto wanted = [&](std::int64_t file) {
        return std::find(files.begin(), files.end(), file) != files.end();
    };
    // The map sorts by file, so the order in which files are visited does not count, while the
    // vectors keep the order of the records within a file.
    std::map<std::int64_t, std::vector<int>> expected, read;  // FIL:SYSID -> FIE:SYSIDs in order
    // The expectation comes from a full pass filtered by hand. It meets each record once, however
    // often its file was asked for.
    QVERIFY(snapshot->forEach<FieldsRecord>([&](const FieldsRecord &r) {
        if (wanted(r.FILEID))
            expected[r.FILEID].push_back(r.SYSID);
    }));
    // The same records fetched by the key on the file number, with the list handed over unsorted
    // and with its duplicates.
    QVERIFY(snapshot->forEachWhere<FieldsRecord>(*tables::fields().key("FIE:FILEFOREIGNKEY"), files,
                                                 [&](const FieldsRecord &r) {
                                                     read[r.FILEID].push_back(r.SYSID);
                                                 }));
    QCOMPARE(read, expected);
}

void tst_StoreReader::refusesWithoutChanging_data()
{
    QTest::addColumn<QByteArray>("contents");  // empty: no file at all
    QTest::addColumn<QString>("sql");          // run on a real store before reading
    QTest::newRow("no store: none is created") << QByteArray() << QString();
    QTest::newRow("not a database") << QByteArray("just some text, no SQLite header\n") << QString();
    // "store" is a marker and not file contents: the test sees it and makes a real store by an
    // import.
    QTest::newRow("a table missing: not re-created") << QByteArray("store") << "DROP TABLE Relations";
}

void tst_StoreReader::refusesWithoutChanging()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, sql);
    test::ScratchDirectory scratch;
    const std::string path = store::storeFileName();
    if (contents == "store") {
        QVERIFY(test::importedDictionary(test::dataFile("import/later/order_entry.txd")));
        test::sqlOnStore(sql.toStdString());
    } else if (!contents.isEmpty()) {
        scratch.write(path, contents.toStdString());
    }
    // Taken after the SQL and just before the read, so that a later difference can come only from
    // the read. A missing file counts as empty.
    const std::string before = fs::exists(path) ? test::readFile(path) : std::string();

    std::string problem;
    QVERIFY(!model::readDictionary(path, &problem));
    // A refusal has to say why, besides returning nothing.
    QVERIFY(!problem.empty());
    // With no file at the start the check is that there is still none, since opening a database
    // with leave to create can leave one behind.
    if (contents.isEmpty())
        QVERIFY(!fs::exists(path));
    else
        QCOMPARE(test::readFile(path), before);
}

QTEST_GUILESS_MAIN(tst_StoreReader)
#include "tst_store_reader.moc"
