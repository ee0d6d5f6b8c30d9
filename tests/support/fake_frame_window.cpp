/*
 * Logs what the frame asks for, and queues accepted buttons and close requests so that the frame
 * handles them after the current event rather than inside it.
 */
#include "support/fake_frame_window.h"

namespace schemix::test {

void FakeFrameWindow::redraw()
{
    log << QStringLiteral("redraw");
    ++redraws;
}

void FakeFrameWindow::postAccepted(browse::FrameButton button)
{
    log << QStringLiteral("accepted %1").arg(int(button));
    accepted << QString::number(int(button));
    if (m_queue)
        m_queue->post([this, button] { frame->buttonAccepted(button); });
}

void FakeFrameWindow::requestClose()
{
    log << QStringLiteral("close request");
    if (m_queue)
        m_queue->post([this] { frame->closing(); });
}

}  // namespace schemix::test
