// Start-up of the desktop program: the runtime (Qt, its message boxes, no saved settings),
// the shared globals and the procedures, then MAIN; when MAIN returns, every window still open
// ends and the store file is closed (program_run.h).
#include "shell/main_procedure.h"
#include "shell/program_run.h"

#include <QApplication>

#include <csignal>

int main(int argc, char **argv)
{
    // A store that reaches the user's file-size limit (ulimit -f) is a failed write, reported and
    // rolled back like a full disk, not a signal that ends the program in the middle of it.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    schemix::shell::ProgramRun run;
    schemix::shell::MAIN();
    return 0;
}
