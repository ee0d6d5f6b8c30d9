// The command line of schemix-cli read in the test's own process: what a valid line sets in the
// Arguments, wherever its options stand. The mistakes and their messages are checked on the
// built program (tst_cli), as a user meets them.
#include "cli/cli_arguments.h"
#include "cli/cli_table.h"
#include "support/test_support.h"

#include <QtTest>

using namespace schemix;
using namespace schemix::cli;

namespace {

// The value of one enum field of `arguments`, named as in the rows of valueWords.
int fieldValue(const Arguments &arguments, const QByteArray &field)
{
    // The name is compared letter for letter, so an option tested through valueWords needs a
    // branch here spelled exactly as the field column of its rows.
    if (field == "dialect")
        return int(arguments.dialect);
    if (field == "docFormat")
        return int(arguments.docFormat);
    if (field == "diagramFormat")
        return int(arguments.diagramFormat);
    if (field == "diffFormat")
        return int(arguments.diffFormat);
    if (field == "findFormat")
        return int(arguments.findFormat);
    if (field == "depth")
        return arguments.depth;
    // The conversion narrows to what an int column can hold, so a row must expect a limit within
    // the range of int.
    if (field == "limit")
        return int(arguments.limit);
    // A misspelt field name ends here, and its row then fails in valueWords, unless it expects -1
    // itself.
    return -1;
}

// The words of a command line, split at blanks.
std::vector<std::string> split(const char *line)
{
    // The words are owned strings, because the callers hand the parser views that point into them.
    std::vector<std::string> words;
    // Several blanks in a row yield no empty word, so a row can express neither an empty argument
    // nor one with a blank in it. "--dir=out" stays one word, while "--layout classic" becomes
    // two.
    for (const QString &word : QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words.push_back(word.toStdString());
    return words;
}

}  // namespace

// Qt Test pairs each test with the function of the same name ending in _data and calls the test
// once for every row that function adds. tableIsComplete has no rows and walks the command table
// itself.
class tst_CliArguments : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function, and again for each data row.
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void validLines_data();
    void validLines();
    void valueWords_data();
    void valueWords();
    void tableIsComplete();
};

void tst_CliArguments::validLines_data()
{
    // Qt Test checks the type of each streamed value against its column, so texts are wrapped in
    // QByteArray and enums are cast to int. The values must follow the order of these columns.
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
    // These two are the values expected wherever a line gives no layout or format, including lines
    // whose command is not an import or export.
    const int autoLayout = int(import::Layout::Auto);
    const int jsonl = int(ExportFormat::Jsonl);
    QTest::newRow("import with the defaults") << QByteArray("import a.TXD") << importing << QByteArray()
                                              << QByteArray("a.TXD") << autoLayout << jsonl << -1;
    QTest::newRow("options before the file, value after =")
        << QByteArray("import --dir=out --layout classic a.TXD") << importing << QByteArray("out")
        << QByteArray("a.TXD") << int(import::Layout::Classic) << jsonl << -1;
    QTest::newRow("-- lets a file start with a dash")
        << QByteArray("import --layout=declarations -- -a.TXD") << importing << QByteArray()
        << QByteArray("-a.TXD") << int(import::Layout::Declarations) << jsonl << -1;
    QTest::newRow("-h after -- is a file name") << QByteArray("import -- -h") << importing << QByteArray()
                                                << QByteArray("-h") << autoLayout << jsonl << -1;
    QTest::newRow("export of every table") << QByteArray("export --dir store") << exporting
                                           << QByteArray("store") << QByteArray() << autoLayout << jsonl << -1;
    QTest::newRow("csv of one table, its name in any case")
        << QByteArray("export --table keyFIELDS --format=csv") << exporting << QByteArray() << QByteArray()
        << autoLayout << int(ExportFormat::Csv) << int(DictTable::KeyFields);
    // The expected path is empty although a.TXD stands before the mistake: nothing read earlier on
    // the line may show up in the result.
    QTest::newRow("version wins over a mistake")
        << QByteArray("diff a.TXD --bogus --version") << int(Command::Version) << QByteArray() << QByteArray()
        << autoLayout << jsonl << -1;
    QTest::newRow("help wins over a mistake") << QByteArray("frobnicate --fast --help") << help
                                              << QByteArray() << QByteArray() << autoLayout << jsonl << -1;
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

    // This must stay a named local: the views passed to the parser point into these strings, and a
    // temporary would be gone before the result is compared.
    const std::vector<std::string> words = split(line.constData());
    const ParseResult parsed = parseArguments(std::vector<std::string_view>(words.begin(), words.end()));
    // QVERIFY2 returns from the test when it fails, so the dereference below is reached only with
    // a value present.
    QVERIFY2(parsed.arguments, parsed.error.c_str());
    const Arguments &arguments = *parsed.arguments;
    QCOMPARE(int(arguments.command), command);
    QCOMPARE(QByteArray::fromStdString(arguments.directory), directory);
    QCOMPARE(QByteArray::fromStdString(arguments.txdPath), txdPath);
    QCOMPARE(int(arguments.layout), layout);
    QCOMPARE(int(arguments.format), format);
    // An absent table is mapped to -1, so that one int column covers both cases.
    QCOMPARE(arguments.table ? int(*arguments.table) : -1, table);
}

void tst_CliArguments::valueWords_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("value");

    QTest::newRow("ddl postgresql") << QByteArray("ddl --dialect postgresql") << QByteArray("dialect")
                                    << int(writers::SqlDialect::PostgreSql);
    QTest::newRow("doc markdown") << QByteArray("doc --out p --format markdown") << QByteArray("docFormat")
                                  << int(writers::DocFormat::Markdown);
    QTest::newRow("doc html") << QByteArray("doc --format=html --out p") << QByteArray("docFormat")
                              << int(writers::DocFormat::Html);
    QTest::newRow("diagram mermaid") << QByteArray("diagram --format mermaid") << QByteArray("diagramFormat")
                                     << int(DiagramFormat::Mermaid);
    // This line appears in two rows because a row checks a single field: here the format, in the
    // next one the depth.
    QTest::newRow("diagram dot") << QByteArray("diagram --format dot --file A --depth 3")
                                 << QByteArray("diagramFormat") << int(DiagramFormat::Dot);
    QTest::newRow("diagram depth") << QByteArray("diagram --format dot --file A --depth 3")
                                   << QByteArray("depth") << 3;
    QTest::newRow("diff json") << QByteArray("diff a b --format json") << QByteArray("diffFormat")
                               << int(writers::DiffFormat::Json);
    // No option is given here, so the row pins the default and not a word of the list.
    QTest::newRow("diff text by default")
        << QByteArray("diff a b") << QByteArray("diffFormat") << int(writers::DiffFormat::Text);
    QTest::newRow("find jsonl") << QByteArray("find x --format jsonl") << QByteArray("findFormat")
                                << int(FindFormat::Jsonl);
    QTest::newRow("find limit") << QByteArray("find x y --limit 1000000") << QByteArray("limit") << 1000000;
}

// Each word of an option stands for its own value, whatever its place in the list.
void tst_CliArguments::valueWords()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, field);
    QFETCH(int, value);

    const std::vector<std::string> words = split(line.constData());
    const ParseResult parsed = parseArguments(std::vector<std::string_view>(words.begin(), words.end()));
    QVERIFY2(parsed.arguments, parsed.error.c_str());
    QCOMPARE(fieldValue(*parsed.arguments, field), value);
}

// What a new entry of the table must bring: a run function, its own options once each, a store for
// every option and a noun for every list of words; and --help shows it.
void tst_CliArguments::tableIsComplete()
{
    const std::string usage = usageText();
    std::set<std::string_view> commandWords;
    for (const CommandSpec &command : commandTable()) {
        // A string_view need not end in a null character, so the word is copied by its length; the
        // failure messages below need a terminated string.
        const QByteArray name(command.word.data(), qsizetype(command.word.size()));
        QVERIFY2(command.run, name.constData());
        // insert reports false in second when the word is already in the set, which is how a
        // duplicate command is caught.
        QVERIFY2(commandWords.insert(command.word).second, name.constData());
        // Addresses are compared, not contents: the lookup must return this very entry. Two
        // entries sharing one Command value would therefore fail, as the lookup can return only
        // one of them.
        QCOMPARE(&commandSpec(command.command), &command);
        QVERIFY2(usage.find(usageLine(command)) != std::string::npos, name.constData());
        // The set starts afresh for each command, so two commands may share an option name such as
        // --format, but one command may not list it twice.
        std::set<std::string_view> optionNames;
        for (const OptionSpec &option : command.options) {
            const QByteArray where = name + ' ' + QByteArray(option.name.data(), qsizetype(option.name.size()));
            QVERIFY2(option.name.substr(0, 2) == "--" && option.store, where.constData());
            QVERIFY2(optionNames.insert(option.name).second, where.constData());
            // An option without a list of words passes here whether or not it has a noun.
            QVERIFY2(option.values.empty() || !option.noun.empty(), where.constData());
            // A flag that takes no value must not carry a list of words, since there would be
            // nothing to match against it.
            QVERIFY2(option.takesValue || option.values.empty(), where.constData());
        }
    }
}

// This main creates no application object, so the tests here must not depend on one or on an event
// loop.
QTEST_APPLESS_MAIN(tst_CliArguments)
#include "tst_cli_arguments.moc"
