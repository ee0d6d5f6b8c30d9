// What every browse window does around its lists: its own state (request, response,
// ForceReload), the opening and closing orders with the tables' open counts, the routing of list
// events, the display refresh, the alerted keys and the hidden Insert, Change and Delete buttons.
// One frame serves every browse; a browse only declares its tables, lists and texts. Plain C++:
// the Qt window implements FrameWindow and hands every event to the frame.
//
// Order of use: addList() for each list in control order (the first is the main list),
// linkChild() for each child, open(), then windowOpened(), listEvent(), buttonAccepted() and
// regainedFocus() as the events come, and closing() when the close request has been accepted.
#pragma once

#include "browse/core/browse_list.h"
#include "store/dict_tables.h"
#include "store/view.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace schemix::browse {

enum class FrameButton { Insert, Change, Delete, Select, Close };

// What the frame needs of its window.
class FrameWindow {
public:
    virtual ~FrameWindow() = default;
    virtual void show() = 0;                       // the window appears
    virtual void redraw() = 0;                     // every control, bound texts read again
    virtual void focusFirstControl() = 0;          // after the window has opened
    virtual void focusMainList() = 0;              // after every button
    virtual void postAccepted(FrameButton button) = 0;  // delivered after the current event
    virtual void setChangeAndDeleteEnabled(bool enabled) = 0;
    virtual void requestClose() = 0;               // the close request; closing() follows
    virtual void closeWindow() = 0;                // the window goes (one closing already may ignore it)
};

// A name for filter texts bound to a field of a record buffer ("FIE:FileID" to FIE:FILEID).
struct FrameFilterName {
    std::string name;
    store::Table *table;
    std::string column;
};

// When a parent's events send its children back to their first rows: after a new selection
// (two-list windows) or after every event of the parent (the chain of Files and Keys).
enum class Propagation { AfterNewSelection, AfterEveryEvent };

struct FrameSetup {
    std::vector<DictTable> tables;  // opened in this order, counted down in the same order
    std::vector<FrameFilterName> filterNames;  // registered after the buffers are cleared
    Propagation propagation = Propagation::AfterNewSelection;
};

class BrowseFrame : public ListHost {
public:
    BrowseFrame(FrameWindow &window, FrameSetup setup);
    ~BrowseFrame() override;
    BrowseFrame(const BrowseFrame &) = delete;
    BrowseFrame &operator=(const BrowseFrame &) = delete;

    // Lists in control order; the first one added is the main list. The frame owns them.
    BrowseList &addList(ListSetup setup, ListControl &control);
    // Ties `child` to the highlighted row of `parent`; the child alerts only the double-click.
    void linkChild(BrowseList &parent, BrowseList &child, ChildLink link);

    void open();              // the opening order, up to the event loop
    void windowOpened();      // RefreshDisplay, focus to the first control
    void regainedFocus();     // ForceReload, RefreshDisplay
    void listEvent(BrowseList &list, ListEvent event);
    void buttonAccepted(FrameButton button);
    // The control of `list` shows another number of rows. Only the active window may read: the
    // record buffers are shared, and a child reads for the parent identifier they hold, which
    // another window may have changed; an inactive window's lists fill up when it is reloaded on
    // regaining the focus.
    void pageResized(BrowseList &list, bool windowIsActive);
    void closing();           // the closing order, RESPONSECODE

    void refreshDisplay() override;
    void setChangeAndDeleteEnabled(bool enabled) override;
    void updateStep();

    BrowseList &mainList() const { return *m_lists.front(); }
    const std::vector<std::unique_ptr<BrowseList>> &lists() const { return m_lists; }
    std::int32_t request() const { return m_request; }
    std::int32_t startingRequest() const { return m_startingRequest; }
    std::int32_t response() const { return m_response; }
    bool forceReload() const { return m_forceReload; }
    bool windowIsOpen() const { return m_opened; }
    bool changeAndDeleteEnabled() const { return m_changeAndDeleteEnabled; }

private:
    struct Link {
        BrowseList *parent;
        BrowseList *child;
    };
    void childrenToTop(BrowseList &parent, ListEvent event);
    void alertedKey(BrowseList &list);
    bool isChild(const BrowseList &list) const;

    FrameWindow &m_window;
    FrameSetup m_setup;
    std::vector<std::unique_ptr<BrowseList>> m_lists;
    std::vector<Link> m_links;
    std::vector<store::FilterNameRegistration> m_registrations;
    TableUse m_tables;
    std::int32_t m_request = 0;
    std::int32_t m_startingRequest = 0;
    std::int32_t m_response = 2;
    bool m_forceReload = false;
    bool m_opened = false;
    bool m_changeAndDeleteEnabled = false;
};

} // namespace schemix::browse
