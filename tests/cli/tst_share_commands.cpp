// The commands that show and compare dictionaries, as a user runs them: ddl, doc and diagram
// read a store without changing it (or creating one), diff never opens the store of the
// directory it runs in, and every outcome has its exit status.
#include "cli/cli_arguments.h"

#include "support/program_run.h"
#include "support/test_support.h"

#include <QProcess>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <set>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using schemix::test::ProgramRun;
using schemix::test::runCli;
using schemix::test::ScratchDirectory;
using schemix::test::words;
namespace fs = std::filesystem;

// The tests that run the program each work in a ScratchDirectory of their own, so none depends on
// the order of the slots or on a store left by another. QTest fills the rows of a test from the
// slot of the same name ending in _data.
class tst_ShareCommands : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void parsesTheirArguments_data();
    void parsesTheirArguments();
    void readTheStoreWithoutChangingIt_data();
    void readTheStoreWithoutChangingIt();
    void withoutAStoreCreateNone();
    void docWritesItsPages();
    void diffExitStatus_data();
    void diffExitStatus();
    void diffReportsFieldOrderAndRenames_data();
    void diffReportsFieldOrderAndRenames();
    void diffLeavesTheCurrentStoreAlone();
    void diffRemovesItsTemporaryFolder_data();
    void diffRemovesItsTemporaryFolder();
    void diffRemovesTheFoldersOfEndedComparisons();
};

namespace {

// The program runs with the scratch directory as its working directory, so the path must be
// absolute to be found from there.
QString sample() { return QStringLiteral(SCHEMIX_SOURCE_DIR "/samples/Test.TXD"); }
QString laterFixture() { return QStringLiteral(SCHEMIX_TEST_DATA "/import/later/order_entry.txd"); }

// A dictionary of one file whose record holds `fields`: declaration lines, one a line.
std::string layoutDictionary(const char *fields)
{
    // `fields` is put in as it is, between the RECORD line and its END: it must end with a newline
    // of its own, or END would join the last declaration. It must also declare Number, because the
    // primary key is built on LAY:Number.
    return std::string("[VERSION2]\n[DICTIONARY]\nVERSION '1'\n[FILES]\n"
                       "Layout FILE,DRIVER('DRVX'),PRE(LAY),CREATE\n"
                       "KeyNumber KEY(LAY:Number),PRIMARY\n"
                       "Record                   RECORD\n")
           + fields + "                         END\n                       END\n";
}

}  // namespace

void tst_ShareCommands::parsesTheirArguments_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QByteArray>("error");  // empty: accepted
    QTest::newRow("ddl") << words("ddl --dialect postgresql --dir d") << QByteArray();
    QTest::newRow("ddl needs its dialect") << words("ddl") << QByteArray("ddl needs --dialect");
    QTest::newRow("unknown dialect") << words("ddl --dialect oracle") << QByteArray("unknown dialect 'oracle'");
    QTest::newRow("doc") << words("doc --format=markdown --out pages") << QByteArray();
    QTest::newRow("doc needs --out") << words("doc --format html") << QByteArray("doc needs --out");
    QTest::newRow("doc knows no jsonl")
        << words("doc --format jsonl --out p") << QByteArray("unknown format 'jsonl'");
    QTest::newRow("diagram of one file")
        << words("diagram --format svg --file Member --depth 2") << QByteArray();
    // A depth counts steps away from one file, so it is refused when no --file says where to
    // start.
    QTest::newRow("depth needs a file")
        << words("diagram --format dot --depth 2") << QByteArray("--depth is for --file");
    // The value 12 is made of digits and is still refused, so this row holds the upper limit and
    // not just the check for a number.
    QTest::newRow("depth is a small number")
        << words("diagram --format dot --file A --depth 12") << QByteArray("--depth takes a number");
    QTest::newRow("diff") << words("diff a.TXD b.TXD --format json") << QByteArray();
    QTest::newRow("diff of one file") << words("diff a.TXD") << QByteArray("diff needs two TXD files");
    QTest::newRow("diff of three") << words("diff a b c") << QByteArray("unexpected argument 'c'");
    // The words a and b are accepted as the two files; the refusal comes from --dir, which ddl
    // takes in the first row but diff does not.
    QTest::newRow("diff opens no directory's store")
        << words("diff a b --dir d") << QByteArray("unknown option '--dir' for diff");
    QTest::newRow("an option of another command")
        << words("ddl --dialect sqlite --out x") << QByteArray("unknown option '--out' for ddl");
}

// Calls the parser directly, without starting the program or touching a file; the rows can
// therefore name files and directories that do not exist.
void tst_ShareCommands::parsesTheirArguments()
{
    QFETCH(QStringList, words);
    QFETCH(QByteArray, error);
    // The views made below point into these strings, so the vector must be filled before they are
    // taken and must live through the parse. A later push_back could move the strings and leave
    // the views dangling.
    std::vector<std::string> owned;
    for (const QString &word : words)
        owned.push_back(word.toStdString());
    const std::vector<std::string_view> views(owned.begin(), owned.end());
    const auto parsed = schemix::cli::parseArguments(views);
    if (error.isEmpty()) {
        QVERIFY2(parsed.arguments, parsed.error.c_str());
        return;
    }
    QVERIFY(!parsed.arguments);
    // Only a part of the message is compared, so text around it may change without breaking the
    // rows.
    QVERIFY2(parsed.error.find(error.toStdString()) != std::string::npos, parsed.error.c_str());
}

void tst_ShareCommands::readTheStoreWithoutChangingIt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("output");  // a text the output holds
    QTest::newRow("ddl") << words("ddl --dialect sqlite") << QByteArray("CREATE TABLE \"Member\" (");
    // The file is asked for as "member" while the dictionary spells it Member, so the row also
    // shows that case does not matter. Loan appears because a depth of 1 takes in the direct
    // neighbours. The expected text fixes the node's number, n2, and the indentation as well.
    QTest::newRow("diagram of a neighbourhood")
        << words("diagram --format mermaid --file member --depth 1 --fields keys")
        << QByteArray("n2[\"Loan (LOA)\"] {\n        LONG LoanNo PK\n");
    QTest::newRow("diagram as svg") << words("diagram --format svg") << QByteArray("<svg xmlns=");
    // The output here is only the command's report; the pages go to the folder. The count changes
    // whenever the sample or the set of files doc writes changes.
    QTest::newRow("doc") << words("doc --format html --out pages") << QByteArray("18 files written to pages");
}

void tst_ShareCommands::readTheStoreWithoutChangingIt()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, output);
    ScratchDirectory scratch;
    QCOMPARE(runCli({u"import"_s, sample()}, scratch.path()).exitCode, 0);
    const fs::path store = scratch.file("Schemix.sqlite");
    const std::string before = schemix::test::readFile(store);
    // Taken together with the bytes: a store rewritten with the same content would pass the
    // comparison of bytes but get a new modification time.
    const auto modified = fs::last_write_time(store);

    const ProgramRun run = runCli(arguments, scratch.path());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.out.contains(output), run.out.left(400).constData());
    QCOMPARE(schemix::test::readFile(store), before);
    QVERIFY(fs::last_write_time(store) == modified);
    // A journal or log left here would show that the command had opened the store for writing,
    // even if the store's own bytes stayed as they were.
    for (const char *sideFile : {"Schemix.sqlite-journal", "Schemix.sqlite-wal"})
        QVERIFY(!fs::exists(scratch.file(sideFile)));
}

void tst_ShareCommands::withoutAStoreCreateNone()
{
    ScratchDirectory scratch;
    // All three run before any import. The checks after the loop show that none made a store on
    // the way to its error, and that doc gave up before it created its folder.
    for (const char *line : {"ddl --dialect sqlite", "diagram --format dot", "doc --format html --out pages"}) {
        const ProgramRun run = runCli(words(line), scratch.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("no dictionary store"), run.err.constData());
    }
    QVERIFY(!fs::exists(scratch.file("Schemix.sqlite")));
    QVERIFY(!fs::exists(scratch.file("pages")));
    // With a store in place the same status 1 comes from another cause, a file name the dictionary
    // does not know, so the message has to tell the two apart.
    QCOMPARE(runCli({u"import"_s, sample()}, scratch.path()).exitCode, 0);
    const ProgramRun unknown = runCli(words("diagram --format dot --file Nobody"), scratch.path());
    QCOMPARE(unknown.exitCode, 1);
    QVERIFY(unknown.err.contains("no file Nobody"));
}

void tst_ShareCommands::docWritesItsPages()
{
    ScratchDirectory scratch;
    QCOMPARE(runCli({u"import"_s, laterFixture(), u"--dir"_s, u"."_s}, scratch.path()).exitCode, 0);
    // Neither out nor out/pages exists yet, so the command has to create the parent folder too.
    const ProgramRun run = runCli(words("doc --format markdown --out out/pages"), scratch.path());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    for (const char *name : {"index.md", "index.svg", "Customer.md", "Customer.svg", "Orders.md", "Orders.svg"})
        QVERIFY2(fs::is_regular_file(scratch.file("out/pages") / name), name);
    QVERIFY(schemix::test::readFile(scratch.file("out/pages/index.md")).find("[Orders](Orders.md)")
            != std::string::npos);

    // Written again as HTML: the Markdown pages of the last run go, and the site stands alone.
    const ProgramRun html = runCli(words("doc --format html --out out/pages"), scratch.path());
    QVERIFY2(html.exitCode == 0, html.err.constData());
    // A directory is listed in no fixed order; the set sorts the names so that they can be
    // compared as a whole.
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(scratch.file("out/pages")))
        names.insert(entry.path().filename().string());
    // The full set is compared, not just the presence of the new pages: a Markdown page or an .svg
    // left from the first run would make it fail.
    QCOMPARE(names,
             (std::set<std::string>{"Customer.html", "Orders.html", "index.html", "lint.html",
                                    "schemix-manifest.txt", "search-index.js", "search.js", "tables.js"}));

    // A file of someone else's in the folder: refused, and nothing in it changed.
    scratch.write("out/pages/notes.txt", "mine");
    // Kept to show that the refused run leaves the earlier site as it was. That index.md is
    // missing at the end shows further that the refusal came before the first new page was
    // written.
    const std::string index = schemix::test::readFile(scratch.file("out/pages/index.html"));
    const ProgramRun refused = runCli(words("doc --format markdown --out out/pages"), scratch.path());
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("holds files Schemix did not write (notes.txt)"), refused.err.constData());
    QCOMPARE(schemix::test::readFile(scratch.file("out/pages/index.html")), index);
    QVERIFY(fs::exists(scratch.file("out/pages/notes.txt")) && !fs::exists(scratch.file("out/pages/index.md")));
}

// The statuses follow the habit of diff tools: 0 for equal, 1 for different, 2 for a comparison
// that could not be made. A script can thus tell a difference from a failure.
void tst_ShareCommands::diffExitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output");  // on stdout, or on stderr when the status is 2
    QTest::newRow("the same dictionary") << QStringList{u"diff"_s, sample(), sample()} << 0 << QByteArray();
    QTest::newRow("two dictionaries, each with the reader it needs")
        << QStringList{u"diff"_s, laterFixture(), sample(), u"--format=json"_s} << 1
        << QByteArray("{\"change\":\"removed\",\"subject\":\"file\",\"file\":\"Customer\"}");
    QTest::newRow("a missing file") << QStringList{u"diff"_s, sample(), u"missing.TXD"_s} << 2
                                    << QByteArray("missing.TXD");
    QTest::newRow("bad arguments") << QStringList{u"diff"_s, sample()} << 2 << QByteArray("two TXD files");
    // The test body writes empty.TXD into the scratch directory for every row, though only this
    // one names it. The relative name is found because the program runs there.
    QTest::newRow("an empty file") << QStringList{u"diff"_s, sample(), u"empty.TXD"_s} << 2
                                   << QByteArray("empty.TXD\" is empty.");
}

void tst_ShareCommands::diffExitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    ScratchDirectory scratch;
    scratch.write("empty.TXD", "");
    const ProgramRun run = runCli(arguments, scratch.path());
    QCOMPARE(run.exitCode, status);
    // An error is looked for on standard error, everything else on standard output. A row without
    // expected text passes this check with any output, which is why equal dictionaries get a check
    // of their own below.
    QVERIFY2((status == 2 ? run.err : run.out).contains(output), (run.out + run.err).left(400).constData());
    // The store diff writes is its own: nothing is said about importing or about a dictionary kept.
    QVERIFY2(!run.err.contains("import") && !run.err.contains("unchanged"), run.err.constData());
    if (status == 0)
        QVERIFY(run.out.isEmpty());
}

void tst_ShareCommands::diffReportsFieldOrderAndRenames_data()
{
    QTest::addColumn<QByteArray>("oldFields");
    QTest::addColumn<QByteArray>("newFields");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("output");
    const QByteArray fields = "Number LONG\nCity STRING(20)\n!!> PICTURE(@s20)\nZip STRING(8)\n";
    // City and Zip change places, and the PICTURE line goes along with City, to which it belongs.
    // Both fields have a new position, yet one move explains it, so a single line for City is
    // expected, with the old and new order of the whole record.
    QTest::newRow("fields swapped")
        << fields << QByteArray("Number LONG\nZip STRING(8)\nCity STRING(20)\n!!> PICTURE(@s20)\n") << u"text"_s
        << QByteArray("moved fields Layout.City: field order \"Number, City, Zip\" -> \"Number, Zip, City\"\n");
    // Town has the place, type and picture that City had, so the pair is reported as one rename,
    // marked as probable because it is inferred from what matches.
    QTest::newRow("a field renamed")
        << fields << QByteArray("Number LONG\nTown STRING(20)\n!!> PICTURE(@s20)\nZip STRING(8)\n") << u"json"_s
        << QByteArray("{\"equal\":false,\"changes\":[\n{\"change\":\"renamed\",\"subject\":\"field\",\"file\":"
                      "\"Layout\",\"name\":\"Town\",\"probable\":true,\"differences\":[{\"property\":\"label\","
                      "\"old\":\"City\",\"new\":\"Town\"}]}\n]}\n");
    // Here the length changes too, from 20 to 30. With both name and type different the two are no
    // longer paired, and one field removed and one added are expected instead of a rename.
    QTest::newRow("a field renamed and retyped")
        << fields << QByteArray("Number LONG\nTown STRING(30)\n!!> PICTURE(@s20)\nZip STRING(8)\n")
        << u"markdown"_s << QByteArray("- **removed** field Layout.City\n- **added** field Layout.Town\n");
}

// Small dictionaries of our own, as a user compares two exports of one file.
void tst_ShareCommands::diffReportsFieldOrderAndRenames()
{
    QFETCH(QByteArray, oldFields);
    QFETCH(QByteArray, newFields);
    QFETCH(QString, format);
    QFETCH(QByteArray, output);
    ScratchDirectory scratch;
    scratch.write("old.TXD", layoutDictionary(oldFields.constData()));
    scratch.write("new.TXD", layoutDictionary(newFields.constData()));
    const ProgramRun run = runCli({u"diff"_s, u"old.TXD"_s, u"new.TXD"_s, u"--format"_s, format},
                                  scratch.path());
    // Every row compares two different layouts, so 1 is the only right status.
    QVERIFY2(run.exitCode == 1, run.err.constData());
    QCOMPARE(run.out, output);
    // The counterpart: the new dictionary against itself, in the same format, must count as equal.
    // Only the status is compared, not what is printed.
    QCOMPARE(runCli({u"diff"_s, u"new.TXD"_s, u"new.TXD"_s, u"--format"_s, format}, scratch.path()).exitCode,
             0);
}

// A store in the current directory that is no database at all is not looked at, and none is
// made where there was none.
void tst_ShareCommands::diffLeavesTheCurrentStoreAlone()
{
    ScratchDirectory scratch;
    // Text that is no database: opening it as a store would fail, so a normal status 1 for two
    // different dictionaries shows that it was not opened.
    scratch.write("Schemix.sqlite", "not a store");
    const ProgramRun run = runCli({u"diff"_s, sample(), laterFixture()}, scratch.path());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(schemix::test::readFile(scratch.file("Schemix.sqlite")), std::string("not a store"));
    fs::remove(scratch.file("Schemix.sqlite"));
    QCOMPARE(runCli({u"diff"_s, sample(), sample()}, scratch.path()).exitCode, 0);
    // The directory must be quite empty, which rules out a side file or temporary folder as well
    // as a new store.
    QVERIFY(fs::is_empty(scratch.path()));
}

void tst_ShareCommands::diffRemovesItsTemporaryFolder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("noFileMayGrow");  // the store cannot be created: the program halts
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("equal") << QStringList{u"diff"_s, sample(), sample()} << false << 0 << QByteArray();
    QTest::newRow("different") << QStringList{u"diff"_s, sample(), laterFixture()} << false << 1
                               << QByteArray();
    QTest::newRow("the second file missing")
        << QStringList{u"diff"_s, sample(), u"missing.TXD"_s} << false << 2 << QByteArray("missing.TXD");
    // The two dictionaries are the same, so without the limit this would end with 0. The 2 shows
    // that a halt is reported as an error, and not as a difference.
    QTest::newRow("halted by a store that cannot be created")
        << QStringList{u"diff"_s, sample(), sample()} << true << 2 << QByteArray("File Creation Error!");
}

// The comparison's private store lives in a folder of its own under TMPDIR; whichever way the
// program ends, the folder is gone afterwards and the status is the one for that ending.
void tst_ShareCommands::diffRemovesItsTemporaryFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, noFileMayGrow);
    QFETCH(int, status);
    QFETCH(QByteArray, error);
    ScratchDirectory scratch;
    // A temporary folder of the test's own: whatever is found in it afterwards was left by this
    // one run, not by other programs or by tests running at the same time.
    fs::create_directory(scratch.file("tmp"));
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(scratch.path().string()));
    // Starts from the environment of the test and replaces TMPDIR alone, so that the program still
    // finds the other settings it runs with.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TMPDIR"_s, QString::fromStdString(scratch.file("tmp").string()));
    process.setProcessEnvironment(environment);
    // The modifier runs in the child process between fork and exec, so the limit holds for the
    // program under test and not for the test itself. Only calls that are safe after a fork belong
    // in it, which is why it does no more than one system call.
    if (noFileMayGrow)
        process.setChildProcessModifier([] {
            // Soft and hard limit are both 0 bytes: a regular file can still be created, but
            // nothing can be written into it. Pipes are not covered by this limit, so the
            // program's messages still reach the test.
            const rlimit none = {0, 0};
            ::setrlimit(RLIMIT_FSIZE, &none);
        });
    process.start(schemix::test::cliProgram(), arguments);
    const schemix::test::ProgramRun run = schemix::test::finishedRun(process);
    QCOMPARE(run.exitCode, status);
    QVERIFY2(run.err.contains(error) || run.out.contains(error), (run.out + run.err).left(400).constData());
    // Collects the names instead of a count, so that a failure says what was left behind.
    std::string left;
    for (const fs::directory_entry &entry : fs::directory_iterator(scratch.file("tmp")))
        left += entry.path().filename().string() + ' ';
    QVERIFY2(left.empty(), left.c_str());
}

// A comparison killed before it could remove its folder leaves it behind; the next one removes
// the folders of processes that have ended, and leaves those of running ones and any other.
void tst_ShareCommands::diffRemovesTheFoldersOfEndedComparisons()
{
    ScratchDirectory scratch;
    const fs::path temporary = scratch.file("tmp");
    fs::create_directory(temporary);
    // Supplies a process id that really belonged to a process and no longer does: `true` ends at
    // once, and waitForFinished also collects it, so that it does not linger as a zombie.
    QProcess ended;
    ended.start(u"true"_s, {});
    QVERIFY(ended.waitForStarted());
    // Has to be read before waitForFinished, because QProcess gives 0 as the id once the process
    // has ended.
    const qint64 endedPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    const std::string stale = "schemix-diff-" + std::to_string(endedPid) + "-aB3dE9";
    // The test's own id stands for a comparison still running, since this process lives until the
    // checks are done.
    const std::string running = "schemix-diff-" + std::to_string(::getpid()) + "-xY7zQ1";
    // Four cases: the id of an ended process, the id of a running one, the prefix without any id,
    // and a name without the prefix. Only the first may be removed; a folder whose owner cannot be
    // told from its name has to stay.
    for (const std::string &name : {stale, running, std::string("schemix-diff-Q1w2E3"), std::string("other")}) {
        fs::create_directory(temporary / name);
        // A file inside each folder means that the stale one can only go if its content is removed
        // with it.
        std::ofstream(temporary / name / "Schemix.sqlite") << "left behind";
    }
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(scratch.path().string()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TMPDIR"_s, QString::fromStdString(temporary.string()));
    process.setProcessEnvironment(environment);
    process.start(schemix::test::cliProgram(), {u"diff"_s, sample(), sample()});
    QCOMPARE(schemix::test::finishedRun(process).exitCode, 0);
    QVERIFY(!fs::exists(temporary / stale));
    // Looks for the file and not just the folder, so that emptying the folder of a running
    // comparison would be noticed too.
    QVERIFY(fs::exists(temporary / running / "Schemix.sqlite"));
    QVERIFY(fs::exists(temporary / "schemix-diff-Q1w2E3"));
    QVERIFY(fs::exists(temporary / "other"));
}

// Runs the slots under a QCoreApplication, so no display is needed. The .moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ShareCommands)
#include "tst_share_commands.moc"
