// The desktop program started on a file or a directory, a TXD file dropped on its frame, and
// both programs' --help and --version, which answer without a window or a display.
#include "shell/app_frame.h"
#include "shell/author_note_window.h"
#include "shell/import_window.h"
#include "shell/main_procedure.h"
#include "shell/program_run.h"
#include "shell/progress_window.h"
#include "shell/start_options.h"
#include "shell/status_zones.h"
#include "store/table.h"
#include "support/program_run.h"
#include "support/program_windows.h"
#include "support/store_probe.h"
#include "support/test_support.h"
#include "support/txd_text.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <functional>

using namespace schemix;
namespace fs = std::filesystem;
using Action = shell::StartOptions::Action;
using test::progressWindow;
using test::theFrame;

namespace {

// canonicalFilePath resolves symbolic links and gives an empty string for a path that does not
// exist. Callers therefore pass only existing paths; for a missing file they pass its parent
// directory.
QString canonicalPath(const fs::path &path)
{
    return QFileInfo(QString::fromStdString(path.string())).canonicalFilePath();
}

// A dictionary of one file whose name tells it from any other.
std::string dictionaryNamed(const char *fileName)
{
    return test::classicFile(fileName, "ORD", {}, {"Number"});
}

// Runs the program as main.cpp does, with `startPath` as its argument, and `session` on the open
// frame; the frame is closed afterwards, also when the session failed.
void runProgram(const QString &startPath, const std::function<void(shell::AppFrame *)> &session)
{
    // Declared before the run that gets its address, so it is destroyed after that run.
    test::ScriptedPrompts prompts;
    shell::ProgramRun run(&prompts);
    // The session has to be queued before MAIN is called, because it runs from the event loop
    // while MAIN is still busy. The lambda captures this function's locals by reference, which
    // holds only as long as MAIN has not returned.
    QTimer::singleShot(0, qApp, [&] {
        if (shell::AppFrame *frame = theFrame())
            session(frame);
        // The frame is looked up again because the session may have closed it. A failed QVERIFY in
        // the session returns only from the session itself, so this line is still reached and MAIN
        // can come to its end.
        if (shell::AppFrame *frame = theFrame())
            frame->close();
    });
    shell::MAIN(startPath);
    // A session run through here must raise no prompt at all. The message may be evaluated even
    // when the check passes, hence the test for empty before front().
    QVERIFY2(prompts.shown.empty(), prompts.shown.empty() ? "" : prompts.shown.front().text.c_str());
}

// Checks that the frame shows the import window for `file`, that `file`'s directory is the
// current one and nothing is imported yet, then presses OK and waits for the import's end.
void importsOnOk(shell::AppFrame *frame, const fs::path &file)
{
    // Exactly one document is expected, and the cast below gives null if its widget is of another
    // type.
    const QList<QMdiSubWindow *> documents = frame->documents()->subWindowList();
    QCOMPARE(documents.size(), 1);
    auto *window = qobject_cast<shell::ImportWindow *>(documents.front()->widget());
    QVERIFY(window);
    QCOMPARE(QDir::currentPath(), canonicalPath(file.parent_path()));
    const QString entered = window->findChild<QLineEdit *>(QStringLiteral("fileNameEntry"))->text();
    // A relative entry is resolved against the current directory, which the check above has just
    // pinned to the file's own. So "Orders.TXD" and its full path compare equal here.
    QCOMPARE(QFileInfo(entered).canonicalFilePath(), canonicalPath(file));
    QVERIFY(!fs::exists(file.parent_path() / store::storeFileName()));  // nothing without OK
    // The click only starts the work. The two waits below keep the event loop turning, first until
    // the import window has gone, with the default timeout, then until the progress window has
    // gone, with 20 seconds for the import itself.
    window->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    QTRY_VERIFY(frame->documents()->subWindowList().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!progressWindow(), 20000);
    // Only the last path component is compared, so the check holds whether the zone shows a bare
    // name or a full path.
    QCOMPARE(QFileInfo(frame->statusZones().text(2)).fileName(),
             QString::fromStdString(file.filename().string()));
}

// One drag of `urls` onto the frame, entered then dropped; whether the frame accepted it.
bool dropOn(shell::AppFrame *frame, const QList<QUrl> &urls)
{
    // Both events keep a pointer to this object and do not own it, so it has to outlive the two
    // sendEvent calls. These are synchronous, so a local is enough.
    QMimeData data;
    data.setUrls(urls);
    const QPoint centre = frame->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    // A refused enter ends the drag, as on a real desktop: Qt delivers a drop only to a widget
    // that accepted the enter before it.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    // Drop events start out ignored, so this is true only if a handler accepted the drop.
    return drop.isAccepted();
}

// What one finished program left behind: its exit code and the non-empty lines of its standard
// output. The -1 differs from the 0 that the test expects.
struct Answer {
    int exitCode = -1;
    QStringList lines;
};

// `program` run with `argument` where no display exists: a program that tried to open a window
// (or only to start Qt's windowing) would end in failure there.
Answer runWithoutDisplay(const QString &program, const QString &argument)
{
    // Starts from the full environment, so that library paths and the like still reach the child;
    // only the display settings change.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Replaces any platform already set. With an inherited "offscreen", a program could open
    // windows without a display and the test would prove nothing.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {argument});
    const test::ProgramRun run = test::finishedRun(process);
    // Skipping empty parts drops the piece after the final newline: "a\nb\n" gives two lines, not
    // three.
    return {run.exitCode, QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)};
}

}  // namespace

// Each data row runs between its own init and cleanup. The rows share process-wide state, namely
// the current directory and the open stores, so init sets the first and cleanup closes the second.
class tst_DesktopStart : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startOptions_data();
    void startOptions();
    void fileOnTheCommandLineOpensTheImportWindow_data();
    void fileOnTheCommandLineOpensTheImportWindow();
    void directoryOnTheCommandLineBecomesCurrent();
    void missingFileIsReportedByTheImport();
    void droppedFileOpensTheImportWindow();
    void dropOfAnythingElseIsRefused_data();
    void dropOfAnythingElseIsRefused();
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();

private:
    // Held by pointer so that init can make a fresh directory for each row. It is still null while
    // the _data functions run, as Qt Test calls those before init.
    std::unique_ptr<test::ScratchDirectory> m_scratch;
};

void tst_DesktopStart::init()
{
    test::failOnUnexpectedWarnings();
    m_scratch = std::make_unique<test::ScratchDirectory>();
    fs::create_directories(m_scratch->path() / "dictionaries" / "orders");
    fs::create_directories(m_scratch->path() / "elsewhere");
    m_scratch->write("dictionaries/orders/Orders.TXD", dictionaryNamed("Orders"));
    m_scratch->write("dictionaries/orders/lower.txd", dictionaryNamed("Lower"));
    m_scratch->write("dictionaries/orders/notes.txt", "not a dictionary\n");
    // Starting away from the dictionaries makes a change of directory visible, and gives relative
    // arguments such as "../dictionaries/orders" a fixed base.
    fs::current_path(m_scratch->path() / "elsewhere");
}

void tst_DesktopStart::cleanup()
{
    // Stores are closed before the scratch directory object goes, since an imported store's file
    // lies beneath that directory.
    store::closeAllStores();
    m_scratch.reset();
}

void tst_DesktopStart::startOptions_data()
{
    QTest::addColumn<QByteArrayList>("words");
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("path");

    QTest::newRow("nothing") << QByteArrayList() << int(Action::Run) << QByteArray();
    QTest::newRow("a file") << QByteArrayList{"Orders.TXD"} << int(Action::Run) << QByteArray("Orders.TXD");
    QTest::newRow("a directory") << QByteArrayList{"/tmp"} << int(Action::Run) << QByteArray("/tmp");
    QTest::newRow("help") << QByteArrayList{"--help"} << int(Action::Help) << QByteArray();
    // Help discards the path already read: the expected path is empty although Orders.TXD came
    // first.
    QTest::newRow("-h after a file") << QByteArrayList{"Orders.TXD", "-h"} << int(Action::Help) << QByteArray();
    QTest::newRow("version") << QByteArrayList{"--version"} << int(Action::Version) << QByteArray();
    // A bad word must not end the reading, or the later --version would go unnoticed.
    QTest::newRow("version wins over a refusal")
        << QByteArrayList{"--bogus", "--version"} << int(Action::Version) << QByteArray();
    QTest::newRow("-- ends the options")
        << QByteArrayList{"--", "--help"} << int(Action::Run) << QByteArray("--help");
    QTest::newRow("a lone dash is a name") << QByteArrayList{"-"} << int(Action::Run) << QByteArray("-");
    QTest::newRow("unknown option") << QByteArrayList{"--bogus"} << int(Action::Refused) << QByteArray();
    QTest::newRow("two paths") << QByteArrayList{"a.TXD", "b.TXD"} << int(Action::Refused) << QByteArray();
}

void tst_DesktopStart::startOptions()
{
    QFETCH(QByteArrayList, words);
    QFETCH(int, action);
    QFETCH(QByteArray, path);
    // The views point into the bytes of `words` without copying them, so `words` must stay
    // unchanged until the options are read.
    std::vector<std::string_view> views;
    for (const QByteArray &word : words)
        views.emplace_back(word.constData(), std::size_t(word.size()));
    const shell::StartOptions options = shell::readStartOptions(views);
    QCOMPARE(int(options.action), action);
    QCOMPARE(QByteArray::fromStdString(options.path), path);
    // An error text is present exactly when the action is Refused. For Run both sides are true,
    // for Refused both are false.
    QCOMPARE(options.error.empty(), action != int(Action::Refused));
}

void tst_DesktopStart::fileOnTheCommandLineOpensTheImportWindow_data()
{
    QTest::addColumn<QString>("argument");  // as typed in the directory "elsewhere"
    QTest::addColumn<QString>("file");      // under the scratch directory
    QTest::addColumn<QString>("dictionaryFile");

    QTest::newRow("relative path") << QStringLiteral("../dictionaries/orders/Orders.TXD")
                                   << QStringLiteral("dictionaries/orders/Orders.TXD")
                                   << QStringLiteral("Orders");
    // The empty argument stands for the absolute path, which the test fills in later because the
    // scratch directory does not exist yet at this point.
    QTest::newRow("absolute path, lower-case extension")
        << QString() << QStringLiteral("dictionaries/orders/lower.txd") << QStringLiteral("Lower");
}

void tst_DesktopStart::fileOnTheCommandLineOpensTheImportWindow()
{
    QFETCH(QString, argument);
    QFETCH(QString, file);
    QFETCH(QString, dictionaryFile);
    const fs::path path = m_scratch->path() / file.toStdString();
    if (argument.isEmpty())
        argument = QString::fromStdString(path.string());
    runProgram(argument, [&](shell::AppFrame *frame) { importsOnOk(frame, path); });
    QCOMPARE(QDir::currentPath(), canonicalPath(path.parent_path()));
    // group_concat joins all names with commas, so a second, unexpected file would give something
    // like "Orders,Other" and fail the comparison.
    QCOMPARE(test::sqlOnStore("SELECT group_concat(NAME) FROM Files"), dictionaryFile.toStdString());
    // The directory has to change before the store is created, otherwise the database would appear
    // where the program was started.
    QVERIFY(!fs::exists(m_scratch->path() / "elsewhere" / store::storeFileName()));
}

void tst_DesktopStart::directoryOnTheCommandLineBecomesCurrent()
{
    const fs::path directory = m_scratch->path() / "dictionaries" / "orders";
    // Stays -1 if no frame ever appeared and the session never ran, so the comparison with 0 fails
    // instead of passing by accident.
    int documents = -1;
    QString current;
    runProgram(QStringLiteral("../dictionaries/orders"), [&](shell::AppFrame *frame) {
        documents = int(frame->documents()->subWindowList().size());
        current = QDir::currentPath();
    });
    QCOMPARE(documents, 0);
    QCOMPARE(current, canonicalPath(directory));
}

// The window opens all the same; OK gets the import's own message, and no store appears.
void tst_DesktopStart::missingFileIsReportedByTheImport()
{
    const fs::path missing = m_scratch->path() / "dictionaries" / "orders" / "Missing.TXD";
    test::ScriptedPrompts prompts;
    {
        // Set up by hand because runProgram fails on any prompt, while one is expected here. The
        // prompts live outside this block so they can be examined after the run has ended.
        shell::ProgramRun run(&prompts);
        QTimer::singleShot(0, qApp, [&] {
            shell::AppFrame *frame = theFrame();
            if (!frame)
                return;
            // If the import window is absent, nothing is clicked and no prompt appears, which the
            // count of one below then reports.
            if (auto *window = frame->findChild<shell::ImportWindow *>()) {
                window->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
                QTRY_VERIFY(!progressWindow());
            }
            frame->close();
        });
        shell::MAIN(QString::fromStdString(missing.string()));
    }
    // The directory becomes current even though the file in it does not exist.
    QCOMPARE(QDir::currentPath(), canonicalPath(missing.parent_path()));
    QCOMPARE(int(prompts.shown.size()), 1);
    QVERIFY2(prompts.shown.front().text.find("Missing.TXD") != std::string::npos,
             prompts.shown.front().text.c_str());
    QVERIFY(!fs::exists(missing.parent_path() / store::storeFileName()));
}

void tst_DesktopStart::droppedFileOpensTheImportWindow()
{
    const fs::path path = m_scratch->path() / "dictionaries" / "orders" / "Orders.TXD";
    bool accepted = false;
    // An empty start path leaves the current directory alone, so the change that importsOnOk
    // checks can come only from the drop.
    runProgram({}, [&](shell::AppFrame *frame) {
        QCOMPARE(QDir::currentPath(), canonicalPath(m_scratch->path() / "elsewhere"));
        accepted = dropOn(frame, {QUrl::fromLocalFile(QString::fromStdString(path.string()))});
        importsOnOk(frame, path);
    });
    QVERIFY(accepted);
    QCOMPARE(test::sqlOnStore("SELECT group_concat(NAME) FROM Files"), std::string("Orders"));
}

void tst_DesktopStart::dropOfAnythingElseIsRefused_data()
{
    QTest::addColumn<QStringList>("files");  // under dictionaries/orders
    QTest::newRow("a text file") << QStringList{QStringLiteral("notes.txt")};
    // Orders.TXD on its own is accepted in the test above, so here it is the number of files that
    // causes the refusal.
    QTest::newRow("two TXD files") << QStringList{QStringLiteral("Orders.TXD"), QStringLiteral("lower.txd")};
    QTest::newRow("a directory") << QStringList{QStringLiteral(".")};
    QTest::newRow("no file") << QStringList();
}

void tst_DesktopStart::dropOfAnythingElseIsRefused()
{
    QFETCH(QStringList, files);
    QList<QUrl> urls;
    for (const QString &file : files)
        urls << QUrl::fromLocalFile(
            QString::fromStdString((m_scratch->path() / "dictionaries" / "orders").string())
            + QLatin1Char('/') + file);
    // Starts as true, the failing value, so a session that never ran cannot pass for a refusal.
    bool accepted = true;
    int documents = -1;
    runProgram({}, [&](shell::AppFrame *frame) {
        accepted = dropOn(frame, urls);
        documents = int(frame->documents()->subWindowList().size());
    });
    QVERIFY(!accepted);
    QCOMPARE(documents, 0);
    QCOMPARE(QDir::currentPath(), canonicalPath(m_scratch->path() / "elsewhere"));
}

void tst_DesktopStart::helpAndVersionNeedNoDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("linePrefixes");  // every line of the output, in order

    // Left open after "(built " because the day is not known here; the test checks the end of that
    // line separately.
    const QString version = QStringLiteral(SCHEMIX_PROJECT_VERSION " (built ");
    QTest::newRow("schemix --version")
        << QStringLiteral("schemix") << QStringLiteral("--version")
        << QStringList{QStringLiteral("schemix ") + version, QStringLiteral("Qt 6."),
                       QStringLiteral("SQLite 3."), QStringLiteral("Graphviz ")};
    QTest::newRow("schemix --help") << QStringLiteral("schemix") << QStringLiteral("--help")
                                    << QStringList{QStringLiteral("Usage: schemix [FILE.TXD | DIRECTORY]")};
    // schemix-cli links no Qt, and says so by naming none.
    QTest::newRow("schemix-cli --version")
        << QStringLiteral("schemix-cli") << QStringLiteral("--version")
        << QStringList{QStringLiteral("schemix-cli ") + version, QStringLiteral("SQLite 3."),
                       QStringLiteral("Graphviz ")};
    QTest::newRow("schemix-cli --help") << QStringLiteral("schemix-cli") << QStringLiteral("--help")
                                        << QStringList{QStringLiteral("usage: schemix-cli import FILE.TXD")};
}

void tst_DesktopStart::helpAndVersionNeedNoDisplay()
{
    QFETCH(QString, program);
    QFETCH(QString, argument);
    QFETCH(QStringList, linePrefixes);
    const Answer answer = runWithoutDisplay(QStringLiteral(SCHEMIX_BINARY_DIR "/") + program, argument);
    QCOMPARE(answer.exitCode, 0);
    // Only the version rows list the whole output. Help may print more lines than its one prefix,
    // so for it the check below just guards the indexing in the loop.
    if (argument == QLatin1String("--version"))
        QCOMPARE(answer.lines.size(), linePrefixes.size());
    QVERIFY(answer.lines.size() >= linePrefixes.size());
    for (qsizetype i = 0; i < linePrefixes.size(); ++i)
        QVERIFY2(answer.lines[i].startsWith(linePrefixes[i]), qPrintable(answer.lines[i]));
    if (argument == QLatin1String("--version")) {  // the build day is the author note's
        // Takes everything after the first ", " of the note: "x, y, z" would give "y, z". The same
        // day is expected from both programs.
        const QString buildDay = shell::AuthorNoteWindow::buildNote().section(QStringLiteral(", "), 1);
        QVERIFY2(answer.lines.front().endsWith(QStringLiteral("(built %1)").arg(buildDay)),
                 qPrintable(answer.lines.front()));
    }
}

QTEST_MAIN(tst_DesktopStart)
#include "tst_desktop_start.moc"
