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
#include "store/store_generation.h"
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
    virtual void show() = 0;                            // the window appears
    virtual void redraw() = 0;                          // every control, bound texts read again
    virtual void focusFirstControl() = 0;               // after the window has opened
    virtual void focusMainList() = 0;                   // after every button
    virtual void postAccepted(FrameButton button) = 0;  // delivered after the current event
    virtual void setChangeAndDeleteEnabled(bool enabled) = 0;
    virtual void requestClose() = 0;  // the close request; closing() follows
    virtual void closeWindow() = 0;   // the window goes (one closing already may ignore it)
    // An import's transaction has ended on the window's store: storeChanged() is to run after
    // the current event. A window that does not post it reloads at its next event instead.
    virtual void postStoreChanged() {}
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
    std::vector<DictTable> tables;             // opened in this order, counted down in the same order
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

    void open();           // the opening order, up to the event loop
    void windowOpened();   // RefreshDisplay, focus to the first control
    void regainedFocus();  // ForceReload, RefreshDisplay
    void listEvent(BrowseList &list, ListEvent event);
    void buttonAccepted(FrameButton button);
    // The control of `list` shows another number of rows. Only the active window may read: the
    // record buffers are shared, and a child reads for the parent identifier they hold, which
    // another window may have changed; an inactive window's lists fill up when it is reloaded on
    // regaining the focus.
    void pageResized(BrowseList &list, bool windowIsActive);
    void closing();  // the closing order, RESPONSECODE

    // Whether the window may read its store now; every step that reads asks first. While an
    // import writes the store nothing is read and the lists keep their page. When the store
    // holds another dictionary than the one the rows were read from, every list is reloaded
    // (false: the event was meant for the rows of the previous one, and is dropped).
    bool mayRead();
    // The step postStoreChanged() posts: reloads every list when the store holds another
    // dictionary now, keeping each list's place where its record is still there.
    void storeChanged();
    const std::string &storePath() const { return m_storePath; }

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
    void reloadForNewDictionary(std::uint64_t generation);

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
    std::string m_storePath;         // the file the tables were opened in
    std::uint64_t m_generation = 0;  // of that file, when the rows were read
    std::unique_ptr<store::GenerationWatch> m_watch;
    bool m_storeChangePosted = false;
};

}  // namespace schemix::browse
