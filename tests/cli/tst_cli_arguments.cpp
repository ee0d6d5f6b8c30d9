// The command line of schemix-cli read in the test's own process: what a valid line sets in the
// Arguments, wherever its options stand. The mistakes and their messages are checked on the
// built program (tst_cli), as a user meets them.
#include "cli/cli_arguments.h"
#include "support/test_support.h"

#include <QtTest>

using namespace schemix;
using namespace schemix::cli;

namespace {

// The words of a command line, split at blanks.
std::vector<std::string> split(const char *line)
{
    std::vector<std::string> words;
    for (const QString &word : QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words.push_back(word.toStdString());
    return words;
}

} // namespace

class tst_CliArguments : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void validLines_data();
    void validLines();
};

void tst_CliArguments::validLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("directory");
    QTest::addColumn<QByteArray>("txdPath");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("table");  // -1: none

    const int help = int(Command::Help);
    const int importing = int(Command::Import);
    const int exporting = int(Command::Export);
    const int autoLayout = int(import::Layout::Auto);
    const int jsonl = int(ExportFormat::Jsonl);
    QTest::newRow("import with the defaults")
        << QByteArray("import a.TXD") << importing << QByteArray() << QByteArray("a.TXD")
        << autoLayout << jsonl << -1;
    QTest::newRow("options before the file, value after =")
        << QByteArray("import --dir=out --layout classic a.TXD") << importing << QByteArray("out")
        << QByteArray("a.TXD") << int(import::Layout::Classic) << jsonl << -1;
    QTest::newRow("-- lets a file start with a dash")
        << QByteArray("import --layout=declarations -- -a.TXD") << importing << QByteArray()
        << QByteArray("-a.TXD") << int(import::Layout::Declarations) << jsonl << -1;
    QTest::newRow("-h after -- is a file name")
        << QByteArray("import -- -h") << importing << QByteArray() << QByteArray("-h") << autoLayout
        << jsonl << -1;
    QTest::newRow("export of every table")
        << QByteArray("export --dir store") << exporting << QByteArray("store") << QByteArray()
        << autoLayout << jsonl << -1;
    QTest::newRow("csv of one table, its name in any case")
        << QByteArray("export --table keyFIELDS --format=csv") << exporting << QByteArray()
        << QByteArray() << autoLayout << int(ExportFormat::Csv) << int(DictTable::KeyFields);
    QTest::newRow("help wins over a mistake")
        << QByteArray("frobnicate --fast --help") << help << QByteArray() << QByteArray()
        << autoLayout << jsonl << -1;
}

void tst_CliArguments::validLines()
{
    QFETCH(QByteArray, line);
    QFETCH(int, command);
    QFETCH(QByteArray, directory);
    QFETCH(QByteArray, txdPath);
    QFETCH(int, layout);
    QFETCH(int, format);
    QFETCH(int, table);

    const std::vector<std::string> words = split(line.constData());
    const ParseResult parsed =
        parseArguments(std::vector<std::string_view>(words.begin(), words.end()));
    QVERIFY2(parsed.arguments, parsed.error.c_str());
    const Arguments &arguments = *parsed.arguments;
    QCOMPARE(int(arguments.command), command);
    QCOMPARE(QByteArray::fromStdString(arguments.directory), directory);
    QCOMPARE(QByteArray::fromStdString(arguments.txdPath), txdPath);
    QCOMPARE(int(arguments.layout), layout);
    QCOMPARE(int(arguments.format), format);
    QCOMPARE(arguments.table ? int(*arguments.table) : -1, table);
}

QTEST_APPLESS_MAIN(tst_CliArguments)
#include "tst_cli_arguments.moc"
