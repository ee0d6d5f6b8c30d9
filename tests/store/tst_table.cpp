// The record store's tables: how records are laid out and kept, the checks an opening makes on
// the store file, adding and fetching, stream mode and the shared connection.
#include "store/globals.h"
#include "store/store_error.h"
#include "store/table.h"
#include "support/store_probe.h"
#include "support/store_test_case.h"
#include "support/test_support.h"

#include <QtTest>

using namespace schemix;
using namespace schemix::store;
using test::fillFile;
using test::sqlOnStore;

// Each test creates its tables, fills a global record buffer (FIL, FIE, KEY), calls the table, and
// checks the returned code, 0 meaning success. sqlOnStore() then looks at the store beside the
// table layer and sees only what has been committed, so it can tell what was really written from
// what the program sees.
class tst_Table : public test::StoreTestCase {
    Q_OBJECT

private slots:
    void textsArePaddedAndCut_data();
    void textsArePaddedAndCut();
    void bytesAndLeadingBlanksSurviveTheStore();
    void duplicateSysidIsRefused();
    void fetchComparesWithoutCaseAndTrailingBlanks();
    void openingChecks_data();
    void openingChecks();
    void streamIsOneTransactionAcrossTables();
    void closingTheConnectionUnflushedRollsBack();
    void emptyDeletesEveryRecord();
    void openTableStaysInItsDirectory();
    void buildRecreatesAMissingIndex();
};

void tst_Table::textsArePaddedAndCut_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("short name is blank-padded to 30")
        << QByteArray("ORDERS") << QByteArray("ORDERS").leftJustified(30, ' ');
    // The value has 26 letters and 9 digits. A 30-byte name keeps all the letters and the digits
    // 0123, and the rest is dropped without an error.
    QTest::newRow("35 characters keep the first 30")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678") << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    QTest::newRow("empty is all blanks") << QByteArray() << QByteArray(30, ' ');
}

void tst_Table::textsArePaddedAndCut()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, stored);
    QCOMPARE(Files().create(), 0);
    QCOMPARE(Files().open(AccessMode::SharedReadWrite), 0);
    fillFile(1, std::string_view(value.constData(), value.size()));
    // The buffer itself must already be padded or cut, before the store is involved.
    QCOMPARE(QByteArray(FIL.NAME.bytes, 30), stored);
    QCOMPARE(Files().add(), 0);
    // Wiping the buffer leaves only the key to search by, so the name compared below can come from
    // nowhere but the fetched record.
    clearRecord(FIL);
    FIL.SYSID = 1;
    QCOMPARE(Files().fetch(Files().def().primaryKey()), 0);
    QCOMPARE(QByteArray(FIL.NAME.bytes, 30), stored);
    // The padding exists only in the buffer: the column holds ORDERS, and fetch() puts the 24
    // blanks back. The bar makes a trailing blank visible. Since NULL joined with text gives NULL
    // in SQL, the empty row also shows that a blank name is stored as an empty text.
    QCOMPARE(sqlOnStore("SELECT NAME || '|' FROM Files"), stored.trimmed().toStdString() + "|");
}

void tst_Table::bytesAndLeadingBlanksSurviveTheStore()
{
    QCOMPARE(Fields().create(), 0);
    QCOMPARE(Fields().open(AccessMode::SharedReadWrite), 0);
    clearRecord(FIE);
    FIE.SYSID = 7;
    FIE.FILEID = -3;
    // The literal is split because e is a hex digit and would otherwise be taken into the escape
    // before it.
    FIE.FIELDNAME = "  Stra\xDF"
                    "e\x80";  // Windows-1252 bytes, not UTF-8
    QCOMPARE(Fields().add(), 0);
    const FieldsRecord written = FIE;
    clearRecord(FIE);
    FIE.SYSID = 7;
    QCOMPARE(Fields().fetch(Fields().def().primaryKey()), 0);
    // The whole record is compared byte for byte, so fields left blank or zero must come back
    // unchanged as well as the three set here.
    QCOMPARE(std::memcmp(&FIE, &written, sizeof FIE), 0);
}

void tst_Table::duplicateSysidIsRefused()
{
    QCOMPARE(Files().create(), 0);
    QCOMPARE(Files().open(AccessMode::ExclusiveReadWrite), 0);
    fillFile(1, "FIRST");
    QCOMPARE(Files().add(), 0);
    fillFile(1, "SECOND");
    // SYSID is the unique key here. The different name does not help, and the error stays readable
    // through lastError().
    QCOMPARE(Files().add(), ErrorCode::DuplicateKey);
    QCOMPARE(lastError().code, ErrorCode::DuplicateKey);
    QCOMPARE(lastError().text, std::string("Creates Duplicate Key"));
    fillFile(2, "FIRST");  // the name key accepts duplicates
    QCOMPARE(Files().add(), 0);
    // The refused SECOND left no row behind: only 1/FIRST and 2/FIRST count.
    QCOMPARE(Files().recordCount(), 2);
}

void tst_Table::fetchComparesWithoutCaseAndTrailingBlanks()
{
    QCOMPARE(Keys().create(), 0);
    QCOMPARE(Keys().open(AccessMode::SharedReadWrite), 0);
    clearRecord(KEY);
    KEY.SYSID = 4;
    KEY.FILEID = 2;
    KEY.KEYNAME = "ByName";
    QCOMPARE(Keys().add(), 0);

    // SYSID goes back to zero here, so the 4 expected below must have been read from the store.
    clearRecord(KEY);
    KEY.FILEID = 2;
    KEY.KEYNAME = "BYNAME   ";
    QCOMPARE(Keys().fetch(*Keys().def().key("KEY:FILEFOREIGNKEY")), 0);
    QCOMPARE(KEY.SYSID, std::int16_t(4));
    // The search text BYNAME is replaced by the spelling that was stored.
    QCOMPARE(KEY.KEYNAME.str(), std::string("ByName"));

    // The same name under file 3 is not found, because every part of the key has to match and not
    // the name alone.
    clearRecord(KEY);
    KEY.FILEID = 3;
    KEY.KEYNAME = "ByName";
    QCOMPARE(Keys().fetch(*Keys().def().key("KEY:FILEFOREIGNKEY")), ErrorCode::RecordNotFound);
}

void tst_Table::openingChecks_data()
{
    QTest::addColumn<QByteArray>("setup");  // SQL run on a store made with the Files table
    QTest::addColumn<bool>("replaceFile");
    QTest::addColumn<QByteArray>("fileBytes");  // the store file's new contents
    QTest::addColumn<int>("expected");
    const QByteArray none;
    QTest::newRow("sound store opens") << none << false << none << 0;
    // The file is still a valid database with a table in it, so NotFound here speaks of the table
    // and not of the file.
    QTest::newRow("table missing") << QByteArray("DROP TABLE Files; CREATE TABLE Other(x)") << false << none
                                   << ErrorCode::NotFound;
    QTest::newRow("other columns") << QByteArray(
        "DROP TABLE Files; CREATE TABLE Files(SYSID INTEGER PRIMARY KEY, NAME TEXT)")
                                   << false << none << ErrorCode::BadDeclaration;
    // The set of column names ends up unchanged, but OEM is now INTEGER and, having been added,
    // stands last. Matching names alone are therefore not enough to open.
    QTest::newRow("column of another type")
        << QByteArray("ALTER TABLE Files RENAME COLUMN OEM TO X; ALTER TABLE Files ADD COLUMN OEM INTEGER;"
                      "ALTER TABLE Files DROP COLUMN X")
        << false << none << ErrorCode::BadDeclaration;
    // Here the index has the right collation but the NAME column lacks it, which counts as a wrong
    // declaration and not as a bad key. Renaming a table keeps its indexes, so Old must be dropped
    // before the index name is free for the new one.
    QTest::newRow("key column compares case by case")
        << QByteArray("ALTER TABLE Files RENAME TO Old; CREATE TABLE Files(SYSID INTEGER PRIMARY KEY, NAME TEXT,"
                      " PRE TEXT, DRIVER TEXT, \"CREATE\" TEXT, RECLAIM TEXT, THREADED TEXT, BINDABLE TEXT,"
                      " OEM TEXT, PARENTFLAG INTEGER, CHILDFLAG INTEGER, FULLPATH TEXT); DROP TABLE Old;"
                      " CREATE INDEX Files_FILENAMEKEY ON Files(NAME COLLATE NOCASE, SYSID)")
        << false << none << ErrorCode::BadDeclaration;
    QTest::newRow("index missing") << QByteArray("DROP INDEX Files_FILENAMEKEY") << false << none
                                   << ErrorCode::BadKeys;
    // An index with the expected name but other contents is refused just like a missing one. The
    // next row changes nothing but the collation.
    QTest::newRow("index on other columns")
        << QByteArray("DROP INDEX Files_FILENAMEKEY; CREATE INDEX Files_FILENAMEKEY ON Files(PRE)") << false
        << none << ErrorCode::BadKeys;
    QTest::newRow("index without case-blind compare") << QByteArray(
        "DROP INDEX Files_FILENAMEKEY; CREATE INDEX Files_FILENAMEKEY ON Files(NAME COLLATE BINARY, SYSID)")
                                                      << false << none << ErrorCode::BadKeys;
    // SQLite itself accepts a file of zero bytes as an empty database, so this refusal has to come
    // from a check of the store's own.
    QTest::newRow("empty file") << none << true << none << ErrorCode::NotAStoreFile;
    QTest::newRow("text file") << none << true << QByteArray("this is not a store\n")
                               << ErrorCode::NotAStoreFile;
    // The length is given because the header ends in a zero byte, where the text would otherwise
    // stop: 16 bytes of header and 23 of garbage make 39.
    QTest::newRow("store header, then garbage")
        << none << true << QByteArray("SQLite format 3\0garbage garbage garbage", 39)
        << ErrorCode::NotAStoreFile;
}

void tst_Table::openingChecks()
{
    QFETCH(QByteArray, setup);
    QFETCH(bool, replaceFile);
    QFETCH(QByteArray, fileBytes);
    QFETCH(int, expected);
    QCOMPARE(Files().create(), 0);
    if (!setup.isEmpty())
        sqlOnStore(setup.toStdString());
    if (replaceFile)
        session().directory().write(storeFileName(), fileBytes.toStdString());
    QCOMPARE(Files().open(AccessMode::SharedReadWrite), expected);
    QCOMPARE(lastError().code, expected);
    // A failed opening must leave the table closed, and a second opening of an open table is
    // refused.
    QCOMPARE(Files().isOpen(), expected == 0);
    if (expected == 0)
        QCOMPARE(Files().open(AccessMode::SharedReadWrite), ErrorCode::AlreadyOpen);
}

void tst_Table::streamIsOneTransactionAcrossTables()
{
    QCOMPARE(Files().create(), 0);
    QCOMPARE(Fields().create(), 0);
    QCOMPARE(Files().open(AccessMode::SharedReadWrite), 0);
    QCOMPARE(Fields().open(AccessMode::SharedReadWrite), 0);
    // Both tables enter stream mode and share one transaction, which ends only when the last of
    // them is flushed.
    QCOMPARE(Files().stream(), 0);
    QCOMPARE(Fields().stream(), 0);
    fillFile(1, "A");
    QCOMPARE(Files().add(), 0);
    clearRecord(FIE);
    FIE.SYSID = 1;
    QCOMPARE(Fields().add(), 0);
    QCOMPARE(Files().recordCount(), 1);  // this program sees its own records at once
    // Fields is still streaming, so this flush commits nothing yet. The second flush makes the
    // records of both tables visible together.
    QCOMPARE(Files().flush(), 0);
    QCOMPARE(sqlOnStore("SELECT count(*) FROM Files"), std::string("0"));  // not yet committed
    QCOMPARE(Fields().flush(), 0);
    QCOMPARE(sqlOnStore("SELECT count(*) FROM Files"), std::string("1"));
    QCOMPARE(sqlOnStore("SELECT count(*) FROM Fields"), std::string("1"));
}

void tst_Table::closingTheConnectionUnflushedRollsBack()
{
    QCOMPARE(Files().create(), 0);
    QCOMPARE(Files().open(AccessMode::ExclusiveReadWrite), 0);
    fillFile(1, "KEPT");
    // Added before stream(), this record is committed at once. The next one belongs to the open
    // transaction and goes when the connection closes.
    QCOMPARE(Files().add(), 0);
    QCOMPARE(Files().stream(), 0);
    fillFile(2, "LOST");
    QCOMPARE(Files().add(), 0);
    closeAllStores();
    QVERIFY(!Files().isOpen());
    QCOMPARE(sqlOnStore("SELECT group_concat(NAME) FROM Files"), std::string("KEPT"));
    QCOMPARE(Files().open(AccessMode::SharedReadWrite), 0);  // usable again afterwards
    // SYSID 2 can be used again because LOST was rolled back. Otherwise this add would be a
    // duplicate key.
    fillFile(2, "AGAIN");
    QCOMPARE(Files().add(), 0);
}

void tst_Table::emptyDeletesEveryRecord()
{
    QCOMPARE(Files().create(), 0);
    QCOMPARE(Files().open(AccessMode::SharedReadWrite), 0);
    for (std::int16_t id = 1; id <= 3; ++id) {
        fillFile(id, "F");
        QCOMPARE(Files().add(), 0);
    }
    QCOMPARE(Files().empty(), 0);
    QCOMPARE(Files().recordCount(), 0);
    fillFile(1, "AGAIN");  // serial numbers start again after an empty
    QCOMPARE(Files().add(), 0);
}

void tst_Table::openTableStaysInItsDirectory()
{
    QCOMPARE(Files().create(), 0);
    QCOMPARE(Files().open(AccessMode::SharedReadWrite), 0);
    {
        test::ScratchDirectory second;  // the current directory changes under the open table
        fillFile(1, "IN FIRST");
        QCOMPARE(Files().add(), 0);
        QVERIFY(!std::filesystem::exists(second.file(storeFileName())));
        QCOMPARE(Fields().open(AccessMode::SharedReadWrite), ErrorCode::NotFound);  // the next open uses it
        // The table is closed while the second directory is still current, so closing must not
        // depend on the current directory either.
        Files().close();
    }
    QCOMPARE(sqlOnStore("SELECT NAME FROM Files"), std::string("IN FIRST"));
}

void tst_Table::buildRecreatesAMissingIndex()
{
    QCOMPARE(Relations().create(), 0);
    sqlOnStore("DROP INDEX Relations_CHILDKEYKEY");
    QCOMPARE(Relations().open(AccessMode::SharedReadWrite), ErrorCode::BadKeys);
    // build() has to work on a table that open() has just refused, as there would be no other way
    // to get the index back.
    QCOMPARE(Relations().build(), 0);
    QCOMPARE(Relations().open(AccessMode::SharedReadWrite), 0);
    QCOMPARE(Relations().build(), 0);  // also on an open table, as after an import
}

QTEST_APPLESS_MAIN(tst_Table)
#include "tst_table.moc"
