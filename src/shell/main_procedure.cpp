/*
 * Runs the main frame in a local event loop that the frame's closed signal ends, after sorting the
 * start path into a directory to enter or a file to open.
 */
#include "shell/main_procedure.h"

#include "shell/app_frame.h"
#include "window/procedure_scope.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

#include <cstdio>

namespace schemix::shell {

void MAIN(const QString &startPath)
{
    // A path that does not exist is no directory either, so it goes to openTxdFile().
    const bool startsInDirectory = !startPath.isEmpty() && QFileInfo(startPath).isDir();
    if (startsInDirectory && !QDir::setCurrent(startPath))
        std::fprintf(stderr, "schemix: cannot enter the directory %s; staying in %s\n", qPrintable(startPath),
                     qPrintable(QDir::currentPath()));
    // Declared before the frame because locals are destroyed in reverse order: the scope must
    // outlast the frame.
    const window::ProcedureScope procedure;
    AppFrame frame;
    QEventLoop loop;
    QObject::connect(&frame, &AppFrame::closed, &loop, &QEventLoop::quit);
    frame.show();
    if (!startPath.isEmpty() && !startsInDirectory)
        frame.openTxdFile(startPath);
    loop.exec();
    // The frame and the document windows inside it end here, then the return step.
}

}  // namespace schemix::shell
