// The window around a browse frame without a screen: it notes what the frame asks of it, and
// hands accepted buttons and the close request back to the frame through the test's event queue,
// as the window's event loop would.
#pragma once

#include "browse/core/browse_frame.h"
#include "support/fake_list_control.h"

#include <QStringList>

namespace schemix::test {

class FakeFrameWindow : public browse::FrameWindow {
public:
    // queue: where accepted buttons and the close request wait for `frame`; nullptr: they go
    // nowhere (a benchmark that only moves the lists).
    explicit FakeFrameWindow(FakeEventQueue *queue = nullptr) : m_queue(queue) {}

    browse::BrowseFrame *frame = nullptr;
    QStringList log;       // "show", "redraw", "focus first", "accepted 1", "close request", ...
    QStringList accepted;  // the buttons posted, by number
    int redraws = 0;
    bool buttonsEnabled = false;

    void show() override { log << QStringLiteral("show"); }
    void redraw() override;
    void focusFirstControl() override { log << QStringLiteral("focus first"); }
    void focusMainList() override { log << QStringLiteral("focus list"); }
    void postAccepted(browse::FrameButton button) override;
    void setChangeAndDeleteEnabled(bool enabled) override { buttonsEnabled = enabled; }
    void requestClose() override;
    void closeWindow() override { log << QStringLiteral("closed"); }

private:
    FakeEventQueue *m_queue;
};

}  // namespace schemix::test
