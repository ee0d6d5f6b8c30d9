#include "shell/main_procedure.h"

#include "shell/app_frame.h"
#include "window/procedure_scope.h"

#include <QEventLoop>

namespace schemix::shell {

void MAIN()
{
    const window::ProcedureScope procedure;
    AppFrame frame;
    QEventLoop loop;
    QObject::connect(&frame, &AppFrame::closed, &loop, &QEventLoop::quit);
    frame.show();
    loop.exec();
    // The frame and the document windows inside it end here, then the return step.
}

} // namespace schemix::shell
