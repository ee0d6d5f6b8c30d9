// Stream mode and the keys: however a stream ends, the store keeps every index; the indexes a
// flush leaves hold every record added in the stream, whether they were re-made at the flush or
// kept current; reads in the middle of a stream find what it added; and a rebuild after a flush
// still repairs an index that went missing since.
#include "store/globals.h"
#include "store/store_error.h"
#include "store/table.h"
#include "support/store_probe.h"
#include "support/store_test_case.h"
#include "support/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QtTest>

#include <functional>

using namespace schemix;
using namespace schemix::store;
using test::createEveryTable;
using test::dictionaryTables;
using test::fillFile;
using test::missingIndexes;
using test::sqlOnStore;

namespace {

void fillField(std::int16_t sysid, std::int16_t file, std::string_view name)
{
    clearRecord(FIE);
    FIE.SYSID = sysid;
    FIE.FILEID = file;
    FIE.FIELDNAME = name;
}

// Runs `work` in a child process that ends without closing anything, as a killed program does.
// True when the child got through its work.
bool runInChild(const std::function<bool()> &work)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

class tst_StreamKeys : public test::StoreTestCase {
    Q_OBJECT

private slots:
    void unflushedStreamKeepsPreviousRecordsAndKeys_data();
    void unflushedStreamKeepsPreviousRecordsAndKeys();
    void flushLeavesKeysHoldingEveryRecord_data();
    void flushLeavesKeysHoldingEveryRecord();
    void buildAfterFlushRepairsALostIndex_data();
    void buildAfterFlushRepairsALostIndex();
};

void tst_StreamKeys::unflushedStreamKeepsPreviousRecordsAndKeys_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("stores closed at the end of the program") << false;
    QTest::newRow("program killed in the stream") << true;
}

// Files keeps two earlier records; Fields was emptied before the stream, as an import does.
void tst_StreamKeys::unflushedStreamKeepsPreviousRecordsAndKeys()
{
    QFETCH(bool, killed);
    QVERIFY(createEveryTable());
    QCOMPARE(Files().open(AccessMode::SharedReadWrite), 0);
    fillFile(1, "KEPT");
    QCOMPARE(Files().add(), 0);
    fillFile(2, "ALSO KEPT");
    QCOMPARE(Files().add(), 0);
    Files().close();

    const auto streamWithoutFlush = [] {
        if (Files().open(AccessMode::ExclusiveReadWrite) != 0
            || Fields().open(AccessMode::ExclusiveReadWrite) != 0 || Fields().empty() != 0
            || Files().stream() != 0 || Fields().stream() != 0)
            return false;
        fillFile(3, "LOST");
        fillField(1, 3, "LOST");
        return Files().add() == 0 && Fields().add() == 0;
    };
    if (killed) {
        QVERIFY(runInChild(streamWithoutFlush));
    } else {
        QVERIFY(streamWithoutFlush());
        closeAllStores();
        QVERIFY(!Files().isOpen());
    }

    QCOMPARE(missingIndexes(), QStringList());
    for (Table *table : dictionaryTables())
        QCOMPARE(table->open(AccessMode::SharedReadWrite), 0);  // not 46: no key to rebuild
    QCOMPARE(sqlOnStore("SELECT group_concat(NAME, ',') FROM (SELECT NAME FROM Files ORDER BY SYSID)"),
             std::string("KEPT,ALSO KEPT"));
    QCOMPARE(Fields().recordCount(), 0);
    QCOMPARE(sqlOnStore("PRAGMA integrity_check"), std::string("ok"));
}

void tst_StreamKeys::flushLeavesKeysHoldingEveryRecord_data()
{
    QTest::addColumn<StreamKeys>("keys");
    QTest::newRow("re-made at the flush") << StreamKeys::RemakeAtFlush;
    QTest::newRow("kept current") << StreamKeys::KeepCurrent;
}

void tst_StreamKeys::flushLeavesKeysHoldingEveryRecord()
{
    QFETCH(StreamKeys, keys);
    QVERIFY(createEveryTable());
    QCOMPARE(Fields().open(AccessMode::SharedReadWrite), 0);  // lets another connection look
    QCOMPARE(Fields().stream(keys), 0);
    fillField(1, 2, "Zeta");
    QCOMPARE(Fields().add(), 0);
    fillField(2, 1, "alpha");
    QCOMPARE(Fields().add(), 0);
    fillField(3, 2, "Alpha");
    QCOMPARE(Fields().add(), 0);

    // In the middle of the stream a read by a key finds what the stream added.
    fillField(0, 2, "ALPHA");
    QCOMPARE(Fields().fetch(*Fields().def().key("FIE:FILEFOREIGNKEY")), 0);
    QCOMPARE(FIE.SYSID, std::int16_t(3));

    QCOMPARE(Fields().flush(), 0);  // the keys are there before any rebuild
    QCOMPARE(missingIndexes(), QStringList());
    QCOMPARE(sqlOnStore("PRAGMA integrity_check"), std::string("ok"));  // index entries match rows
    QCOMPARE(sqlOnStore("SELECT group_concat(SYSID, ',') FROM (SELECT SYSID FROM Fields INDEXED BY "
                        "Fields_FIELDNAMEKEY WHERE FIELDNAME = 'alpha' ORDER BY FIELDNAME, FILEID)"),
             std::string("2,3"));
    QCOMPARE(Fields().build(), 0);
    Fields().close();
    QCOMPARE(Fields().open(AccessMode::SharedReadWrite), 0);
}

void tst_StreamKeys::buildAfterFlushRepairsALostIndex_data()
{
    QTest::addColumn<StreamKeys>("keys");
    QTest::addColumn<bool>("addAfterFlush");
    for (const StreamKeys keys : {StreamKeys::RemakeAtFlush, StreamKeys::KeepCurrent}) {
        const char *how = keys == StreamKeys::RemakeAtFlush ? "re-made: " : "kept current: ";
        QTest::newRow(QByteArray(how).append("nothing changed since the flush")) << keys << false;
        QTest::newRow(QByteArray(how).append("a record added since the flush")) << keys << true;
    }
}

// Another program drops an index after the flush, while the table is open: the build finds out,
// however sure the flush left it of the keys.
void tst_StreamKeys::buildAfterFlushRepairsALostIndex()
{
    QFETCH(StreamKeys, keys);
    QFETCH(bool, addAfterFlush);
    QVERIFY(createEveryTable());
    QCOMPARE(Files().open(AccessMode::SharedReadWrite), 0);
    QCOMPARE(Files().stream(keys), 0);
    fillFile(1, "A");
    QCOMPARE(Files().add(), 0);
    QCOMPARE(Files().flush(), 0);
    if (addAfterFlush) {
        fillFile(2, "B");
        QCOMPARE(Files().add(), 0);
    }
    sqlOnStore("DROP INDEX Files_FILENAMEKEY");  // another program, while the table is open
    QCOMPARE(missingIndexes(), QStringList{QStringLiteral("Files_FILENAMEKEY")});
    QCOMPARE(Files().build(), 0);
    QCOMPARE(missingIndexes(), QStringList());
    Files().close();
    QCOMPARE(Files().open(AccessMode::SharedReadWrite), 0);
}

QTEST_APPLESS_MAIN(tst_StreamKeys)
#include "tst_stream_keys.moc"
