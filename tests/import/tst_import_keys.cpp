// The store's keys around an import: every index is there after an import that completed or was
// cancelled, and after an import that never reached its end steps (the program closed its stores
// or was killed in the middle), so the next opening never asks to rebuild a key.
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

    void everyKeyAfterTheEndSteps_data();
    void everyKeyAfterTheEndSteps();
    void everyKeyAfterAnImportCutShort_data();
    void everyKeyAfterAnImportCutShort();

private:
    std::unique_ptr<test::StoreSession> m_session;
};

void tst_ImportKeys::init()
{
    schemix::test::failOnUnexpectedWarnings();
    m_session = std::make_unique<test::StoreSession>();
    m_session->directory().write("big.txd", test::classicDictionary(300, true));
}

void tst_ImportKeys::cleanup()
{
    QVERIFY(m_session->prompts().shown.empty());
    m_session.reset();
}

void tst_ImportKeys::everyKeyAfterTheEndSteps_data()
{
    QTest::addColumn<int>("slices");
    QTest::newRow("completed") << -1;
    QTest::newRow("cancelled after three slices") << 3;
}

void tst_ImportKeys::everyKeyAfterTheEndSteps()
{
    QFETCH(int, slices);
    importWhole("big.txd", Layout::Classic);  // a previous import, whose records are replaced
    {
        ImportProcess process({"big.txd", Layout::Classic});
        runSlices(process, slices);
        if (slices >= 0)
            process.cancel();
        process.finish();
        QCOMPARE(process.result(), slices < 0 ? 1 : 2);
    }
    QCOMPARE(missingIndexes(), QStringList());
    QCOMPARE(sqlOnStore("PRAGMA integrity_check"), std::string("ok"));  // the indexes hold every row
    QVERIFY(everyTableOpens());
    const int keys = std::stoi(sqlOnStore("SELECT count(*) FROM Keys"));
    if (slices < 0)
        QCOMPARE(keys, 300);
    else
        QVERIFY(keys > 0 && keys < 300);
}

void tst_ImportKeys::everyKeyAfterAnImportCutShort_data()
{
    QTest::addColumn<bool>("closeStores");
    QTest::newRow("stores closed as the program ends") << true;
    QTest::newRow("program killed") << false;
}

void tst_ImportKeys::everyKeyAfterAnImportCutShort()
{
    QFETCH(bool, closeStores);
    importWhole("big.txd", Layout::Classic);
    const pid_t child = fork();
    if (child == 0) {
        // The import's end steps never run: the child ends from the middle of its slices.
        ImportProcess process({"big.txd", Layout::Classic});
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
    QCOMPARE(sqlOnStore("SELECT count(*) FROM Keys"), std::string("300"));
}

QTEST_APPLESS_MAIN(tst_ImportKeys)
#include "tst_import_keys.moc"
