// Takes the README's pictures: starts the program as main.cpp does (ProgramRun), in a scratch
// directory that holds a copy of the bundled sample, imports it through the import window, then
// opens every window the menu and the toolbar offer and saves each one with QWidget::grab(). The
// browses are found by procedure name: a browse that is not registered yet is left out, and the
// run says so. Run through scripts/screenshots, on the offscreen platform; the clock is pinned,
// so that a picture changes only when the window does.
//
// Usage: schemix-screenshots SAMPLE.TXD OUTPUT-DIRECTORY
#include "diagram/diagram_view.h"
#include "diagram/diagram_window.h"
#include "platform/qt/clock.h"
#include "shell/app_frame.h"
#include "shell/author_note_window.h"
#include "shell/find_window.h"
#include "shell/import_window.h"
#include "shell/program_run.h"
#include "shell/progress_window.h"
#include "window/procedures.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace schemix;

namespace {

QString outputDirectory;
int failures = 0;

void say(const QString &text) { std::fprintf(stderr, "screenshots: %s\n", qPrintable(text)); }

void save(QWidget *widget, const QString &name)
{
    const QString path = outputDirectory + QLatin1Char('/') + name + QStringLiteral(".png");
    if (widget && widget->grab().save(path)) {
        say(QStringLiteral("saved %1").arg(path));
        return;
    }
    say(QStringLiteral("could not save %1").arg(path));
    ++failures;
}

// Lets the windows paint and the browses fill their lists.
void settle(int ms = 300)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Waits (with the event loop running) until `done` holds or `ms` have passed.
bool waitFor(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs `act` on the first shown window for which `find` gives a widget, from inside the loop in
// which the frame waits for it; gives up after 10 seconds, so that a run never hangs.
void whenModal(const std::function<QWidget *(QWidget *modal)> &find,
               const std::function<void(QWidget *found)> &act)
{
    auto *poll = new QTimer;
    auto *elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(poll, &QTimer::timeout, [=] {
        // The windows the frame calls directly are not modal: any shown window may be it.
        QWidget *modal = QApplication::activeModalWidget();
        QWidgetList shown;
        if (modal)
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
        delete elapsed;
        if (!found) {
            say(QStringLiteral("the called window did not come up"));
            ++failures;
            if (modal)
                modal->close();
            return;
        }
        settle(200);
        act(found);
    });
    poll->start(20);
}

shell::ProgressWindow *progressWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *progress = qobject_cast<shell::ProgressWindow *>(window))
            return progress;
    return nullptr;
}

void trigger(shell::AppFrame &frame, const char *action)
{
    if (auto *found = frame.findChild<QAction *>(QLatin1String(action)))
        found->trigger();
}

struct Browse {
    std::string_view procedure;
    const char *toolbarAction;  // every browse has a toolbar button that opens a document window
    const char *picture;
};

const Browse kBrowses[] = {
    {window::ProcedureName::FilesBrowse, "toolFiles", "files"},
    {window::ProcedureName::FieldsBrowse, "toolFields", "fields"},
    {window::ProcedureName::KeysBrowse, "toolKeys", "keys"},
    {window::ProcedureName::Relationships, "toolRelationships", "relationships"},
    {window::ProcedureName::FilesAndFields, "toolFilesAndFields", "files-and-fields"},
    {window::ProcedureName::FilesAndKeys, "toolFilesAndKeys", "files-and-keys"},
};

// The import window, its progress window, and the frame with the imported file's name.
void importTheSample(shell::AppFrame &frame)
{
    whenModal([](QWidget *modal) -> QWidget * { return modal->findChild<shell::ImportWindow *>(); },
              [](QWidget *importWindow) {
                  save(importWindow->window(), QStringLiteral("import"));
                  importWindow->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
              });
    trigger(frame, "actionImport");
    QPointer<shell::ProgressWindow> progress = progressWindow();
    if (!progress) {
        say(QStringLiteral("the import did not start"));
        ++failures;
        return;
    }
    bool saved = false;
    QObject::connect(progress.data(), &shell::ProgressWindow::progressShown, progress.data(),
                     [&](double percentage) {
                         if (!saved && percentage >= 100) {
                             saved = true;
                             save(progress, QStringLiteral("progress"));
                         }
                     });
    if (!waitFor([&] { return progress.isNull(); }))
        say(QStringLiteral("the import did not end"));
}

void browseEach(shell::AppFrame &frame)
{
    for (const Browse &browse : kBrowses) {
        if (!window::ProcedureRegistry::instance().contains(browse.procedure)) {
            say(QStringLiteral("%1 is not registered: no picture")
                    .arg(QLatin1String(browse.procedure.data(), browse.procedure.size())));
            continue;
        }
        const qsizetype before = frame.documents()->subWindowList().size();
        trigger(frame, browse.toolbarAction);
        settle();
        const QList<QMdiSubWindow *> windows = frame.documents()->subWindowList(QMdiArea::CreationOrder);
        if (windows.size() <= before) {
            say(QStringLiteral("%1 opened no window").arg(QLatin1String(browse.picture)));
            ++failures;
            continue;
        }
        save(windows.last(), QString::fromLatin1(browse.picture));
        windows.last()->close();
        settle(100);
    }
}

void changeDirectoryDialog(shell::AppFrame &frame)
{
    whenModal([](QWidget *modal) -> QWidget * { return qobject_cast<QFileDialog *>(modal); },
              [](QWidget *dialog) {
                  save(dialog, QStringLiteral("change-directory"));
                  static_cast<QFileDialog *>(dialog)->reject();
              });
    trigger(frame, "actionChangeDirectory");
}

void authorNote(shell::AppFrame &frame)
{
    whenModal([](QWidget *modal) -> QWidget * { return modal->findChild<shell::AuthorNoteWindow *>(); },
              [](QWidget *note) {
                  save(note->window(), QStringLiteral("authornote"));
                  note->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
              });
    trigger(frame, "toolAuthorNote");
}

// The frame as a user meets it after the import: the Files and the Files and Keys browses open,
// cascaded, and a help message in zone 1.
void frameWithBrowses(shell::AppFrame &frame)
{
    trigger(frame, "toolFiles");
    settle();
    trigger(frame, "toolFilesAndKeys");
    settle();
    trigger(frame, "actionCascade");
    QStatusTipEvent tip(QStringLiteral("Files"));
    QCoreApplication::sendEvent(&frame, &tip);
    settle();
    save(&frame, QStringLiteral("frame"));
    for (QMdiSubWindow *window : frame.documents()->subWindowList())
        window->close();
    settle(100);
}

// The Relations Diagram window on the sample's Member file.
void relationsDiagram(shell::AppFrame &frame)
{
    trigger(frame, "actionRelationsDiagram");
    settle();
    const QList<QMdiSubWindow *> windows = frame.documents()->subWindowList(QMdiArea::CreationOrder);
    auto *diagram = windows.isEmpty() ? nullptr
                                      : qobject_cast<diagram::DiagramWindow *>(windows.last()->widget());
    if (!diagram || !diagram->centreOn(QStringLiteral("Member"))) {
        say(QStringLiteral("the Relations Diagram window did not open"));
        ++failures;
        return;
    }
    windows.last()->resize(860, 420);
    settle();
    diagram->view()->fitAll();
    settle();
    save(windows.last(), QStringLiteral("relations-diagram"));
    windows.last()->close();
    settle(100);
}

// The Find window with what "mem" finds in the sample.
void findWindow(shell::AppFrame &frame)
{
    trigger(frame, "actionFind");
    settle();
    const QList<QMdiSubWindow *> windows = frame.documents()->subWindowList(QMdiArea::CreationOrder);
    auto *find = windows.isEmpty() ? nullptr : qobject_cast<shell::FindWindow *>(windows.last()->widget());
    if (!find) {
        say(QStringLiteral("the Find window did not open"));
        ++failures;
        return;
    }
    windows.last()->resize(620, 360);
    find->queryField()->setText(QStringLiteral("mem"));
    settle();
    save(windows.last(), QStringLiteral("find"));
    windows.last()->close();
    settle(100);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        say(QStringLiteral("usage: schemix-screenshots SAMPLE.TXD OUTPUT-DIRECTORY"));
        return 2;
    }
    const QString sample = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    outputDirectory = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    // A scratch directory of a fixed name, and a sample copy of a fixed date, because the file
    // dialog's picture shows both.
    const QDateTime pinned(QDate(2026, 12, 21), QTime(17, 30));
    QDir scratch(QDir::tempPath() + QStringLiteral("/schemix-sample"));
    scratch.removeRecursively();
    QFile copy(scratch.filePath(QStringLiteral("Test.TXD")));
    if (!QDir().mkpath(outputDirectory) || !QDir().mkpath(scratch.path())
        || !QFile::copy(sample, copy.fileName()) || !copy.open(QIODevice::ReadWrite)
        || !copy.setFileTime(pinned, QFileDevice::FileModificationTime) || !QDir::setCurrent(scratch.path())) {
        say(QStringLiteral("cannot prepare %1 with %2").arg(scratch.path(), sample));
        return 1;
    }
    copy.close();

    runtime::FixedClock clock(pinned);
    runtime::setClock(&clock);
    {
        shell::ProgramRun run;
        shell::AppFrame frame;
        frame.show();
        settle();
        importTheSample(frame);
        browseEach(frame);
        frameWithBrowses(frame);
        changeDirectoryDialog(frame);
        authorNote(frame);
        relationsDiagram(frame);
        findWindow(frame);
        frame.close();
    }
    runtime::setClock(nullptr);
    QDir::setCurrent(QDir::tempPath());
    scratch.removeRecursively();
    return failures == 0 ? 0 : 1;
}
