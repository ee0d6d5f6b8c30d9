#include "shell/main_procedure.h"

#include "shell/app_frame.h"
#include "store/globals.h"

#include <QEventLoop>

namespace schemix::shell {

void MAIN()
{
    const std::int32_t ownResponse = ResponseCode::Cancelled;
    REQUESTCODE = RequestCode::None;
    RESPONSECODE = 0;
    {
        AppFrame frame;
        QEventLoop loop;
        QObject::connect(&frame, &AppFrame::closed, &loop, &QEventLoop::quit);
        frame.show();
        loop.exec();
    }  // the frame and the document windows inside it end here
    RESPONSECODE = ownResponse != 0 ? ownResponse : ResponseCode::Cancelled;
}

} // namespace schemix::shell
