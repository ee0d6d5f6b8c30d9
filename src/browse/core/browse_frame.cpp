// The browse frame. Every handler runs to its end before the next event is delivered, and a list
// or button event posted while one is handled arrives after it, as the window's event loop
// delivers them; so a parent's new selection reaches its child lists before any child event the
// user causes next.
#include "browse/core/browse_frame.h"

#include "store/globals.h"

#include <algorithm>

namespace schemix::browse {

BrowseFrame::BrowseFrame(FrameWindow &window, FrameSetup setup) : m_window(window), m_setup(std::move(setup))
{
}

BrowseFrame::~BrowseFrame() = default;

BrowseList &BrowseFrame::addList(ListSetup setup, ListControl &control)
{
    m_lists.push_back(std::make_unique<BrowseList>(std::move(setup), control));
    m_lists.back()->setHost(this);
    return *m_lists.back();
}

void BrowseFrame::linkChild(BrowseList &parent, BrowseList &child, ChildLink link)
{
    child.linkToParent(std::move(link));
    child.setDecidesButtons(false);  // Change and Delete follow the main list's pages only
    m_links.push_back({&parent, &child});
}

bool BrowseFrame::isChild(const BrowseList &list) const
{
    return std::any_of(m_links.begin(), m_links.end(), [&](const Link &link) { return link.child == &list; });
}

void BrowseFrame::open()
{
    for (auto &list : m_lists)
        list->clear();
    m_request = m_startingRequest = REQUESTCODE;
    m_response = ResponseCode::Cancelled;
    m_forceReload = false;
    REQUESTCODE = 0;
    RESPONSECODE = 0;
    m_tables.open(m_setup.tables, TableUse::Access::Shared);
    if (!m_lists.empty())
        m_storePath = m_lists.front()->table().storePath();
    m_generation = store::storeGeneration(m_storePath).number;
    // Told on the thread that ends the import, inside its last step: only noted here, the
    // reload runs as an event of the window's own.
    m_watch = std::make_unique<store::GenerationWatch>(
        [this](const std::string &path, store::StoreGeneration now) {
            if (path != m_storePath || now.streaming || m_storeChangePosted)
                return;
            m_storeChangePosted = true;
            m_window.postStoreChanged();
        });
    m_window.show();
    m_opened = true;
    for (auto &list : m_lists)
        clearRecord(list->table().def(), list->table().buffer());
    for (const FrameFilterName &name : m_setup.filterNames)
        m_registrations.emplace_back(name.name, *name.table, name.column);
}

void BrowseFrame::windowOpened()
{
    if (mayRead())
        refreshDisplay();
    m_window.focusFirstControl();
}

void BrowseFrame::regainedFocus()
{
    if (!mayRead())
        return;
    m_forceReload = true;
    refreshDisplay();
}

bool BrowseFrame::mayRead()
{
    const store::StoreGeneration now = store::storeGeneration(m_storePath);
    if (now.streaming)
        return false;
    if (now.number == m_generation)
        return true;
    reloadForNewDictionary(now.number);
    return false;
}

void BrowseFrame::storeChanged()
{
    m_storeChangePosted = false;
    if (m_opened)
        (void)mayRead();
}

void BrowseFrame::reloadForNewDictionary(std::uint64_t generation)
{
    m_generation = generation;
    // Parents first: each child is then positioned among the new children of its parent's row.
    for (auto &list : m_lists)
        list->reloadForNewDictionary();
    for (auto &list : m_lists)
        list->control().setThumb(list->thumbPosition());
    m_window.redraw();
    m_forceReload = false;
}

void BrowseFrame::refreshDisplay()
{
    // Parents come before their children in control order, so each child is loaded for the row
    // its parent has just highlighted.
    for (auto &list : m_lists)
        list->applySortOrder(m_forceReload);
    for (auto &list : m_lists)
        list->control().setThumb(list->thumbPosition());
    m_window.redraw();
    m_forceReload = false;
}

void BrowseFrame::setChangeAndDeleteEnabled(bool enabled)
{
    m_changeAndDeleteEnabled = enabled;
    m_window.setChangeAndDeleteEnabled(enabled);
}

void BrowseFrame::listEvent(BrowseList &list, ListEvent event)
{
    if (!mayRead())
        return;
    if (event == ListEvent::AlertedKey)
        alertedKey(list);
    else
        list.handleEvent(event);
    childrenToTop(list, event);
}

// Sends the lists below `parent` back to their first rows: its children after a new selection,
// or every list below it after any event when the window chains its lists.
void BrowseFrame::childrenToTop(BrowseList &parent, ListEvent event)
{
    const bool everyEvent = m_setup.propagation == Propagation::AfterEveryEvent;
    if (!everyEvent && event != ListEvent::NewSelection)
        return;
    std::vector<BrowseList *> targets;
    for (const Link &link : m_links)
        if (link.parent == &parent)
            targets.push_back(link.child);
    // A chain sends the children's children back too, each level after the one above it.
    for (std::size_t i = 0; everyEvent && i < targets.size(); ++i)
        for (const Link &link : m_links)
            if (link.parent == targets[i])
                targets.push_back(link.child);
    for (BrowseList *list : targets)
        list->control().postEvent(ListEvent::ScrollTop);
}

void BrowseFrame::alertedKey(BrowseList &list)
{
    const AlertedKey key = list.control().lastAlertedKey();
    if (isChild(list)) {
        // A child alerts the double-click alone, and answers it with a new selection only.
        if (key == AlertedKey::DoubleClick)
            list.postNewSelection();
        return;
    }
    if (key == AlertedKey::None)
        return;
    if (!list.rows().empty()) {
        switch (key) {
        case AlertedKey::DoubleClick:
        case AlertedKey::CtrlEnter: m_window.postAccepted(FrameButton::Change); break;
        case AlertedKey::Insert: m_window.postAccepted(FrameButton::Insert); break;
        case AlertedKey::Delete: m_window.postAccepted(FrameButton::Delete); break;
        case AlertedKey::None: break;
        }
    }
    list.postNewSelection();
}

void BrowseFrame::pageResized(BrowseList &list, bool windowIsActive)
{
    // While an import runs a page may still drop rows, it only reads nothing.
    const bool streaming = store::storeGeneration(m_storePath).streaming;
    if (!streaming && !mayRead())
        return;  // reloaded for the new dictionary, at the new size
    const bool mayFill = windowIsActive && !streaming;
    if (mayFill)
        for (auto &each : m_lists)  // parents first: each child then reads for its parent's row
            each->copyHighlightedToRecord();
    list.fitPageToControl(mayFill);
}

void BrowseFrame::updateStep()
{
    // No form is opened: the window edits nothing, and the response is whatever the last
    // procedure left in RESPONSECODE.
    REQUESTCODE = m_request;
    m_response = RESPONSECODE;
}

void BrowseFrame::buttonAccepted(FrameButton button)
{
    // Close needs no read: it closes also while an import runs.
    const bool readable = mayRead();
    if (!readable && button != FrameButton::Close)
        return;
    if (readable && !mainList().rows().empty())
        for (auto &list : m_lists)
            list->fetchHighlighted();

    BrowseList &main = mainList();
    switch (button) {
    case FrameButton::Insert:
        // The table drops its current record; the view keeps its own, so a completed Insert
        // finds the highlighted record again and the page stays as it is.
        main.table().forgetCurrent();
        clearRecord(main.table().def(), main.table().buffer());
        m_request = RequestCode::Insert;
        updateStep();
        if (m_response == ResponseCode::Completed && main.runRecordFilter() == FilterResult::Accept)
            main.locateOnBuffer();
        break;
    case FrameButton::Change:
        m_request = RequestCode::Change;
        updateStep();
        if (m_response == ResponseCode::Completed && main.runRecordFilter() == FilterResult::Accept)
            main.locateOnBuffer();
        break;
    case FrameButton::Delete:
        m_request = RequestCode::Delete;
        updateStep();
        if (m_response == ResponseCode::Completed) {
            main.removeHighlightedRow();
            main.reloadPage();
        }
        break;
    case FrameButton::Close:
        m_response = ResponseCode::Cancelled;
        m_window.requestClose();
        return;
    case FrameButton::Select: return;  // declared hidden and never used
    }
    m_window.focusMainList();
    m_request = m_startingRequest;
    refreshDisplay();
}

void BrowseFrame::closing()
{
    m_watch.reset();
    m_tables.release();
    if (m_opened)
        m_window.closeWindow();
    m_opened = false;
    RESPONSECODE = m_response != 0 ? m_response : ResponseCode::Cancelled;
    for (auto list = m_lists.rbegin(); list != m_lists.rend(); ++list)
        (*list)->close();
    m_registrations.clear();
}

}  // namespace schemix::browse
