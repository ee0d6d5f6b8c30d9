// The store's read path: typed records handed out as values in key order, one read transaction
// across the tables, the opening checks first, FindIndex optional, and reads on a worker thread
// beside the program's own connection; the whole-file check made alongside a reader.
#include "platform/sqlite/sqlite.h"
#include "store/globals.h"
#include "store/internal/side_soundness.h"
#include "store/snapshot.h"
#include "store/store_error.h"
#include "store/table.h"
#include "support/store_probe.h"
#include "support/store_test_case.h"
#include "support/test_support.h"

#include <QtTest>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <sqlite3.h>

using namespace schemix;
using namespace schemix::store;
using test::sqlOnStore;
using namespace Qt::StringLiterals;

namespace {

void addFile(std::int16_t sysid, std::string_view name)
{
    test::fillFile(sysid, name);
    QCOMPARE(Files().add(), 0);
}

// The SYSIDs and names of Files as a snapshot reads them.
QStringList filesOf(Snapshot &snapshot, const KeyDef &key = tables::files().primaryKey())
{
    QStringList files;
    const bool read = snapshot.forEach<FilesRecord>(key, [&](const FilesRecord &r) {
        files << QString::number(r.SYSID) + u':' + QString::fromStdString(r.NAME.str());
    });
    return read ? files : QStringList{QStringLiteral("read failed")};
}

// The whole check, and the check in shares taken by two connections and by more connections
// than there are shares (some take none).
constexpr std::pair<SideSoundness::Parts, unsigned> kCheckForms[] = {{SideSoundness::Parts::Whole, 1},
                                                                     {SideSoundness::Parts::Split, 2},
                                                                     {SideSoundness::Parts::Split, 24}};

}  // namespace

class tst_Snapshot : public test::StoreTestCase {
    Q_OBJECT

private slots:
    void init()
    {
        StoreTestCase::init();
        QVERIFY(test::createEveryTable());
        QCOMPARE(Files().open(AccessMode::SharedReadWrite), 0);
        addFile(3, "beta");
        addFile(1, "Gamma");
        addFile(2, "alpha");
    }

    void readsValuesInKeyOrderWithoutTheBuffers();
    void readsOneStateOfTheStore();
    void storeInWriteAheadLogModeWrittenWhileReadIsRefused_data();
    void storeInWriteAheadLogModeWrittenWhileReadIsRefused();
    void checksTheTablesItReadsFirst_data();
    void checksTheTablesItReadsFirst();
    void readsOnlyTheTablesItChecked();
    void readsByLabelWhatTheDictionaryMatches_data();
    void readsByLabelWhatTheDictionaryMatches();
    void findIndexIsOptional();
    void readsOnAWorkerThreadBesideTheProgramsConnection();
    void soundnessCheckedAlongsideRefusesWhatBeforeRefuses_data();
    void soundnessCheckedAlongsideRefusesWhatBeforeRefuses();
    void sideCheckVouchesOnlyForTheFileTheReaderSees();
    void sideCheckInPartsFindsWhatTheWholeCheckFinds_data();
    void sideCheckInPartsFindsWhatTheWholeCheckFinds();
};

void tst_Snapshot::readsValuesInKeyOrderWithoutTheBuffers()
{
    clearRecord(FIL);
    FIL.NAME = "in the buffer";
    std::string problem;
    const std::unique_ptr<Snapshot> snapshot = Snapshot::openCurrent(&problem);
    QVERIFY2(snapshot, problem.c_str());
    QCOMPARE(filesOf(*snapshot), (QStringList{u"1:Gamma"_s, u"2:alpha"_s, u"3:beta"_s}));
    QCOMPARE(filesOf(*snapshot, *tables::files().key("FIL:FILENAMEKEY")),
             (QStringList{u"2:alpha"_s, u"3:beta"_s, u"1:Gamma"_s}));
    const std::optional<std::vector<FilesRecord>> all = snapshot->all<FilesRecord>();
    QVERIFY(all && all->size() == 3);
    QCOMPARE(all->back().NAME.str(), std::string("beta"));
    QCOMPARE(FIL.NAME.str(), std::string("in the buffer"));  // the shared buffer is left alone
}

// While a snapshot lives, its reads all see the state it began with: a writer of another
// program cannot commit in between (the store keeps its rollback journal), and the snapshot's
// second read of a table gives what its first gave.
void tst_Snapshot::readsOneStateOfTheStore()
{
    Files().close();  // the snapshot reads on a connection of its own
    std::unique_ptr<Snapshot> snapshot = Snapshot::openCurrent(nullptr);
    QVERIFY(snapshot);
    const QStringList first = filesOf(*snapshot);
    sqlOnStore("UPDATE Files SET NAME = 'changed'");  // busy: refused
    QCOMPARE(filesOf(*snapshot), first);
    QVERIFY(snapshot->stillWhole());
    snapshot.reset();
    QCOMPARE(QString::fromStdString(
                 sqlOnStore("SELECT group_concat(NAME) FROM (SELECT NAME FROM Files ORDER BY SYSID)")),
             u"Gamma,alpha,beta"_s);
}

// A store that another tool switched to write-ahead logging is read immutable, without the locks
// that keep a writer out; a write of another program after the snapshot opened (into the file
// itself once the writer closes, or into a log it keeps open beside it) makes every further
// read refuse with that reason, not hand out records of two states.
void tst_Snapshot::storeInWriteAheadLogModeWrittenWhileReadIsRefused_data()
{
    QTest::addColumn<bool>("writerStaysOpen");
    QTest::newRow("written and closed") << false;
    QTest::newRow("written, its log still open") << true;
}

void tst_Snapshot::storeInWriteAheadLogModeWrittenWhileReadIsRefused()
{
    QFETCH(bool, writerStaysOpen);
    test::closeEveryTable();
    sqlOnStore("PRAGMA journal_mode=WAL");
    const std::string path = storeFileName();
    QVERIFY(!std::filesystem::exists(path + "-wal"));
    std::string problem;
    const std::unique_ptr<Snapshot> snapshot = Snapshot::openCurrent(&problem);
    QVERIFY2(snapshot, problem.c_str());
    QCOMPARE(filesOf(*snapshot).size(), qsizetype(3));
    QVERIFY(snapshot->stillWhole());

    sqlite3 *writer = nullptr;
    QCOMPARE(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    QCOMPARE(sqlite3_exec(writer, "UPDATE Files SET NAME = 'changed' WHERE SYSID = 2", nullptr, nullptr,
                          nullptr),
             SQLITE_OK);
    if (!writerStaysOpen) {
        sqlite3_close(writer);  // the last connection writes the log into the file and removes it
        writer = nullptr;
        QVERIFY(!std::filesystem::exists(path + "-wal"));
    }
    const std::string expected = snapshot->path() + " was changed by another program while it was read";
    problem.clear();
    QVERIFY(!snapshot->forEach<FilesRecord>([](const FilesRecord &) {}, &problem));
    QCOMPARE(problem, expected);
    problem.clear();
    QVERIFY(!snapshot->keptPrefixes(&problem));
    QCOMPARE(problem, expected);
    QVERIFY(!snapshot->stillWhole());
    sqlite3_close(writer);
}

void tst_Snapshot::checksTheTablesItReadsFirst_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("sound") << QByteArray() << QByteArray();
    QTest::newRow("other columns")
        << QByteArray("ALTER TABLE Keys RENAME COLUMN KEYNAME TO LABEL")
        << QByteArray("File (Schemix\\!Keys) could not be opened.  Error: Invalid Record Declaration (47).");
    QTest::newRow("an index dropped")
        << QByteArray("DROP INDEX Fields_FIELDNAMEKEY")
        << QByteArray("File (Schemix\\!Fields) could not be opened.  Error: Invalid Key File (46).");
    QTest::newRow("a table missing")
        << QByteArray("DROP TABLE Relations")
        << QByteArray("File (Schemix\\!Relations) could not be opened.  Error: File Not Found (2).");
}

void tst_Snapshot::checksTheTablesItReadsFirst()
{
    QFETCH(QByteArray, change);
    QFETCH(QByteArray, error);
    test::closeEveryTable();
    if (!change.isEmpty())
        sqlOnStore(change.toStdString());
    const std::string before = test::readFile(storeFileName());
    std::string problem;
    const std::unique_ptr<Snapshot> snapshot = Snapshot::openCurrent(&problem);
    QCOMPARE(snapshot == nullptr, !error.isEmpty());
    QCOMPARE(QByteArray::fromStdString(problem), error);
    QVERIFY(test::readFile(storeFileName()) == before);  // nothing repaired or created
}

void tst_Snapshot::readsOnlyTheTablesItChecked()
{
    const DictTable files = DictTable::Files;
    std::string problem;
    const std::unique_ptr<Snapshot> snapshot = Snapshot::openCurrent(&problem, std::span(&files, 1));
    QVERIFY2(snapshot, problem.c_str());
    QCOMPARE(filesOf(*snapshot).size(), qsizetype(3));
    QVERIFY(!snapshot->forEach<FieldsRecord>([](const FieldsRecord &) {}, &problem));
    QCOMPARE(problem, std::string("The table Fields was not checked for this read."));
    QCOMPARE(Snapshot::open("nowhere/Schemix.sqlite", &problem), nullptr);
    QCOMPARE(problem, std::string("no dictionary store at nowhere/Schemix.sqlite"));
    QVERIFY(!std::filesystem::exists("nowhere"));  // a missing store is not created
}

void tst_Snapshot::readsByLabelWhatTheDictionaryMatches_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QList<int>>("found");  // REL:SYSIDs; empty with `seeks` false: refused
    QTest::addColumn<bool>("seeks");
    const QString wide = QString(40, u'W');
    QTest::newRow("any case, blanks around, a BLOB, cut at the width")
        << u"customer"_s << QList<int>{1, 2, 3, 4, 7, 13} << true;
    QTest::newRow("the label with blanks around it")
        << u" \tCUSTOMER "_s << QList<int>{1, 2, 3, 4, 7, 13} << true;
    QTest::newRow("a longer label") << u"Customers"_s << QList<int>{5} << true;
    QTest::newRow("as wide as the column: what follows is cut") << wide << QList<int>{10, 11} << true;
    QTest::newRow("wider than the column") << wide + u'W' << QList<int>{} << true;
    QTest::newRow("a control character shows as a picture") << u"Cust\u2409"_s << QList<int>{} << false;
    QTest::newRow("beyond ASCII") << u"Caf\u00e9"_s << QList<int>{} << false;
    QTest::newRow("only blanks") << u"  "_s << QList<int>{} << false;
}

// A read by label through the index finds every record the dictionary's own comparison of
// labels finds, and no other: stored values another program may write (blanks on either side,
// a BLOB, a text longer than the record holds) included.
void tst_Snapshot::readsByLabelWhatTheDictionaryMatches()
{
    QFETCH(QString, label);
    QFETCH(QList<int>, found);
    QFETCH(bool, seeks);
    Files().close();
    const std::string wide(40, 'w');
    sqlOnStore("INSERT INTO Relations (SYSID, PARENTFILE, CHILDFILE) VALUES "
               "(1, 'p', 'Customer'), (2, 'p', 'CUSTOMER'), (3, 'p', '  customer'), (4, 'p', 'Customer   '), "
               "(5, 'p', 'Customers'), (6, 'p', 'Customer!'), (7, 'p', x'437573746F6D6572'), (8, 'p', 'Custom'), "
               "(9, 'p', 'Customer' || char(9)), (10, 'p', '"
               + wide + "'), (11, 'p', '" + wide
               + "xyz'), "
                 "(12, 'p', 'Customer X'), (13, 'p', 'Customer' || printf('%40s', '') || 'X'), "
                 "(14, 'p', 'Caf' || char(233)), (15, 'p', NULL), (16, 'p', '')");
    QCOMPARE(Snapshot::seeksLabel(label.toStdString()), seeks);
    std::string problem;
    const std::unique_ptr<Snapshot> snapshot = Snapshot::openCurrent(&problem);
    QVERIFY2(snapshot, problem.c_str());
    QList<int> read;
    const bool done = snapshot->forEachLabelled<RelationsRecord>(
        *tables::relations().key("REL:CHILDFILEKEY"), label.toStdString(),
        [&](const RelationsRecord &r) { read << r.SYSID; }, &problem);
    QCOMPARE(done, seeks);
    std::sort(read.begin(), read.end());
    QCOMPARE(read, found);
}

// The store file without FindIndex is whole; with one, its row is found by format while its stamp
// is the change counter the file's header holds, and no longer once another change raised it.
void tst_Snapshot::findIndexIsOptional()
{
    std::unique_ptr<Snapshot> snapshot = Snapshot::openCurrent(nullptr);
    QVERIFY(snapshot);
    QVERIFY(!snapshot->storedIndex(2));
    snapshot.reset();
    Files().close();
    sqlOnStore("CREATE TABLE FindIndex (format INTEGER NOT NULL, stamp INTEGER NOT NULL, data BLOB NOT NULL)");
    const auto changeCounter = [] {
        std::ifstream file(storeFileName(), std::ios::binary);
        unsigned char header[28] = {};
        file.read(reinterpret_cast<char *>(header), sizeof header);
        return std::int64_t{header[24]} << 24 | header[25] << 16 | header[26] << 8 | header[27];
    };
    // The commit of the insert raises the counter by one.
    sqlOnStore("INSERT INTO FindIndex VALUES (2, " + std::to_string(changeCounter() + 1) + ", x'0102')");
    snapshot = Snapshot::openCurrent(nullptr);
    QVERIFY(snapshot);
    const std::optional<StoredIndex> stored = snapshot->storedIndex(2);
    QVERIFY(stored);
    QCOMPARE(stored->data, std::string("\x01\x02"));
    QVERIFY(!snapshot->storedIndex(3));
    snapshot.reset();
    sqlOnStore("UPDATE Files SET NAME = NAME");
    snapshot = Snapshot::openCurrent(nullptr);
    QVERIFY(snapshot);
    QVERIFY(!snapshot->storedIndex(2));
    QVERIFY(test::everyTableOpens());
}

// A worker reads on a connection of its own while the program's tables stay open on theirs,
// and its failures are its thread's own.
void tst_Snapshot::readsOnAWorkerThreadBesideTheProgramsConnection()
{
    QStringList read;
    std::string problem;
    int workerError = -1;
    bool missingRefused = false;
    std::thread worker([&] {
        const std::unique_ptr<Snapshot> snapshot = Snapshot::open(storeFileName(), &problem,
                                                                  Snapshot::Use::Worker);
        if (snapshot)
            read = filesOf(*snapshot);
        missingRefused = Snapshot::open("missing.sqlite", nullptr, Snapshot::Use::Worker) == nullptr;
        workerError = lastError().code;
    });
    worker.join();
    QVERIFY2(problem.empty(), problem.c_str());
    QCOMPARE(read, (QStringList{u"1:Gamma"_s, u"2:alpha"_s, u"3:beta"_s}));
    QVERIFY(missingRefused);
    QCOMPARE(workerError, ErrorCode::NotFound);
    QCOMPARE(lastError().code, ErrorCode::NoError);
    QVERIFY(Files().isOpen());
    addFile(4, "delta");  // the program's connection still writes
}

void tst_Snapshot::soundnessCheckedAlongsideRefusesWhatBeforeRefuses_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QByteArray>("error");
    const QByteArray damaged("File (Schemix\\!Files) could not be opened.  Error: Invalid Key File (46).");
    QTest::newRow("sound") << QString() << QByteArray();
    QTest::newRow("a page two tables claim") << u"cross-linked-page"_s << damaged;
    QTest::newRow("a page a table and an index claim") << u"cross-linked-index-page"_s << damaged;
}

// A page that two b-trees claim passes the checks of each tree: only the whole-file check finds
// it, and made alongside the reads it refuses the store with the same warning as made before.
void tst_Snapshot::soundnessCheckedAlongsideRefusesWhatBeforeRefuses()
{
    QFETCH(QString, store);
    QFETCH(QByteArray, error);
    test::closeEveryTable();
    if (!store.isEmpty())
        std::filesystem::copy_file(SCHEMIX_TEST_DATA "/fuzz/store_checks/" + store.toStdString() + ".sqlite",
                                   storeFileName(), std::filesystem::copy_options::overwrite_existing);
    std::string before;
    QCOMPARE(Snapshot::openCurrent(&before) == nullptr, !error.isEmpty());
    QCOMPARE(QByteArray::fromStdString(before), error);

    std::string problem;
    const std::unique_ptr<Snapshot> snapshot = Snapshot::openCurrent(&problem, TableOrder::Export,
                                                                     Snapshot::Check::Alongside);
    QVERIFY2(snapshot, problem.c_str());  // the layout is sound in every row
    (void)snapshot->storedIndex(2);       // reads meanwhile, whatever they find
    QCOMPARE(snapshot->sound(&problem), error.isEmpty());
    QCOMPARE(QByteArray::fromStdString(problem), error);
    if (!error.isEmpty())
        QCOMPARE(lastError().code, ErrorCode::BadKeys);
    QCOMPARE(snapshot->sound(nullptr), error.isEmpty());  // asked again: the same answer
}

// The check vouches for the file only when it sees it as the reader does, under the reader's
// lock; a writer waiting for the reader keeps new readers out, and the check then gives up at
// once rather than wait for a writer that waits for the reader.
void tst_Snapshot::sideCheckVouchesOnlyForTheFileTheReaderSees()
{
    test::closeEveryTable();
    const std::string path = std::filesystem::absolute(storeFileName()).string();
    sqlite::Database reader;
    QVERIFY(reader.open(path, sqlite::Database::OpenMode::ReadOnly));
    sqlite::Transaction reading(reader);
    QVERIFY(reader.exec("SELECT count(*) FROM Files"));  // takes the read lock
    FileHeader seen;
    QVERIFY(readHeader(reader, seen));
    // The answer of the whole check, when the check in shares gives the same.
    const auto vouched = [&](const std::optional<FileHeader> &told) {
        std::optional<bool> answer;
        for (const auto &[parts, connections] : kCheckForms) {
            SideSoundness check(path, storeFileName(), parts, connections);
            if (told)
                check.readerSaw(*told);
            const bool sound = check.vouchedSound();
            if (answer && *answer != sound)
                return std::optional<bool>();
            answer = sound;
        }
        return answer;
    };
    QVERIFY(vouched(seen) == true);
    FileHeader another = seen;
    another.bytes[27] = static_cast<char>(another.bytes[27] + 1);  // another change counter
    QVERIFY(vouched(another) == false);
    QVERIFY(vouched(std::nullopt) == false);  // the reader never said what it saw
    {
        SideSoundness abandoned(path, storeFileName(), SideSoundness::Parts::Split);
    }  // stopped while it runs, or waits for the reader

    sqlite::Database writer;
    QVERIFY(writer.open(path, sqlite::Database::OpenMode::ExistingOnly));
    QVERIFY(writer.exec("BEGIN IMMEDIATE; UPDATE Files SET NAME = NAME || 'x'"));
    QVERIFY(!writer.exec("COMMIT"));  // busy: it keeps waiting to write
    QVERIFY(vouched(seen) == false);
    reading.rollback();
    QVERIFY(writer.exec("COMMIT"));
}

void tst_Snapshot::sideCheckInPartsFindsWhatTheWholeCheckFinds_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<bool>("sound");
    QTest::newRow("sound") << QString() << true;
    QTest::newRow("free pages") << u"free pages"_s << true;
    QTest::newRow("b-trees of three levels, values and index keys over a page")
        << u"deep trees and long values"_s << true;
    QTest::newRow("a page Fields and another table's index claim") << u"cross-linked-page"_s << false;
    QTest::newRow("a page two other tables' indexes claim") << u"cross-linked-index-page"_s << false;
    QTest::newRow("a damaged table the schema types 'Table'") << u"table-typed-in-capitals"_s << false;
    QTest::newRow("a trigger with a root page, which no b-tree uses") << u"trigger-with-a-root-page"_s << false;
}

// Split in shares (each table's check, each b-tree's pages), whichever connections take them, the
// check finds a page that b-trees of two tables claim, which the check of each table alone
// passes, and vouches for a sound store with free pages, as the check of the whole file does.
void tst_Snapshot::sideCheckInPartsFindsWhatTheWholeCheckFinds()
{
    QFETCH(QString, store);
    QFETCH(bool, sound);
    test::closeEveryTable();
    if (store == u"free pages")
        sqlOnStore("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                   "INSERT INTO Fields (FILEID, FIELDNAME, HELP) SELECT 1, 'F' || i, hex(randomblob(300)) FROM n; "
                   "DELETE FROM Fields;");
    else if (store == u"deep trees and long values")
        sqlOnStore("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                   "INSERT INTO Fields (FILEID, FIELDNAME, HELP) SELECT i % 7, 'F' || i || hex(randomblob(40)), "
                   "hex(randomblob(150)) FROM n; "
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
                   "INSERT INTO Fields (FILEID, FIELDNAME, HELP) SELECT 1, 'L' || i || hex(randomblob(700)), "
                   "hex(randomblob(i * 200)) FROM n;");
    else if (!store.isEmpty())
        std::filesystem::copy_file(SCHEMIX_TEST_DATA "/fuzz/store_checks/" + store.toStdString() + ".sqlite",
                                   storeFileName(), std::filesystem::copy_options::overwrite_existing);
    if (store == u"free pages")
        QVERIFY(std::stoi(sqlOnStore("PRAGMA freelist_count")) > 10);
    const std::string path = std::filesystem::absolute(storeFileName()).string();
    sqlite::Database reader;
    QVERIFY(reader.open(path, sqlite::Database::OpenMode::ReadOnly));
    sqlite::Transaction reading(reader);
    QVERIFY(reader.exec("SELECT count(*) FROM sqlite_master"));  // takes the read lock
    FileHeader seen;
    QVERIFY(readHeader(reader, seen));
    for (const auto &[parts, connections] : kCheckForms) {
        SideSoundness check(path, storeFileName(), parts, connections);
        check.readerSaw(seen);
        QVERIFY2(check.vouchedSound() == sound, QByteArray::number(connections).constData());
    }
}

QTEST_GUILESS_MAIN(tst_Snapshot)
#include "tst_snapshot.moc"
