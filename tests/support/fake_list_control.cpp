/*
 * Queues the events of a fake list box and delivers them in order, one at a time, when the test
 * runs the queue.
 */
#include "support/fake_list_control.h"

namespace schemix::test {

bool FakeEventQueue::run(int limit)
{
    while (!m_events.empty()) {
        // With a limit of 2 and three events waiting, two are delivered and the third stays
        // queued.
        if (limit-- == 0)
            return false;
        std::function<void()> event = std::move(m_events.front());
        m_events.pop_front();
        event();
    }
    return true;
}

void FakeListControl::postEvent(browse::ListEvent event)
{
    postedEvents.push_back(event);
    // The handler is looked up at delivery, so it may be set after posting.
    m_queue.post([this, event] {
        if (deliver)
            deliver(event);
    });
}

void FakeListControl::setBusy(bool busy)
{
    busyDepth += busy ? 1 : -1;
    if (busy)
        ++busyShown;
}

void FakeListControl::click(int row)
{
    highlightRow(row);
    postEvent(browse::ListEvent::NewSelection);
}

void FakeListControl::pressAlertedKey(browse::AlertedKey key)
{
    alertedKey = key;
    postEvent(browse::ListEvent::AlertedKey);
}

void FakeListControl::dragThumb(double position)
{
    thumbValue = position;
    postEvent(browse::ListEvent::ThumbDragged);
}

}  // namespace schemix::test
