// Start-up of the desktop program: the runtime (Qt, its message boxes, no saved settings),
// the shared globals and the procedures, then MAIN; when MAIN returns, every window still open
// ends and the store file is closed (program_run.h). --help and --version are answered before
// Qt starts, so they need no display.
#include "shell/main_procedure.h"
#include "shell/program_run.h"
#include "shell/start_options.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string_view> wordsOf(const QStringList &arguments, std::vector<QByteArray> &keep)
{
    std::vector<std::string_view> words;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        keep.push_back(arguments[i].toLocal8Bit());
    for (const QByteArray &word : keep)
        words.emplace_back(word.constData(), static_cast<std::size_t>(word.size()));
    return words;
}

}  // namespace

int main(int argc, char **argv)
{
    using schemix::shell::StartOptions;
    // A store that reaches the user's file-size limit (ulimit -f) is a failed write, reported and
    // rolled back like a full disk, not a signal that ends the program in the middle of it.
    std::signal(SIGXFSZ, SIG_IGN);
    const StartOptions asked = schemix::shell::readStartOptions({argv + 1, argv + argc});
    if (asked.action == StartOptions::Action::Help) {
        std::fputs(schemix::shell::startUsageText().c_str(), stdout);
        return 0;
    }
    if (asked.action == StartOptions::Action::Version) {
        std::fputs(schemix::shell::startVersionText().c_str(), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    // Ties the windows to the installed desktop entry, for the window system's icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.schemix.Schemix"));
    // Qt has taken its own options (-platform, -style, ...): the rest must be the program's.
    std::vector<QByteArray> keep;
    const StartOptions options = schemix::shell::readStartOptions(wordsOf(QApplication::arguments(), keep));
    if (options.action != StartOptions::Action::Run) {
        std::fprintf(stderr, "schemix: %s\nTry 'schemix --help'.\n", options.error.c_str());
        return 2;
    }
    schemix::shell::ProgramRun run;
    schemix::shell::MAIN(QString::fromLocal8Bit(options.path.c_str()));
    return 0;
}
