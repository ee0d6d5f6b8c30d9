// The headless tool as a user runs it: the built schemix-cli started as a process on small
// dictionaries, checked through its exit status, its messages and what it exports.
#include "support/program_run.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <filesystem>
#include <fstream>

using namespace Qt::StringLiterals;
using schemix::test::cliProgram;
using schemix::test::ProgramRun;
using schemix::test::runCli;
using schemix::test::ScratchDirectory;
using schemix::test::words;
namespace fs = std::filesystem;

namespace {

// The build passes the test data directory as a macro, so a fixture is found whatever directory
// the test is started in.
fs::path fixture(const char *name) { return fs::path(SCHEMIX_TEST_DATA) / "cli" / name; }

QString str(const fs::path &path) { return QString::fromStdString(path.string()); }

// A missing field and one that is not a string both read as an empty string, so comparing with an
// empty text does not prove that the field was exported.
QString text(const QJsonObject &record, const char *field)
{
    return record.value(QLatin1String(field)).toString();
}

// The default of -1 keeps a missing or non-numeric field apart from a real 0. No number expected
// in these tests is negative.
int number(const QJsonObject &record, const char *field)
{
    return record.value(QLatin1String(field)).toInt(-1);
}

QList<QJsonObject> jsonLines(const QByteArray &bytes)
{
    QList<QJsonObject> records;
    // The output ends with a newline, so splitting leaves an empty last piece, which is skipped
    // instead of being reported as bad JSON.
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        // A bad line only warns here, but an empty object is still appended for it, so the records
        // after it keep their positions.
        if (error.error != QJsonParseError::NoError)
            qWarning("not JSON: %s", line.constData());
        records.append(document.object());
    }
    return records;
}

// "Files: 2" and the like from the summary of an import.
QMap<QByteArray, int> summaryCounts(const QByteArray &out)
{
    QMap<QByteArray, int> counts;
    for (const QByteArray &line : out.split('\n')) {
        const int colon = line.indexOf(": ");
        bool isNumber = false;
        // For "Files: 2" the colon is at 5 and the number starts at 7. Without a separator the
        // index is -1, which the test for colon > 0 rejects, and "reader: classic" falls out
        // because its value is no number.
        const int value = line.mid(colon + 2).toInt(&isNumber);
        if (colon > 0 && isNumber)
            counts.insert(line.left(colon), value);
    }
    return counts;
}

// Runs the benchmark's generator: `fields` fields in `layout` written to `output`. Returns the
// counts it says an import should yield; empty when python3 or the generator failed.
QMap<QByteArray, int> generateDictionary(const fs::path &output, int fields, const QString &layout)
{
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    // An empty map is this helper's only failure signal. The callers skip their test on it, so a
    // machine without Python does not report a failure of the tool.
    if (python.isEmpty())
        return {};
    QProcess generator;
    generator.start(python, {QStringLiteral(SCHEMIX_SOURCE_DIR "/bench/generate_txd.py"), u"--fields"_s,
                             QString::number(fields), u"--layout"_s, layout, u"--output"_s, str(output)});
    // The generator gets a minute. Running over that and ending with a non-zero status both count
    // as unavailable, so half-written output is never imported.
    if (!generator.waitForFinished(60000) || generator.exitCode() != 0)
        return {};
    return summaryCounts(generator.readAllStandardOutput());
}

}  // namespace

class tst_Cli : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function and again for each data row, so the check on
    // warnings is set up anew each time.
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void importThenExportJsonl();
    void csvQuotesCommasAndQuotes();
    void failuresExplainThemselves_data();
    void failuresExplainThemselves();
    void missingFileLeavesTheStoreAlone_data();
    void missingFileLeavesTheStoreAlone();
    void overflowStopsWithTheRecordsThatFit();
    void helpAndBadArguments_data();
    void helpAndBadArguments();
    void generatedDictionaryImportsWhatItDeclares_data();
    void generatedDictionaryImportsWhatItDeclares();
    void interruptKeepsTheRecordsReadSoFar();
    void findPrintsRankedResults_data();
    void findPrintsRankedResults();
    void findAsJsonLinesOnlyReadsTheStore();
};

// The TXD path is longer than the 64 characters of the import window's name and relative to the
// directory the command is given in, while the store is in --dir.
void tst_Cli::importThenExportJsonl()
{
    ScratchDirectory scratch;
    const fs::path longDirectory = scratch.file(std::string(70, 'd'));
    fs::create_directories(longDirectory);
    fs::copy_file(fixture("two_files.TXD"), longDirectory / "two_files.TXD");
    // The store directory is made beforehand, because the import refuses a --dir that does not
    // exist, as one of the failure rows below shows.
    fs::create_directories(scratch.file("store"));
    const QString relativeTxd = QString(70, QLatin1Char('d')) + u"/two_files.TXD"_s;

    // The tool runs in the scratch directory, so both the 70-letter path and "store" are relative
    // to it.
    const ProgramRun imported = runCli({u"import"_s, relativeTxd, u"--dir"_s, u"store"_s}, scratch.path());
    QCOMPARE(imported.exitCode, 0);
    QVERIFY2(imported.out.contains("Process Completed"), imported.out.constData());
    QVERIFY2(imported.out.contains("reader: classic"), imported.out.constData());
    const QMap<QByteArray, int> counts = summaryCounts(imported.out);
    QCOMPARE(counts.value("Files"), 2);
    QCOMPARE(counts.value("Fields"), 4);
    QCOMPARE(counts.value("Keys"), 3);
    QCOMPARE(counts.value("KeyFields"), 4);
    QCOMPARE(counts.value("Relations"), 1);
    // These two lines belong together: the store must be in --dir, and none may appear in the
    // directory the command was given in.
    QVERIFY(fs::exists(scratch.file("store") / "Schemix.sqlite"));
    QVERIFY(!fs::exists(scratch.file("Schemix.sqlite")));

    // The path is appended as one argument of its own, so blanks in the scratch directory's name
    // would not split it.
    const ProgramRun exported = runCli(words("export --dir") << str(scratch.file("store")), scratch.path());
    QCOMPARE(exported.exitCode, 0);
    const QList<QJsonObject> records = jsonLines(exported.out);
    QStringList tables;
    for (const QJsonObject &record : records)
        tables << text(record, "table");
    // This also guards the fixed indexes used below. Files are at 0 and 1, fields at 2 to 5, keys
    // at 6 to 8, key fields at 9 to 12 and the relation at 13; any other count ends the test here.
    QCOMPARE(tables, words("Files Files Fields Fields Fields Fields Keys Keys Keys KeyFields "
                           "KeyFields KeyFields KeyFields Relations"));
    // The member "table" comes first, then the fields in the order of the record.
    QVERIFY(exported.out.startsWith("{\"table\":\"Files\",\"FIL:SYSID\":1,\"FIL:NAME\":\"Customer\""));

    const QJsonObject &customer = records[0];
    QCOMPARE(text(customer, "FIL:PRE"), u"CUS"_s);
    QCOMPARE(text(customer, "FIL:DRIVER"), u"DRVX"_s);
    // The single quotes are part of the value: the path is kept as the dictionary writes it, not
    // as a bare file name.
    QCOMPARE(text(customer, "FIL:FULLPATH"), u"'CUSTOMER.DAT'"_s);
    QCOMPARE(text(customer, "FIL:CREATE"), u"C"_s);
    QCOMPARE(number(records[1], "FIL:SYSID"), 2);
    QCOMPARE(text(records[1], "FIL:RECLAIM"), u"R"_s);

    // Index 3 is the second field, so its serial number is 2. Its file id of 1 ties it to
    // Customer, while the last field, at index 5, belongs to file 2.
    const QJsonObject &company = records[3];
    QCOMPARE(number(company, "FIE:SYSID"), 2);
    QCOMPARE(number(company, "FIE:FILEID"), 1);
    QCOMPARE(text(company, "FIE:FIELDNAME"), u"Company"_s);
    QCOMPARE(text(company, "FIE:TYPE"), u"STRING(30)"_s);
    QCOMPARE(text(company, "FIE:SCREENPICTURE"), u"@s30"_s);
    QCOMPARE(number(records[5], "FIE:FILEID"), 2);

    const QJsonObject &keyCompany = records[7];
    QCOMPARE(text(keyCompany, "KEY:KEYNAME"), u"KeyCompany"_s);
    QCOMPARE(text(keyCompany, "KEY:UNIQUE"), QString());
    QCOMPARE(text(records[6], "KEY:AUTONUMBER"), u"A"_s);
    // Index 11 is the third key field but the second component of key 2: KFI:ORDER starts again
    // within each key.
    QCOMPARE(number(records[11], "KFI:KEYID"), 2);
    QCOMPARE(number(records[11], "KFI:ORDER"), 2);
    QCOMPARE(text(records[11], "KFI:FIELDNAME"), u"CUS:City"_s);

    const QJsonObject &relation = records[13];
    QCOMPARE(text(relation, "REL:PARENTFILE"), u"Customer"_s);
    QCOMPARE(text(relation, "REL:CHILDKEY"), u"ORD:KeyOrderCust"_s);
    QCOMPARE(text(relation, "REL:UPDATE"), u"C"_s);
    QCOMPARE(text(relation, "REL:DELETE"), u"R"_s);
}

void tst_Cli::csvQuotesCommasAndQuotes()
{
    ScratchDirectory scratch;
    QCOMPARE(runCli(words("import") << str(fixture("two_files.TXD")), scratch.path()).exitCode, 0);

    // Without --dir both commands use the current directory, so the export finds the store the
    // import has just made. The table name is given in lower case.
    const ProgramRun csv = runCli(words("export --format csv --table fields"), scratch.path());
    QCOMPARE(csv.exitCode, 0);
    // Splitting at the line feed leaves the carriage return on each row, which is how the checks
    // below can see the CRLF.
    const QList<QByteArray> rows = csv.out.split('\n');
    QVERIFY(rows[0].startsWith("FIE:SYSID,FIE:FILEID,FIE:FIELDNAME,"));
    QVERIFY2(rows[0].endsWith('\r'), "CSV lines end with CRLF");
    // The message is Name, "legal" form. Its comma forces quotes around the value, and each quote
    // inside is doubled. The comma before the carriage return stands for an empty last column.
    QCOMPARE(rows[2], QByteArray("2,1,Company,STRING(30),@s30,\"Name, \"\"legal\"\" form\",\r"));
    QCOMPARE(rows.size(), 6);  // header, four records, and nothing after the last CRLF
    QVERIFY(rows.last().isEmpty());
}

void tst_Cli::failuresExplainThemselves_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("a missing TXD file is named") << words("import nosuch.TXD") << 1 << QByteArray("nosuch.TXD");
    QTest::newRow("an empty TXD file imports nothing")
        << words("import empty.TXD") << 1
        << QByteArray("empty.TXD\" is empty. Nothing was imported; the dictionary is unchanged.");
    // The list is built by hand because words() would split the blanks away, and the tool would
    // get no name at all instead of a blank one.
    QTest::newRow("a name of blanks is no name, not the folder it is in")
        << QStringList({u"import"_s, u"   "_s}) << 1 << QByteArray("No TXD file was named");
    QTest::newRow("a folder is no TXD file") << words("import folder") << 1 << QByteArray("folder");
    // The file exists but is empty, so either complaint would be possible. The expected one shows
    // that the missing directory is reported first.
    QTest::newRow("import into a missing directory")
        << words("import empty.TXD --dir nowhere") << 1 << QByteArray("no such directory: nowhere");
    QTest::newRow("export without a store") << words("export") << 1 << QByteArray("no dictionary store in .");
    QTest::newRow("export from a missing directory")
        << words("export --dir nowhere") << 1 << QByteArray("no such directory");
}

void tst_Cli::failuresExplainThemselves()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    ScratchDirectory scratch;
    // Each row gets a fresh directory with an empty file and a folder, whether it uses them or
    // not, so one row cannot affect another.
    scratch.write("empty.TXD", "");
    fs::create_directories(scratch.file("folder"));

    const ProgramRun run = runCli(arguments, scratch.path());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains("schemix-cli: "), run.err.constData());
    QVERIFY2(run.err.contains(message), run.err.constData());
    // Errors go to standard error alone, so a script that reads the output does not take a message
    // for data.
    QVERIFY(run.out.isEmpty());
    // Opening a database can create its file. An export that left an empty store behind would make
    // the next one find a store where there is none.
    if (arguments.first() == u"export"_s)
        QVERIFY2(!fs::exists(scratch.file("Schemix.sqlite")), "an export created a store");
}

void tst_Cli::missingFileLeavesTheStoreAlone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("a mistyped name") << u"typo.TXD"_s << QByteArray("typo.TXD");
    QTest::newRow("a letter") << u"letter.TXD"_s
                              << QByteArray("letter.TXD\" holds no dictionary declarations. Nothing "
                                            "was imported; the dictionary is unchanged.");
    QTest::newRow("random bytes") << u"noise.TXD"_s
                                  << QByteArray("noise.TXD\" holds no dictionary declarations.");
}

// A mistyped name, or a file that is no dictionary, must not cost the dictionary imported before.
void tst_Cli::missingFileLeavesTheStoreAlone()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, message);
    ScratchDirectory scratch;
    scratch.write("letter.TXD", "Dear reader,\r\n\r\nthe files you asked for are attached.\r\n");
    // The bytes come from a fixed seed, so every run tests the same file. Unsigned arithmetic
    // wraps at 32 bits and the top byte is taken: from 7 the state becomes 3429651764, which gives
    // the byte 204.
    std::string noise(20000, '\0');
    std::uint32_t state = 7;
    for (char &byte : noise)
        byte = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    scratch.write("noise.TXD", noise);
    QCOMPARE(runCli(words("import") << str(fixture("two_files.TXD")), scratch.path()).exitCode, 0);
    // The export taken before the failed import is the reference. Comparing it byte for byte at
    // the end covers every exported record and also their order.
    const QByteArray before = runCli(words("export"), scratch.path()).out;
    QVERIFY(!before.isEmpty());

    const ProgramRun run = runCli(words("import") << name, scratch.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), run.err.constData());
    QVERIFY(run.out.isEmpty());
    // Only the mistyped name is meant not to exist, so the first half of the condition passes the
    // other rows. Opening the name must not have created a file.
    QVERIFY(name != u"typo.TXD"_s || !fs::exists(scratch.file("typo.TXD")));
    QCOMPARE(runCli(words("export"), scratch.path()).out, before);
}

// One field more than the serial numbers can count: the import stops there instead of wrapping.
void tst_Cli::overflowStopsWithTheRecordsThatFit()
{
    ScratchDirectory scratch;
    std::string txd = "Big                      FILE,DRIVER('DRVX'),PRE(BIG)\n"
                      "Record                   RECORD\n";
    // One field past 32767, the highest value of a signed 16-bit number. Stopping at 32767 would
    // fit without any overflow and test nothing.
    for (int field = 1; field <= 32768; ++field) {
        std::string label = "F" + std::to_string(field);
        // Padding to 27 characters puts the type in the same column on every line. The longest
        // label, F32768, has six characters, so nothing is cut off.
        label.resize(27, ' ');
        txd += label + "LONG\n\n";  // a field line and its blank attribute line
    }
    scratch.write("big.TXD", txd);

    const ProgramRun run = runCli(words("import big.TXD"), scratch.path());
    QCOMPARE(run.exitCode, 4);  // stopped, and what was read is kept: no failure that changed nothing
    QVERIFY2(run.err.contains("Fields") && run.err.contains("32767"), run.err.constData());
    // The summary counts what was stored, so it must name the limit and not the 32768 fields in
    // the file.
    QCOMPARE(summaryCounts(run.out).value("Fields"), 32767);
    QVERIFY(!run.out.contains("Process Completed"));
}

void tst_Cli::helpAndBadArguments_data()
{
    // Help ends with 0 and a wrong command line with 2, which keeps it apart from the 1 of an
    // import that failed. None of the rows needs a file, as the arguments are judged first.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");  // on stdout for help, on stderr otherwise

    QTest::newRow("--help") << words("--help") << 0 << QByteArray("usage: schemix-cli import");
    QTest::newRow("-h after a command")
        << words("export -h") << 0 << QByteArray("schemix-cli export [--dir DIR]");
    QTest::newRow("no command") << QStringList() << 2 << QByteArray("no command");
    QTest::newRow("unknown command") << words("frobnicate") << 2 << QByteArray("unknown command 'frobnicate'");
    QTest::newRow("unknown option") << words("import a.TXD --fast") << 2
                                    << QByteArray("unknown option '--fast'");
    // The option exists, but for export. Options are checked against the command given, so it is
    // as unknown here as a made-up one.
    QTest::newRow("option of the other command")
        << words("import a.TXD --table x") << 2 << QByteArray("unknown option '--table'");
    QTest::newRow("option without its value")
        << words("import a.TXD --dir") << 2 << QByteArray("--dir needs a value");
    QTest::newRow("import without a file")
        << words("import") << 2 << QByteArray("needs the name of a TXD file");
    QTest::newRow("import of two files") << words("import a.TXD b.TXD") << 2 << QByteArray("'b.TXD'");
    // This row uses the form with an equals sign, others the form with a blank. Both have to reach
    // the same check of the value.
    QTest::newRow("unknown layout") << words("import a.TXD --layout=later") << 2
                                    << QByteArray("unknown layout 'later'");
    QTest::newRow("csv without a table")
        << words("export --format csv") << 2 << QByteArray("--format csv needs --table");
    QTest::newRow("unknown table") << words("export --format=csv --table Indexes") << 2
                                   << QByteArray("unknown table 'Indexes'");
    QTest::newRow("unknown format") << words("export --format xml") << 2 << QByteArray("unknown format 'xml'");
    QTest::newRow("option given twice")
        << words("export --dir a --dir b") << 2 << QByteArray("--dir given twice");
}

void tst_Cli::helpAndBadArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    ScratchDirectory scratch;

    const ProgramRun run = runCli(arguments, scratch.path());
    QCOMPARE(run.exitCode, exitCode);
    // Both sides are members of the same result, so the reference binds to one of them without a
    // copy. Help that the user asked for is output, not an error.
    const QByteArray &text = exitCode == 0 ? run.out : run.err;
    QVERIFY2(text.contains(message), text.constData());
    QVERIFY2(!fs::exists(scratch.file("Schemix.sqlite")), "arguments alone created a store");
}

// The benchmark's generator and the import agree on what a generated dictionary holds.
void tst_Cli::generatedDictionaryImportsWhatItDeclares_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("fields");
    QTest::newRow("classic") << u"classic"_s << 400;
    QTest::newRow("declarations") << u"declarations"_s << 400;
}

void tst_Cli::generatedDictionaryImportsWhatItDeclares()
{
    QFETCH(QString, layout);
    QFETCH(int, fields);
    ScratchDirectory scratch;
    const QMap<QByteArray, int> declared = generateDictionary(scratch.file("generated.TXD"), fields, layout);
    // An empty map means that the generator could not run. That says nothing about the import, so
    // the test is skipped and not failed.
    if (declared.isEmpty())
        QSKIP("python3 or the generator is not available");
    // The generator's own count is checked first. Otherwise a generator that ignored --fields
    // could agree with the import on the wrong number.
    QCOMPARE(declared.value("Fields"), fields);

    // Left to choose, the import reads each layout with its own reader.
    const ProgramRun imported = runCli(words("import generated.TXD"), scratch.path());
    QCOMPARE(imported.exitCode, 0);
    QVERIFY2(imported.out.contains("reader: " + layout.toUtf8()), imported.out.constData());
    // The whole maps are compared, so a count that only one side prints fails as well. Both have
    // to use the same labels.
    QCOMPARE(summaryCounts(imported.out), declared);
}

// Ctrl+C is heard between two slices: the import stops, reports itself cancelled, and the store
// holds exactly the records the summary names.
void tst_Cli::interruptKeepsTheRecordsReadSoFar()
{
    ScratchDirectory scratch;
    // 32767 fields are the most an import can take without stopping by itself, which gives the
    // interrupt the longest possible time to arrive.
    const QMap<QByteArray, int> declared = generateDictionary(scratch.file("large.TXD"), 32767, u"classic"_s);
    if (declared.isEmpty())
        QSKIP("python3 or the generator is not available");

    // The process is started directly and not through runCli, because the signal has to be sent
    // while it is still running.
    QProcess cli;
    cli.setWorkingDirectory(str(scratch.path()));
    cli.start(cliProgram(), words("import large.TXD"));
    QVERIFY(cli.waitForStarted());
    // The store file appears once the import has started, and so has the interrupt handler.
    bool ended = false;
    // Each round waits up to a millisecond for the process to end and then looks for the store
    // again, so the signal follows soon after the file appears. The round limit ends the wait if
    // neither happens.
    for (int wait = 0; wait < 60000 && !ended && !fs::exists(scratch.file("Schemix.sqlite")); ++wait)
        ended = cli.waitForFinished(1);
    // The process id is checked because kill with 0 would signal the whole process group, this
    // test included. A process that has already ended is left alone.
    if (!ended && cli.state() == QProcess::Running && cli.processId() > 0)
        ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    QVERIFY(ended || cli.waitForFinished(120000));
    // A process killed by the signal itself would count as crashed. A normal exit shows that the
    // tool caught the interrupt and finished by its own path.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    const QByteArray out = cli.readAllStandardOutput();
    const QByteArray err = cli.readAllStandardError();
    if (cli.exitCode() == 0)
        QSKIP("the import finished before the interrupt arrived");

    // By shell convention a program stopped by a signal ends with 128 plus its number; SIGINT is
    // 2, hence 130.
    QCOMPARE(cli.exitCode(), 130);
    QVERIFY2(err.contains("import cancelled"), err.constData());
    if (err.contains("before it read a record")) {
        // Nothing to keep, and the directory had no store: it is left without one.
        QVERIFY(!fs::exists(scratch.file("Schemix.sqlite")));
        return;
    }
    const QMap<QByteArray, int> kept = summaryCounts(out);
    // Fewer fields than declared proves that the import was really cut short. Without this a
    // complete import that only claimed to be cancelled would pass.
    QVERIFY(kept.value("Fields") < declared.value("Fields"));

    const ProgramRun exported = runCli(words("export"), scratch.path());
    QCOMPARE(exported.exitCode, 0);
    QMap<QByteArray, int> stored;
    // The records are counted from an export, independently of the summary. A table seen for the
    // first time starts at 0 in the map.
    for (const QJsonObject &record : jsonLines(exported.out))
        ++stored[text(record, "table").toUtf8()];
    // A table the interrupt came too early for has no exported record and reads as 0, which must
    // equal the summary's count for it.
    for (const char *table : {"Files", "Fields", "Keys", "KeyFields", "Relations"})
        QCOMPARE(stored.value(table), kept.value(table));
}

void tst_Cli::findPrintsRankedResults_data()
{
    // The first line has five parts with tabs between them: the kind, the file, the label, the
    // column that matched and the column's text. For status 2 the same data column holds a piece
    // of the error message instead.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("first");  // the first line of standard output, or of the error
    QTest::addColumn<int>("lines");         // lines of standard output; -1: not checked

    QTest::newRow("exact field name first, any case")
        << words("find CUSTNUMBER") << 0
        << QByteArray("Field\tCustomer\tCUS:CustNumber\tFIE:FIELDNAME\tCustNumber") << -1;
    QTest::newRow("prefix and label as written: the field, then the key")
        << words("find CUS:Comp") << 0 << QByteArray("Field\tCustomer\tCUS:Company\tFIE:FIELDNAME\tCompany")
        << 2;
    // No shell is involved, so the quotes reach the tool as part of the query and have to be found
    // in the text.
    QTest::newRow("a message with quotes, its column named")
        << words("find \"legal\"") << 0
        << QByteArray("Field\tCustomer\tCUS:Company\tFIE:MESSAGE\tName, \"legal\" form") << 1;
    // The two words arrive as separate arguments. KeyCompany has one of them in its name and the
    // other in its component CUS:City, and it is the only line printed.
    QTest::newRow("several words are one query")
        << words("find company city") << 0
        << QByteArray("Key\tCustomer\tCUS:KeyCompany\tKEY:KEYNAME\tKeyCompany") << 1;
    QTest::newRow("the limit keeps the best")
        << words("find --limit 1 cust") << 0 << QByteArray("File\tCustomer\tCustomer\tFIL:NAME\tCustomer")
        << 1;
    // With an empty expected line the test checks only the status and that nothing was printed.
    QTest::newRow("nothing found is status 1, as grep has it") << words("find zebra") << 1 << QByteArray() << 0;
    QTest::newRow("no query") << words("find --dir .") << 2 << QByteArray("find needs a query") << 0;
    QTest::newRow("a limit that is no number")
        << words("find x --limit ten") << 2 << QByteArray("--limit needs a number") << 0;
    QTest::newRow("an export format")
        << words("find x --format csv") << 2 << QByteArray("unknown format 'csv'") << 0;
    QTest::newRow("a damaged store is an error, not status 1 or 3")
        << words("find x --dir damaged") << 2 << QByteArray("could not be opened") << 0;
    QTest::newRow("no store") << words("find x --dir empty") << 2
                              << QByteArray("no dictionary store in empty") << 0;
}

void tst_Cli::findPrintsRankedResults()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, first);
    QFETCH(int, lines);
    ScratchDirectory scratch;
    QCOMPARE(runCli(words("import") << str(fixture("two_files.TXD")), scratch.path()).exitCode, 0);
    fs::create_directories(scratch.file("empty"));
    fs::create_directories(scratch.file("damaged"));
    // The damaged store starts as a copy of a good one, so the overwritten part is its only fault
    // and the store in the scratch directory stays usable for the other rows.
    fs::copy_file(scratch.file("Schemix.sqlite"), scratch.file("damaged/Schemix.sqlite"));
    {
        // The second page of the file, where the tables start, overwritten.
        std::fstream file(scratch.file("damaged/Schemix.sqlite"),
                          std::ios::in | std::ios::out | std::ios::binary);
        // The stream is open for both reading and writing, which keeps the old contents; opening
        // for writing alone would empty the file. Bytes 4096 to 12287 are replaced, and the file
        // header before them stays intact.
        file.seekp(4096);
        file << std::string(8192, 'x');
    }

    const ProgramRun run = runCli(arguments, scratch.path());
    QCOMPARE(run.exitCode, exitCode);
    const QList<QByteArray> out = run.out.split('\n');
    // Newlines are counted in the raw output, because the split list has one piece more than there
    // are lines.
    if (lines >= 0)
        QCOMPARE(run.out.count('\n'), lines);
    // For status 2 the text is looked for in the error output, and standard output must be empty.
    // Otherwise the first result is compared whole, so the order of results counts.
    if (exitCode == 2) {
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(first), run.err.constData());
    } else if (!first.isEmpty()) {
        QCOMPARE(out.first(), first);
        QVERIFY(run.err.isEmpty());
    }
}

// The machine form carries the record ids and the match; finding writes nothing to the store.
void tst_Cli::findAsJsonLinesOnlyReadsTheStore()
{
    ScratchDirectory scratch;
    QCOMPARE(runCli(words("import") << str(fixture("two_files.TXD")), scratch.path()).exitCode, 0);
    const std::string before = schemix::test::readFile(scratch.file("Schemix.sqlite"));
    // Without write permission an attempt to change the store fails, where it might otherwise go
    // unnoticed. The find must still work on such a file.
    fs::permissions(scratch.file("Schemix.sqlite"), fs::perms::owner_write, fs::perm_options::remove);

    const ProgramRun run = runCli(words("find number --format jsonl"), scratch.path());
    QCOMPARE(run.exitCode, 0);
    const QList<QJsonObject> results = jsonLines(run.out);
    // The size is checked before first() is called, which needs a list that is not empty. More
    // than one result also gives the ranking something to order.
    QVERIFY(results.size() >= 2);
    const QJsonObject &field = results.first();
    QCOMPARE(text(field, "kind"), u"Field"_s);
    QCOMPARE(number(field, "id"), 1);
    QCOMPARE(number(field, "fileId"), 1);
    QCOMPARE(text(field, "file"), u"Customer"_s);
    QCOMPARE(text(field, "label"), u"CUS:CustNumber"_s);
    QCOMPARE(text(field, "text"), u"CustNumber"_s);
    QCOMPARE(text(field, "rank"), u"word start"_s);
    // The match is a start and a length: in CustNumber the part Number begins at 4, counted from
    // 0, and has 6 letters. That start inside the name fits the rank "word start".
    QCOMPARE(field.value(u"match"_s).toVariant().toList(), QVariantList({4, 6}));
    // The comparison covers every byte of the file, so even a change that no export would show is
    // noticed.
    QCOMPARE(schemix::test::readFile(scratch.file("Schemix.sqlite")), before);
}

// A core application without a user interface is enough here, since the tests only start processes
// and read files.
QTEST_GUILESS_MAIN(tst_Cli)
#include "tst_cli.moc"
