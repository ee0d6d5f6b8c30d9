// One whole session as a new user plays it, through the real windows, the real file dialog and
// the real store: the program started as main.cpp starts it, in an empty directory that holds a
// copy of the bundled sample; a Files browse before any import; the import; the six browses; a
// scroll to the bottom; a change of directory confirmed in the file dialog; the author note; and
// the exit with browses still open. Each step checks what the user would see, and the end checks
// that both store files are valid and that nothing else was left behind.
#include "shell/app_frame.h"
#include "shell/author_note_window.h"
#include "shell/import_window.h"
#include "shell/main_procedure.h"
#include "shell/program_run.h"
#include "shell/progress_window.h"
#include "shell/status_zones.h"
#include "store/globals.h"
#include "store/table.h"
#include "support/program_windows.h"
#include "support/store_probe.h"
#include "support/test_support.h"
#include "window/procedures.h"

#include <QTableView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace schemix;
namespace fs = std::filesystem;
namespace ProcedureName = window::ProcedureName;
using test::progressWindow;
using test::theFrame;

namespace {

bool isBuilt(std::string_view procedure) { return window::ProcedureRegistry::instance().contains(procedure); }

// Runs `act` on the window that `find` recognises among the shown ones (a message box first),
// from inside the loop in which the frame waits for a window that a menu item called directly,
// the way a user answers it. Whatever `act` does or fails to do, that window is closed
// afterwards, so that a failing step cannot leave the test waiting.
void insideCalledWindow(const std::function<QWidget *(QWidget *shown)> &find,
                        const std::function<void(QWidget *found)> &act)
{
    auto *poll = new QTimer;
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QWidgetList shown;
        if (QWidget *modal = QApplication::activeModalWidget())
            shown << modal;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible())
                shown << window;
        QWidget *found = nullptr;
        for (QWidget *window : shown)
            if (!found)
                found = find(window);
        if (!found && elapsed->elapsed() < 10000)
            return;
        poll->stop();
        poll->deleteLater();
        if (found) {
            // A document window is closed by itself, never by its frame.
            QWidget *outer = found;
            while (outer->parentWidget() && !qobject_cast<QMdiSubWindow *>(outer) && !outer->isWindow())
                outer = outer->parentWidget();
            QPointer<QWidget> host = outer;
            act(found);
            if (host && host->isVisible())
                host->close();
        } else if (QWidget *modal = QApplication::activeModalWidget()) {
            modal->close();
        }
    });
    poll->start(20);
}

// The document window that `action` opens: the newest one.
QMdiSubWindow *openDocument(shell::AppFrame *frame, const char *action)
{
    frame->findChild<QAction *>(QLatin1String(action))->trigger();
    const QList<QMdiSubWindow *> windows = frame->documents()->subWindowList(QMdiArea::CreationOrder);
    return windows.isEmpty() ? nullptr : windows.last();
}

// The lists of a window, top to bottom, then left to right.
QList<QTableView *> listsOf(QWidget *window)
{
    QList<QTableView *> lists = window->findChildren<QTableView *>();
    std::sort(lists.begin(), lists.end(), [window](QWidget *a, QWidget *b) {
        const QPoint pa = a->mapTo(window, QPoint()), pb = b->mapTo(window, QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return lists;
}

QTableView *list(QWidget *window, int number = 0)
{
    const QList<QTableView *> lists = listsOf(window);
    return number < lists.size() ? lists[number] : nullptr;
}

int rowCount(QTableView *list) { return list && list->model() ? list->model()->rowCount() : -1; }

// The texts of a row as the list shows them, without their padding; row -1 is the last one.
QStringList rowTexts(QTableView *list, int row)
{
    QStringList texts;
    if (!list || !list->model())
        return texts;
    const QAbstractItemModel *model = list->model();
    if (row < 0)
        row = model->rowCount() + row;
    for (int column = 0; column < model->columnCount(); ++column)
        texts << model->index(row, column).data().toString().trimmed();
    return texts;
}

// What the store of the current directory gives for `sql` (its first column), as the list
// should show it.
QString fromStore(const std::string &sql) { return QString::fromStdString(test::sqlOnStore(sql)).trimmed(); }

QString currentDirectory() { return QDir::current().canonicalPath(); }
QString canonicalDirectory(const fs::path &path)
{
    return QDir(QString::fromStdString(path.string())).canonicalPath();
}

void activate(shell::AppFrame *frame, QMdiSubWindow *window)
{
    frame->documents()->setActiveSubWindow(nullptr);
    frame->documents()->setActiveSubWindow(window);
}

}  // namespace

class tst_UserSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { test::failOnUnexpectedWarnings(); }
    void wholeSession();

private:
    void playSession(shell::AppFrame *frame);
    void importTheSample(shell::AppFrame *frame);
    void openEachBrowse(shell::AppFrame *frame);
    void scrollToTheBottom(shell::AppFrame *frame);
    void changeDirectory(shell::AppFrame *frame);
    void readTheAuthorNote(shell::AppFrame *frame);

    QTemporaryDir m_config;  // stands for the user's configuration directory
    fs::path m_first, m_second;
    QPointer<QMdiSubWindow> m_filesBeforeImport;
    QStringList m_steps;  // the steps that ran to their end
};

void tst_UserSession::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
}

void tst_UserSession::wholeSession()
{
    test::ScratchDirectory scratch;
    m_first = scratch.path() / "dictionary";
    m_second = scratch.path() / "second";
    fs::create_directories(m_first);
    fs::create_directories(m_second);
    fs::copy_file(SCHEMIX_SOURCE_DIR "/samples/Test.TXD", m_first / "Test.TXD");
    fs::copy_file(SCHEMIX_SOURCE_DIR "/samples/Test.TXD", m_second / "other.txd");
    fs::current_path(m_first);

    test::ScriptedPrompts prompts;  // a message box would be a fault: recorded, never waited for
    {
        shell::ProgramRun run(&prompts);
        QTimer::singleShot(0, this, [this] {
            shell::AppFrame *frame = theFrame();
            if (frame)
                playSession(frame);
            if ((frame = theFrame()))
                frame->close();  // also after a failed step, so that MAIN returns
        });
        shell::MAIN();
    }
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_steps, QStringList({QStringLiteral("start"), QStringLiteral("import"), QStringLiteral("browses"),
                                   QStringLiteral("scroll"), QStringLiteral("change directory"),
                                   QStringLiteral("author note"), QStringLiteral("exit")}));
    QVERIFY(prompts.shown.empty());

    // Both databases are whole. The first holds the sample with every index and every table opens
    // without a repair; the second holds the tables the browses opened there, Files empty.
    for (const fs::path &directory : {m_first, m_second}) {
        if (directory == m_second && !isBuilt(ProcedureName::FilesBrowse))
            continue;  // no browse opened a table there
        fs::current_path(directory);
        QCOMPARE(test::sqlOnStore("PRAGMA integrity_check"), std::string("ok"));
        QVERIFY(!fs::exists(directory / (store::storeFileName() + "-journal")));
        QVERIFY(!fs::exists(directory / (store::storeFileName() + "-wal")));
    }
    fs::current_path(m_first);
    QVERIFY(test::missingIndexes().isEmpty());
    QVERIFY(test::everyTableOpens());
    QCOMPARE(test::sqlOnStore("SELECT count(*) FROM Files"), std::string("13"));
    if (isBuilt(ProcedureName::FilesBrowse)) {
        fs::current_path(m_second);
        QCOMPARE(test::sqlOnStore("SELECT count(*) FROM Files"), std::string("0"));
        QCOMPARE(test::sqlOnStore("SELECT count(*) FROM sqlite_master WHERE name = 'Files_FILENAMEKEY'"),
                 std::string("1"));
    }
    store::closeAllStores();
    fs::current_path(scratch.path());

    // Nothing but the two store files was written: no settings, no log.
    QCOMPARE(QDir(m_config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(fs::exists(m_first / store::storeFileName()));
    std::vector<std::string> left;
    for (const fs::directory_entry &entry : fs::directory_iterator(m_second))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    if (isBuilt(ProcedureName::FilesBrowse))
        QCOMPARE(left, (std::vector<std::string>{store::storeFileName(), "other.txd"}));
    else
        QCOMPARE(left, (std::vector<std::string>{"other.txd"}));
}

void tst_UserSession::playSession(shell::AppFrame *frame)
{
    // The frame as it opens: nothing imported yet.
    QCOMPARE(frame->windowTitle(), QStringLiteral("Schemix"));
    QCOMPARE(frame->statusZones().text(2), QString());
    QVERIFY(!frame->statusZones().text(3).isEmpty());
    QVERIFY(!frame->statusZones().text(4).isEmpty());

    // A Files browse before any import: empty and disabled, its table created empty.
    if (isBuilt(ProcedureName::FilesBrowse)) {
        m_filesBeforeImport = openDocument(frame, "actionFiles");
        QVERIFY(m_filesBeforeImport);
        QCOMPARE(m_filesBeforeImport->windowTitle(), QStringLiteral("Files"));
        QTRY_VERIFY(list(m_filesBeforeImport) && !list(m_filesBeforeImport)->isEnabled());
        QCOMPARE(rowCount(list(m_filesBeforeImport)), 0);
        QVERIFY(fs::exists(m_first / store::storeFileName()));
    }
    m_steps << QStringLiteral("start");

    importTheSample(frame);
    if (QTest::currentTestFailed())
        return;
    m_steps << QStringLiteral("import");

    openEachBrowse(frame);
    if (QTest::currentTestFailed())
        return;
    m_steps << QStringLiteral("browses");

    scrollToTheBottom(frame);
    if (QTest::currentTestFailed())
        return;
    m_steps << QStringLiteral("scroll");

    changeDirectory(frame);
    if (QTest::currentTestFailed())
        return;
    m_steps << QStringLiteral("change directory");

    readTheAuthorNote(frame);
    if (QTest::currentTestFailed())
        return;
    m_steps << QStringLiteral("author note");

    // Exit with browses still open: the program ends, and the browses with it.
    if (isBuilt(ProcedureName::KeysBrowse))
        QVERIFY(openDocument(frame, "toolKeys"));
    if (isBuilt(ProcedureName::FilesBrowse))
        QVERIFY(openDocument(frame, "toolFiles"));
    frame->findChild<QAction *>(QStringLiteral("actionExit"))->trigger();
    QVERIFY(!frame->isVisible());
    m_steps << QStringLiteral("exit");
}

// Dictionary > Import *.TXD, Enter on the proposed name, then the progress window to its end.
void tst_UserSession::importTheSample(shell::AppFrame *frame)
{
    QString proposed;
    bool importStarted = false;
    int result = 0;
    QString lastText;
    insideCalledWindow([](QWidget *modal) -> QWidget * { return modal->findChild<shell::ImportWindow *>(); },
                       [&](QWidget *window) {
                           auto *entry = window->findChild<QLineEdit *>(QStringLiteral("fileNameEntry"));
                           proposed = entry->text();
                           entry->setFocus();
                           QTest::keyClick(entry, Qt::Key_Return);
                           if (shell::ProgressWindow *progress = progressWindow()) {
                               importStarted = true;
                               connect(progress, &shell::ProgressWindow::importEnding, this,
                                       [&](int ended, const QString &, const QString &percentText) {
                                           result = ended;
                                           lastText = percentText;
                                       });
                           }
                       });
    frame->findChild<QAction *>(QStringLiteral("actionImport"))->trigger();
    QCOMPARE(proposed, QStringLiteral("Test.TXD"));
    QVERIFY(importStarted);
    QVERIFY(!frame->findChild<shell::ImportWindow *>());
    QCOMPARE(frame->statusZones().text(2), QStringLiteral("Test.TXD"));
    QTRY_VERIFY_WITH_TIMEOUT(!progressWindow(), 20000);
    QCOMPARE(lastText, QStringLiteral("Process Completed"));
    QCOMPARE(result, ResponseCode::Completed);

    // Back in the Files browse opened before the import: it shows the files now.
    if (m_filesBeforeImport) {
        activate(frame, m_filesBeforeImport);
        QTRY_VERIFY(rowCount(list(m_filesBeforeImport)) > 0);
        QVERIFY(list(m_filesBeforeImport)->isEnabled());
        QCOMPARE(rowTexts(list(m_filesBeforeImport), 0).value(0), QStringLiteral("Author"));
        QCOMPARE(rowTexts(list(m_filesBeforeImport), 0).mid(1, 2),
                 QStringList({QStringLiteral("AUT"), QStringLiteral("KSAM")}));
    }
}

// Each browse from its menu item or toolbar button, with the first rows it shows.
void tst_UserSession::openEachBrowse(shell::AppFrame *frame)
{
    const QString firstField = fromStore(
        "SELECT FIELDNAME FROM Fields ORDER BY FIELDNAME COLLATE NOCASE, FILEID, SYSID LIMIT 1");
    const QString firstKey = fromStore(
        "SELECT KEYNAME FROM Keys ORDER BY FILEID, KEYNAME COLLATE NOCASE, SYSID LIMIT 1");
    const QString authorsFirstField = fromStore(
        "SELECT d.FIELDNAME FROM Fields d JOIN Files f ON d.FILEID = f.SYSID WHERE f.NAME = 'Author' "
        "ORDER BY d.FIELDNAME COLLATE NOCASE, d.SYSID LIMIT 1");
    const QString authorsFirstKey = fromStore(
        "SELECT k.KEYNAME FROM Keys k JOIN Files f ON k.FILEID = f.SYSID WHERE f.NAME = 'Author' "
        "ORDER BY k.KEYNAME COLLATE NOCASE, k.SYSID LIMIT 1");
    const QString authorsFirstComponent = fromStore(
        "SELECT c.FIELDNAME FROM KeyFields c JOIN Keys k ON c.KEYID = k.SYSID JOIN Files f ON k.FILEID = f.SYSID "
        "WHERE f.NAME = 'Author' ORDER BY k.KEYNAME COLLATE NOCASE, k.SYSID, c.\"ORDER\" LIMIT 1");
    const QString firstParent = fromStore(
        "SELECT PARENTFILE FROM Relations ORDER BY PARENTFILE COLLATE NOCASE, CHILDFILE COLLATE NOCASE, SYSID LIMIT 1");
    const QString firstChild = fromStore(
        "SELECT CHILDFILE FROM Relations ORDER BY PARENTFILE COLLATE NOCASE, CHILDFILE COLLATE NOCASE, SYSID LIMIT 1");
    QVERIFY(!firstField.isEmpty() && !authorsFirstComponent.isEmpty() && !firstChild.isEmpty());

    struct Expected {
        std::string_view procedure;
        const char *action;
        const char *title;
        std::vector<QString> firstCells;  // per list, top to bottom: a text its first row shows
    };
    const Expected browses[] = {
        {ProcedureName::FilesBrowse, "toolFiles", "Files", {QStringLiteral("Author")}},
        {ProcedureName::FieldsBrowse, "actionFields", "Fields", {firstField}},
        {ProcedureName::KeysBrowse, "toolKeys", "Keys", {firstKey}},
        {ProcedureName::FilesAndFields,
         "toolFilesAndFields",
         "Files and Fields",
         {QStringLiteral("Author"), authorsFirstField}},
        {ProcedureName::FilesAndKeys,
         "actionFilesAndKeys",
         "Files and Keys",
         {QStringLiteral("Author"), authorsFirstKey, authorsFirstComponent}},
    };
    for (const Expected &browse : browses) {
        if (!isBuilt(browse.procedure)) {
            qInfo("%s is not built yet: its step is left out", browse.procedure.data());
            continue;
        }
        QMdiSubWindow *window = openDocument(frame, browse.action);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QLatin1String(browse.title));
        for (std::size_t i = 0; i < browse.firstCells.size(); ++i) {
            QTRY_VERIFY2(rowTexts(list(window, static_cast<int>(i)), 0).contains(browse.firstCells[i]),
                         qPrintable(
                             QStringLiteral("%1, list %2: %3")
                                 .arg(QLatin1String(browse.title))
                                 .arg(i + 1)
                                 .arg(rowTexts(list(window, static_cast<int>(i)), 0).join(QLatin1Char('|')))));
        }
    }

    // Relationships from the menu is called directly: a document window the frame waits for,
    // closed with its Close button.
    if (isBuilt(ProcedureName::Relationships)) {
        QStringList firstRow;
        QString title;
        insideCalledWindow(
            [frame](QWidget *shown) -> QWidget * {
                if (shown != frame)
                    return nullptr;
                for (QMdiSubWindow *document : frame->documents()->subWindowList())
                    if (document->windowTitle() == QStringLiteral("Parent-Child Files")
                        && frame->isInDirectCall())
                        return document;
                return nullptr;
            },
            [&](QWidget *window) {
                title = window->windowTitle();
                QTRY_VERIFY(rowCount(list(window)) > 0);
                firstRow = rowTexts(list(window), 0);
                for (QPushButton *button : window->findChildren<QPushButton *>())
                    if (button->text() == QStringLiteral("Close") && button->isVisible())
                        button->click();
            });
        frame->findChild<QAction *>(QStringLiteral("actionRelationships"))->trigger();
        QCOMPARE(title, QStringLiteral("Parent-Child Files"));
        QVERIFY2(firstRow.contains(firstParent) && firstRow.contains(firstChild),
                 qPrintable(firstRow.join(QLatin1Char('|'))));
    } else {
        qInfo("RELATIONSHIPS is not built yet: its step is left out");
    }
}

// Ctrl+End in a Fields browse shows the last field of the whole table at the bottom of the list.
void tst_UserSession::scrollToTheBottom(shell::AppFrame *frame)
{
    if (!isBuilt(ProcedureName::FieldsBrowse)) {
        qInfo("FIELDSBROWSE is not built yet: the scroll step is left out");
        return;
    }
    const QString lastField = fromStore(
        "SELECT FIELDNAME FROM Fields ORDER BY FIELDNAME COLLATE NOCASE DESC, FILEID DESC, SYSID DESC LIMIT 1");
    QMdiSubWindow *window = openDocument(frame, "toolFields");
    QVERIFY(window);
    QTableView *fields = list(window);
    QTRY_VERIFY(rowCount(fields) > 0);
    QVERIFY(!rowTexts(fields, -1).contains(lastField));  // the sample has more fields than a page
    fields->setFocus();
    QTest::keyClick(fields, Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY2(rowTexts(fields, -1).contains(lastField),
                 qPrintable(rowTexts(fields, -1).join(QLatin1Char('|'))));
}

// Dictionary > Change Directory, the second directory's TXD file confirmed in the file dialog. A
// browse left open keeps the old database, and so does a second one opened while it is; once all
// are closed, a new browse shows the new directory's database, created empty.
void tst_UserSession::changeDirectory(shell::AppFrame *frame)
{
    // Only the Files browse opened before the import stays open.
    for (QMdiSubWindow *window : frame->documents()->subWindowList())
        if (window != m_filesBeforeImport)
            window->close();
    QTRY_COMPARE(frame->documents()->subWindowList().size(), m_filesBeforeImport ? 1 : 0);

    QString title, proposed;
    QStringList filters;
    const QString chosen = QString::fromStdString((m_second / "other.txd").string());
    insideCalledWindow([](QWidget *modal) -> QWidget * { return qobject_cast<QFileDialog *>(modal); },
                       [&](QWidget *window) {
                           auto *dialog = static_cast<QFileDialog *>(window);
                           title = dialog->windowTitle();
                           filters = dialog->nameFilters();
                           auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                           QVERIFY(name);
                           proposed = name->text();
                           // Put in whole, as a pasted path is: typed letter by letter, the name's
                           // completer would take the Enter for itself whenever its list is up.
                           name->setText(chosen);
                           QTest::keyClick(name, Qt::Key_Return);
                       });
    frame->findChild<QAction *>(QStringLiteral("actionChangeDirectory"))->trigger();
    QCOMPARE(title, QStringLiteral("Change Directory"));
    QCOMPARE(filters, QStringList({QStringLiteral("TXD Files (*.TXD *.txd)")}));
    QCOMPARE(proposed, QStringLiteral("Test.TXD"));
    QCOMPARE(currentDirectory(), canonicalDirectory(m_second));
    QCOMPARE(frame->statusZones().text(2), QStringLiteral("Test.TXD"));  // the name is not touched

    if (!m_filesBeforeImport) {
        qInfo("FILESBROWSE is not built yet: the old and new database steps are left out");
        return;
    }
    activate(frame, m_filesBeforeImport);
    QTest::qWait(50);
    QCOMPARE(rowTexts(list(m_filesBeforeImport), 0).value(0), QStringLiteral("Author"));
    QMdiSubWindow *second = openDocument(frame, "actionFiles");
    QTRY_COMPARE(rowTexts(list(second), 0).value(0), QStringLiteral("Author"));
    QVERIFY(!fs::exists(m_second / store::storeFileName()));

    second->close();
    m_filesBeforeImport->close();
    QTRY_VERIFY(frame->documents()->subWindowList().isEmpty());
    QTRY_COMPARE(FILESOPENCOUNT, 0);
    QMdiSubWindow *fresh = openDocument(frame, "toolFiles");
    QVERIFY(fresh);
    QTRY_VERIFY(fs::exists(m_second / store::storeFileName()));
    QTRY_VERIFY(list(fresh) && !list(fresh)->isEnabled());
    QCOMPARE(rowCount(list(fresh)), 0);
}

// The toolbar's Authornote button, then Ok: the frame's clock runs again.
void tst_UserSession::readTheAuthorNote(shell::AppFrame *frame)
{
    QString buildNote;
    bool closedByOk = false;
    insideCalledWindow([](QWidget *modal)
                           -> QWidget * { return modal->findChild<shell::AuthorNoteWindow *>(); },
                       [&](QWidget *note) {
                           buildNote = note->findChild<QLabel *>(QStringLiteral("buildNote"))->text();
                           auto *ok = note->findChild<QPushButton *>(QStringLiteral("okButton"));
                           QTRY_VERIFY(ok->hasFocus());
                           QTest::keyClick(ok, Qt::Key_Return);
                           closedByOk = !note->window()->isVisible();
                       });
    frame->findChild<QAction *>(QStringLiteral("toolAuthorNote"))->trigger();
    QCOMPARE(buildNote, shell::AuthorNoteWindow::buildNote());
    QVERIFY(closedByOk);
    QVERIFY(frame->isClockRunning());
}

QTEST_MAIN(tst_UserSession)
#include "tst_user_session.moc"
