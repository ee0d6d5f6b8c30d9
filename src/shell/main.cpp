// Start-up of the desktop program: the runtime (Qt, its message boxes, no saved settings),
// the shared globals and the procedures, then MAIN; when MAIN returns, every window still open
// ends and the store file is closed (program_run.h).
#include "shell/main_procedure.h"
#include "shell/program_run.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    schemix::shell::ProgramRun run;
    schemix::shell::MAIN();
    return 0;
}
