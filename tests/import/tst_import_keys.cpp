// The store's keys around an import: every index is there after an import that completed or was
// cancelled, and after an import that never reached its end steps (the program closed its stores
// or was killed in the middle), so the next opening never asks to rebuild a key. Each case runs
// with a small file, whose import keeps the keys current, and a large one, whose import makes
// them again at the end.
#include "import/import_process.h"
#include "store/globals.h"
#include "store/table.h"
#include "support/import_run.h"
#include "support/store_probe.h"
#include "support/test_support.h"
#include "support/txd_text.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QtTest>

#include <filesystem>
#include <string>

using namespace schemix;
using namespace schemix::import;
using test::everyTableOpens;
using test::importWhole;
using test::missingIndexes;
using test::runSlices;
using test::sqlOnStore;

class tst_ImportKeys : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstImportMakesTheSchemaOfEveryOther_data();
    void firstImportMakesTheSchemaOfEveryOther();
    void everyKeyAfterTheEndSteps_data();
    void everyKeyAfterTheEndSteps();
    void everyKeyAfterAnImportCutShort_data();
    void everyKeyAfterAnImportCutShort();

private:
    // The columns every case has: the TXD file and the number of keys it declares.
    static void addFileColumns();
    std::unique_ptr<test::StoreSession> m_session;
};

namespace {

// One key per field: "small.txd" is far below the size from which an import makes the keys
// again at the end, "large.txd" far above it.
constexpr int kSmallFields = 300;
constexpr int kLargeFields = 3000;

}  // namespace

void tst_ImportKeys::addFileColumns()
{
    QTest::addColumn<QString>("txd");
    QTest::addColumn<int>("keys");
}

void tst_ImportKeys::init()
{
    schemix::test::failOnUnexpectedWarnings();
    m_session = std::make_unique<test::StoreSession>();
    test::ScratchDirectory &directory = m_session->directory();
    directory.write("small.txd", test::classicDictionary(kSmallFields, true));
    directory.write("large.txd", test::classicDictionary(kLargeFields, true));
    QVERIFY(std::filesystem::file_size(directory.file("small.txd")) < ImportProcess::kKeysKeptCurrentBelowBytes);
    QVERIFY(std::filesystem::file_size(directory.file("large.txd")) > ImportProcess::kKeysKeptCurrentBelowBytes);
}

void tst_ImportKeys::cleanup()
{
    QVERIFY(m_session->prompts().shown.empty());
    m_session.reset();
}

void tst_ImportKeys::firstImportMakesTheSchemaOfEveryOther_data()
{
    addFileColumns();
    QTest::newRow("small.txd") << "small.txd" << kSmallFields;
    QTest::newRow("large.txd") << "large.txd" << kLargeFields;
}

// A new store's tables are made inside the first import, whose streams may make their indexes
// only once the records are in: the store it commits holds the same tables and indexes, with the
// same SQL, as an import into the store that is there already leaves.
void tst_ImportKeys::firstImportMakesTheSchemaOfEveryOther()
{
    QFETCH(QString, txd);
    QFETCH(int, keys);
    const std::string path = txd.toStdString();
    const std::string schema = "SELECT group_concat(type || ' ' || name || ' ' || tbl_name || ' ' || sql, char(10)) "
                               "FROM (SELECT * FROM sqlite_master ORDER BY type, name)";
    QVERIFY(!std::filesystem::exists(store::storeFileName()));
    QCOMPARE(importWhole(path, Layout::Classic)->result(), 1);
    QCOMPARE(missingIndexes(), QStringList());
    QCOMPARE(sqlOnStore("PRAGMA integrity_check"), std::string("ok"));
    QVERIFY(everyTableOpens());
    QCOMPARE(sqlOnStore("SELECT count(*) FROM Keys"), std::to_string(keys));
    const std::string first = sqlOnStore(schema);
    QVERIFY(first.find("CREATE INDEX") != std::string::npos);

    QCOMPARE(importWhole(path, Layout::Classic)->result(), 1);
    QCOMPARE(sqlOnStore(schema), first);
}

void tst_ImportKeys::everyKeyAfterTheEndSteps_data()
{
    addFileColumns();
    QTest::addColumn<int>("slices");
    for (const auto &[txd, keys] :
         {std::pair{"small.txd", kSmallFields}, std::pair{"large.txd", kLargeFields}}) {
        QTest::newRow(QByteArray(txd).append(": completed")) << txd << keys << -1;
        QTest::newRow(QByteArray(txd).append(": cancelled after three slices")) << txd << keys << 3;
    }
}

void tst_ImportKeys::everyKeyAfterTheEndSteps()
{
    QFETCH(QString, txd);
    QFETCH(int, keys);
    QFETCH(int, slices);
    const std::string path = txd.toStdString();
    importWhole(path, Layout::Classic);  // a previous import, whose records are replaced
    {
        ImportProcess process({path, Layout::Classic});
        runSlices(process, slices);
        if (slices >= 0)
            process.cancel();
        process.finish();
        QCOMPARE(process.result(), slices < 0 ? 1 : 2);
    }
    QCOMPARE(missingIndexes(), QStringList());
    QCOMPARE(sqlOnStore("PRAGMA integrity_check"), std::string("ok"));  // the indexes hold every row
    QVERIFY(everyTableOpens());
    const int stored = std::stoi(sqlOnStore("SELECT count(*) FROM Keys"));
    if (slices < 0)
        QCOMPARE(stored, keys);
    else
        QVERIFY(stored > 0 && stored < keys);
}

void tst_ImportKeys::everyKeyAfterAnImportCutShort_data()
{
    addFileColumns();
    QTest::addColumn<bool>("closeStores");
    for (const auto &[txd, keys] :
         {std::pair{"small.txd", kSmallFields}, std::pair{"large.txd", kLargeFields}}) {
        QTest::newRow(QByteArray(txd).append(": stores closed as the program ends")) << txd << keys << true;
        QTest::newRow(QByteArray(txd).append(": program killed")) << txd << keys << false;
    }
}

void tst_ImportKeys::everyKeyAfterAnImportCutShort()
{
    QFETCH(QString, txd);
    QFETCH(int, keys);
    QFETCH(bool, closeStores);
    const std::string path = txd.toStdString();
    importWhole(path, Layout::Classic);
    const pid_t child = fork();
    if (child == 0) {
        // The import's end steps never run: the child ends from the middle of its slices.
        ImportProcess process({path, Layout::Classic});
        runSlices(process, 3);
        if (closeStores)
            store::closeAllStores();
        _exit(process.count(DictTable::Keys) > 0 ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    QCOMPARE(missingIndexes(), QStringList());
    QCOMPARE(sqlOnStore("PRAGMA integrity_check"), std::string("ok"));
    QVERIFY(everyTableOpens());
    // The emptying and the adds were rolled back together: the previous import is there whole.
    QCOMPARE(sqlOnStore("SELECT count(*) FROM Keys"), std::to_string(keys));
}

QTEST_APPLESS_MAIN(tst_ImportKeys)
#include "tst_import_keys.moc"
