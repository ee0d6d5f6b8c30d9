// A list box without a screen, for the tests of the list engine and the browse frame: it keeps
// the highlight, the thumb, the enabled state and the busy depth, and puts every posted event in
// a queue that the test runs, as the window's event loop would.
#pragma once

#include "browse/core/list_control.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace schemix::test {

// The events posted while one event is handled, delivered in order after it.
class FakeEventQueue {
public:
    void post(std::function<void()> event) { m_events.push_back(std::move(event)); }
    // Delivers every waiting event, also those the delivered ones post; false when the queue
    // does not run dry (a loop of posts).
    bool run(int limit = 10000);
    bool isEmpty() const { return m_events.empty(); }

private:
    std::deque<std::function<void()>> m_events;
};

class FakeListControl : public browse::ListControl {
public:
    FakeListControl(FakeEventQueue &queue, int pageSize) : page(pageSize), m_queue(queue) {}

    // Where posted events go (the list's or the frame's handler) and how many rows the box holds.
    std::function<void(browse::ListEvent)> deliver;
    std::function<int()> rowCount = [] { return 0; };

    int pageSize() const override { return page; }
    // A highlight whose row has gone is none, as on a list box whose rows were taken away.
    int highlightedRow() const override { return highlighted <= rowCount() ? highlighted : 0; }
    void highlightRow(int row) override { highlighted = row >= 1 ? std::min(row, rowCount()) : 0; }
    double thumb() const override { return thumbValue; }
    void setThumb(double position) override { thumbValue = position; }
    browse::AlertedKey lastAlertedKey() const override { return alertedKey; }
    void postEvent(browse::ListEvent event) override;
    void setEnabled(bool on) override { enabled = on; }
    bool isEnabled() const override { return enabled; }
    void rowsChanged() override { ++rowsChangedCount; }
    void setBusy(bool busy) override;

    // What the user does: highlight a row with the mouse, press an alerted key, drag the thumb.
    void click(int row);
    void pressAlertedKey(browse::AlertedKey key);
    void dragThumb(double position);

    int page;
    int highlighted = 0;
    double thumbValue = 0;
    browse::AlertedKey alertedKey = browse::AlertedKey::None;
    bool enabled = true;
    int busyDepth = 0;
    int busyShown = 0;  // how often the busy cursor was switched on
    int rowsChangedCount = 0;
    std::vector<browse::ListEvent> postedEvents;

private:
    FakeEventQueue &m_queue;
};

}  // namespace schemix::test
