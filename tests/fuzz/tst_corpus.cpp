// Replays through the fuzz targets' checks every input that once made a target fail (kept in
// tests/data/fuzz/<target>/), and the dictionaries the fuzzing starts from, so that a fault found
// once stays found in the normal test run.
#include "fuzz_checks.h"
#include "store/globals.h"
#include "support/test_support.h"

#include <QDir>
#include <QtTest>

#include <functional>

using namespace schemix;

namespace {

using Check = std::function<std::string(std::string_view)>;

void addInputs(const QString &directory, const QString &pattern)
{
    const QDir dir(directory);
    for (const QString &name : dir.entryList({pattern}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(dir.dirName() + QLatin1Char('/') + name)) << dir.filePath(name);
}

void addSeedsAndRegressions(const QString &target)
{
    QTest::addColumn<QString>("path");
    const QString data = QStringLiteral(SCHEMIX_TEST_DATA);
    addInputs(data + QStringLiteral("/fuzz/") + target, QStringLiteral("*"));
    addInputs(data + QStringLiteral("/import/classic"), QStringLiteral("*.txd"));
    addInputs(data + QStringLiteral("/import/later"), QStringLiteral("*.txd"));
    addInputs(QStringLiteral(SCHEMIX_SOURCE_DIR "/samples"), QStringLiteral("*.TXD"));
}

}  // namespace

class tst_Corpus : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void declarationReader_data() { addSeedsAndRegressions(QStringLiteral("declaration_reader")); }
    void declarationReader() { replay(schemix::fuzz::checkDeclarationReader); }
    void classicImport_data() { addSeedsAndRegressions(QStringLiteral("classic_import")); }
    void classicImport() { replay(schemix::fuzz::checkClassicImport); }
    void storeChecks_data()
    {
        QTest::addColumn<QString>("path");
        addInputs(QStringLiteral(SCHEMIX_TEST_DATA "/fuzz/store_checks"), QStringLiteral("*"));
    }
    void storeChecks() { replay(schemix::fuzz::checkStoreReading); }

private:
    void replay(const Check &check)
    {
        QFETCH(QString, path);
        const std::string bytes = test::readFile(path.toStdString());
        test::ScratchDirectory scratch;
        test::ScriptedPrompts prompts;
        initialiseGlobals();
        // Twice, as the fuzzer runs one input after another in the same store.
        for (int pass = 0; pass < 2; ++pass) {
            const std::string problem = check(bytes);
            QVERIFY2(problem.empty(), problem.c_str());
        }
        QVERIFY(prompts.shown.empty());
    }
};

QTEST_GUILESS_MAIN(tst_Corpus)
#include "tst_corpus.moc"
