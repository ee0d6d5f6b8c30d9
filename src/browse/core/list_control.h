// What the list engine needs of a list box on screen. The box shows exactly the rows of its
// list's row queue and scrolls nothing by itself: every scroll action it sees (arrow keys at the
// edge of the page, page keys, wheel, scroll bar) comes back to the engine as a ListEvent, and all
// movement through the table is done by the engine. Plain C++: the Qt list box implements it, and
// the tests use a fake.
#pragma once

namespace schemix::browse {

enum class ListEvent {
    NewSelection,  // the user highlighted a row, or a scroll step posted it
    ScrollDown,    // one row down (also Down on the last visible row)
    ScrollUp,      // one row up (also Up on the first visible row)
    PageDown,
    PageUp,
    ScrollTop,     // Ctrl+Home, scroll bar to the top
    ScrollBottom,  // Ctrl+End, scroll bar to the bottom
    ThumbDragged,  // the thumb was released somewhere; read thumb()
    AlertedKey,    // one of the alerted keys; read lastAlertedKey()
};

enum class AlertedKey { None, DoubleClick, Insert, Delete, CtrlEnter };

class ListControl {
public:
    virtual ~ListControl() = default;

    virtual int pageSize() const = 0;        // rows the box can show now, read at every use
    virtual int highlightedRow() const = 0;  // 1-based; 0 when none
    // A number past the last row highlights the last row: its record is the one a page rebuild
    // leaves in the buffers when no row carries the kept record. 0 highlights none.
    virtual void highlightRow(int row) = 0;
    virtual double thumb() const = 0;            // 0 to 100
    virtual void setThumb(double position) = 0;  // 0 to 100
    virtual AlertedKey lastAlertedKey() const = 0;
    virtual void postEvent(ListEvent event) = 0;  // delivered after the event being handled now
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    virtual void rowsChanged() = 0;       // the row queue changed: show it again
    virtual void setBusy(bool busy) = 0;  // busy cursor on or off (nested calls balance)
};

}  // namespace schemix::browse
