// schemix-cli lint over one small dictionary per finding: the lines it prints (severity, code,
// file, names, why), the same findings as JSON Lines, and its exit status (0 none, 1 some, 2 on
// an error such as a directory without a store).
#include "support/program_run.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using schemix::test::ProgramRun;
using schemix::test::runCli;
using schemix::test::ScratchDirectory;
using schemix::test::words;

namespace {

// The name is both the row name and the stem of the dictionary file: "kinds_differ" becomes
// lint/kinds_differ.txd under the test data folder. SCHEMIX_TEST_DATA has to be a string literal,
// as it is joined to the next one at compile time.
QString fixture(const char *name)
{
    return QStringLiteral(SCHEMIX_TEST_DATA "/lint/") + QString::fromUtf8(name) + QStringLiteral(".txd");
}

// Makes the store that a following lint in the same scratch directory reads. The whole run is
// returned, so that the caller can check that the import worked before it judges the lint.
ProgramRun imported(const QString &txd, const ScratchDirectory &scratch)
{
    return runCli({QStringLiteral("import"), txd}, scratch.path());
}

}  // namespace

class tst_Lint : public QObject {
    Q_OBJECT
private slots:
    // QTest calls init before each test function and again before each data row, so the check on
    // warnings is set up afresh for every row.
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void reportsEachFinding_data();
    void reportsEachFinding();
    void jsonLinesNameTheRelation();
    void directoryWithoutStoreIsAnError();
};

void tst_Lint::reportsEachFinding_data()
{
    QTest::addColumn<QString>("txd");
    QTest::addColumn<QByteArray>("lines");
    // `lines` is the complete expected standard output, compared byte for byte: five columns
    // parted by tabs, and a newline after each finding.
    auto row = [](const char *name, const char *lines) {
        QTest::newRow(name) << fixture(name) << QByteArray(lines);
    };
    row("clean", "");
    row("kinds_differ", "error\tkinds-differ\tChild\tParent(PAR:KeyParNo) -> Child(CHI:KeyParNo)\t"
                        "the fields CHI:ParNo and PAR:ParNo hold different kinds of value\n");
    row("types_differ",
        "warning\ttypes-differ\tChild\tParent(PAR:KeyParNo) -> Child(CHI:KeyParNo)\t"
        "the fields CHI:ParNo (DECIMAL(7)) and PAR:ParNo (LONG) are declared with different types\n");
    // The fourth column names the key alone here, since the finding concerns one component of a
    // key and no relation.
    row("component_no_field",
        "error\tcomponent-no-field\tChild\tKeyParNo\tthe component CHI:Nowhere names no field of Child\n");
    row("relation_key_missing", "error\trelation-key-missing\tChild\tParent(PAR:KeyParNo) -> Child(CHI:KeyGone)\t"
                                "the key CHI:KeyGone is not a key of Child\n");
    // The third column is the name the relation gives, Ghost, although the dictionary has no file
    // of that name.
    row("relation_file_missing",
        "error\trelation-file-missing\tGhost\tParent(PAR:KeyParNo) -> Ghost(GHO:KeyParNo)\t"
        "the file Ghost is not in the dictionary\n");
    // Two tabs in a row leave the fourth column empty: the finding is about the file itself, but
    // the column stays, so the reason is still the fifth.
    row("prefix_shared", "warning\tprefix-shared\tChild\t\tthe prefix PAR is also the prefix of Parent\n");
    row("no_primary_key", "warning\tfile-no-primary-key\tChild\t\tno primary key\n");
    row("no_fields", "warning\tfile-no-fields\tEmpty\t\tno fields\n");
    row("file_label_twice",
        "error\tfile-label-twice\tParent\t\tthe label is also the label of an earlier file\n");
    // A note counts as a finding too: with this row's text expected, reportsEachFinding asks for
    // exit status 1, the same as for an error.
    row("rule_not_one", "note\trule-not-one\tChild\tParent(PAR:KeyParNo) -> Child(CHI:KeyParNo)\t"
                        "delete rule C may be CASCADE or CLEAR, not carried over\n");
    row("parent_key_duplicates",
        "error\tparent-key-duplicates\tParent\tChild(CHI:KeyParNo) -> Parent(PAR:KeyParNo)\t"
        "the parent key allows duplicates\n");
}

void tst_Lint::reportsEachFinding()
{
    QFETCH(QString, txd);
    QFETCH(QByteArray, lines);
    ScratchDirectory scratch;
    // Checked first, so that a fixture that fails to import is not mistaken for a wrong lint
    // result.
    QCOMPARE(imported(txd, scratch).exitCode, 0);
    const ProgramRun lint = runCli(words("lint"), scratch.path());
    QCOMPARE(lint.err, QByteArray());
    QCOMPARE(lint.out, lines);
    // The status follows from the expected text: a row that expects lines must end with 1, a row
    // that expects none with 0.
    QCOMPARE(lint.exitCode, lines.isEmpty() ? 0 : 1);
}

void tst_Lint::jsonLinesNameTheRelation()
{
    ScratchDirectory scratch;
    QCOMPARE(imported(fixture("kinds_differ"), scratch).exitCode, 0);
    const ProgramRun lint = runCli(words("lint --format jsonl"), scratch.path());
    QCOMPARE(lint.exitCode, 1);
    // Without trimmed() the newline after the last object would give split a second, empty
    // element, and the count below would be 2.
    const QList<QByteArray> lines = lint.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    const QJsonObject finding = QJsonDocument::fromJson(lines.front()).object();
    QCOMPARE(finding[QStringLiteral("code")].toString(), QStringLiteral("kinds-differ"));
    QCOMPARE(finding[QStringLiteral("severity")].toString(), QStringLiteral("error"));
    QCOMPARE(finding[QStringLiteral("file")].toString(), QStringLiteral("Child"));
    // The relation that the text output writes as Parent(PAR:KeyParNo) -> Child(CHI:KeyParNo)
    // comes here as an object of four separate names.
    const QJsonObject relation = finding[QStringLiteral("relation")].toObject();
    QCOMPARE(relation[QStringLiteral("parentFile")].toString(), QStringLiteral("Parent"));
    QCOMPARE(relation[QStringLiteral("parentKey")].toString(), QStringLiteral("PAR:KeyParNo"));
    QCOMPARE(relation[QStringLiteral("childFile")].toString(), QStringLiteral("Child"));
    QCOMPARE(relation[QStringLiteral("childKey")].toString(), QStringLiteral("CHI:KeyParNo"));
    // Only its presence is checked; the exact wording is held by the kinds_differ row of
    // reportsEachFinding.
    QVERIFY(!finding[QStringLiteral("text")].toString().isEmpty());
}

void tst_Lint::directoryWithoutStoreIsAnError()
{
    // Nothing is imported, so the directory exists but holds no store.
    ScratchDirectory scratch;
    const ProgramRun lint = runCli({QStringLiteral("lint"), QStringLiteral("--dir"),
                                    QString::fromStdString(scratch.path().string())},
                                   scratch.path());
    QCOMPARE(lint.exitCode, 2);
    QCOMPARE(lint.out, QByteArray());
    QVERIFY(!lint.err.isEmpty());
}

QTEST_GUILESS_MAIN(tst_Lint)
#include "tst_lint.moc"
