// The list engine. Moves read through the view from the edge row of the page: the view is reset
// to that row's position, the row's own record is read again and discarded, and the fill goes on
// from there; so a move costs a page and one record at most, whatever the table's size.
#include "browse/core/browse_list.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace schemix::browse {

namespace {

const KeyDef &keyOf(const store::Table &table, const std::string &name)
{
    const KeyDef *key = table.def().key(name);
    if (!key)
        throw std::invalid_argument("no key " + name + " in " + table.def().tableName);
    return *key;
}

std::vector<int> columnsOf(const store::Table &table, const std::vector<std::string> &names)
{
    std::vector<int> columns;
    for (const std::string &name : names) {
        const int index = table.def().columnIndex(name);
        if (index < 0)
            throw std::invalid_argument("no field " + name + " in " + table.def().tableName);
        columns.push_back(index);
    }
    return columns;
}

// Shows the busy cursor for as long as it lives.
class BusyCursor {
public:
    explicit BusyCursor(ListControl &control) : m_control(control) { m_control.setBusy(true); }
    ~BusyCursor() { m_control.setBusy(false); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    ListControl &m_control;
};

}  // namespace

BrowseList::BrowseList(ListSetup setup, ListControl &control)
    : m_setup(std::move(setup)), m_control(control), m_thumbRule(std::make_unique<ThumbRule>())
{
    if (!m_setup.table)
        throw std::invalid_argument("a list needs its table");
    m_view = std::make_unique<store::View>(*m_setup.table, keyOf(*m_setup.table, m_setup.sortKey));
    for (const ViewJoin &join : m_setup.joins)
        m_view->join(*join.table, keyOf(*join.table, join.key), columnsOf(*m_setup.table, join.linkColumns),
                     join.inner);
    if (!m_setup.recordFilter)
        m_setup.recordFilter = [] { return FilterResult::Accept; };
    if (!m_setup.recordToRow || !m_setup.rowToRecord)
        throw std::invalid_argument("a list needs both row hooks");
}

BrowseList::~BrowseList() = default;

void BrowseList::linkToParent(ChildLink link) { m_link = std::make_unique<ChildLink>(std::move(link)); }

void BrowseList::setThumbRule(std::unique_ptr<ThumbRule> rule)
{
    m_thumbRule = rule ? std::move(rule) : std::make_unique<ThumbRule>();
}

// A list that shows no row at all would never read one; the smallest page is one row.
int BrowseList::pageSize() const { return std::max(1, m_control.pageSize()); }

int BrowseList::highlightedIndex() const
{
    const int rows = static_cast<int>(m_rows.size());
    const int highlighted = m_control.highlightedRow();
    return highlighted >= 1 && highlighted <= rows ? highlighted : rows;
}

void BrowseList::setScrollThumb(int position)
{
    if (m_thumbRule->scrollStepsSetThumb())
        m_thumbPosition = position;
}

void BrowseList::rowsChanged() { m_control.rowsChanged(); }

FilterResult BrowseList::runRecordFilter()
{
    m_filterResult = m_setup.recordFilter();
    return m_filterResult;
}

void BrowseList::fillDown() { fill(true); }
void BrowseList::fillUp() { fill(false); }

void BrowseList::fill(bool forward)
{
    if (m_rowsToFill > 1 && m_setup.hintTable) {
        m_setup.hintTable->sendDriverCommand("QUICKSCAN=on");  // the reply does not matter
        m_scanHintOn = true;
    }
    const std::size_t page = static_cast<std::size_t>(pageSize());
    while (m_rowsToFill != 0) {
        if ((forward ? m_view->next() : m_view->previous()) != 0)
            break;  // end of the view or a failed read: the rows read so far stay
        const FilterResult result = runRecordFilter();
        if (result == FilterResult::Skip)
            continue;
        if (result == FilterResult::OutOfRange) {
            if (!m_rows.empty())
                m_setup.rowToRecord(forward ? m_rows.back().cells : m_rows.front().cells);
            break;
        }
        if (m_rows.size() >= page) {
            if (forward)
                m_rows.pop_front();
            else
                m_rows.pop_back();
        }
        --m_rowsToFill;
        BrowseRow row;
        m_setup.recordToRow(row.cells);
        row.position = m_view->position();
        if (forward)
            m_rows.push_back(std::move(row));
        else
            m_rows.push_front(std::move(row));
    }
    if (m_scanHintOn) {
        m_setup.hintTable->sendDriverCommand("QUICKSCAN=off");
        m_scanHintOn = false;
    }
    rowsChanged();
}

void BrowseList::reopenView(bool atBuffer)
{
    m_view->close();
    std::int64_t parent = 0;
    if (m_link) {
        parent = m_link->parentIdentifier();
        m_link->setLinkField(parent);
    }
    if (atBuffer)
        m_view->setAtBuffer();
    else
        m_view->setToStart();
    if (m_link) {
        if (m_view->setFilter(m_link->filterText) != 0) {
            // A filter that names an unknown name is a fault of the program, never a list that
            // shows everything: the view stays closed and the list empty.
            const store::StoreError &error = store::lastError();
            m_filterError = "the filter \"" + m_link->filterText + "\" of the list over "
                            + m_setup.table->def().tableName + " cannot be read"
                            + (error.driverText.empty() ? std::string() : ": " + error.driverText);
            std::cerr << "schemix: " << m_filterError << '\n';
            m_loadedFor = parent;
            return;
        }
        m_filterError.clear();
        m_loadedFor = parent;
    }
    if (m_view->open() != store::ErrorCode::NoError) {
        // Only a table that is not open fails here, a fault of the program: the view stays
        // closed, every read of it fails and the list shows no row.
        std::cerr << "schemix: the list over " << m_setup.table->def().tableName
                  << " cannot be read: " << store::lastError().text << '\n';
    }
}

// reset() cannot fail: a position the view cannot read starts its order again.
void BrowseList::resetTo(const std::string &position) { (void)m_view->reset(position); }

// A failed read of the edge row's record (it is gone with everything after it, or the store
// cannot be read) ends the move there: a fill would read from the reset place again, and once a
// locked store frees up, that is the edge row itself, a second time on the page.
bool BrowseList::stepPastRow(const BrowseRow &row, bool forward)
{
    resetTo(row.position);
    return (forward ? m_view->next() : m_view->previous()) == store::ErrorCode::NoError;
}

void BrowseList::resetToStart() { reopenView(false); }
void BrowseList::resetToBuffer() { reopenView(true); }

void BrowseList::copyHighlightedToRecord()
{
    if (!m_rows.empty())
        m_setup.rowToRecord(m_rows[static_cast<std::size_t>(highlightedIndex() - 1)].cells);
}

void BrowseList::removeHighlightedRow()
{
    if (!m_rows.empty())
        m_rows.erase(m_rows.begin() + (highlightedIndex() - 1));
}

void BrowseList::fitPageToControl(bool mayRead)
{
    const std::size_t page = static_cast<std::size_t>(pageSize());
    if (m_rows.empty() || m_rows.size() == page)
        return;
    if (m_rows.size() < page) {
        if (!mayRead)
            return;
        m_view->forgetCurrent();
        reloadPage();
        return;
    }
    const int highlighted = m_control.highlightedRow();
    const std::size_t keep = static_cast<std::size_t>(highlightedIndex());  // 1-based
    while (m_rows.size() > std::max(keep, page))
        m_rows.pop_back();
    const std::size_t dropTop = m_rows.size() - page;
    m_rows.erase(m_rows.begin(), m_rows.begin() + static_cast<std::ptrdiff_t>(dropTop));
    rowsChanged();
    m_control.highlightRow(highlighted >= 1 ? highlighted - static_cast<int>(dropTop) : 0);
}

void BrowseList::postNewSelection()
{
    if (m_selectionPosted)
        return;
    m_control.postEvent(ListEvent::NewSelection);
    m_selectionPosted = true;
}

void BrowseList::reloadPage()
{
    BusyCursor busy(m_control);
    const std::string current = m_view->position();
    if (!current.empty()) {
        m_keptPosition = current;
        resetTo(current);
    } else if (!m_rows.empty()) {
        m_keptPosition = m_rows[static_cast<std::size_t>(highlightedIndex() - 1)].position;
        resetTo(m_rows.front().position);
    } else {
        m_keptPosition.clear();
        resetToStart();
    }
    m_rows.clear();
    m_rowsToFill = pageSize();
    fillDown();

    if (!m_keptPosition.empty() && m_rowsToFill != 0) {
        // The view ended before the page was full: complete it upward, so that a page reaching
        // the end of the table ends with the last record and is as full as the table allows.
        if (m_rows.empty()) {
            // Nothing at or after the kept record is left. Reading backward from its place
            // starts at the record before it, which belongs on the page: none is discarded.
            resetToStart();
            resetTo(m_keptPosition);
            fillUp();
        } else if (stepPastRow(m_rows.front(), false)) {
            fillUp();
        }
    }

    if (!m_rows.empty()) {
        m_control.setEnabled(true);
        const int rows = static_cast<int>(m_rows.size());
        int index = rows;
        if (!m_keptPosition.empty()) {
            index = 1;
            while (index <= rows && m_rows[static_cast<std::size_t>(index - 1)].position != m_keptPosition)
                ++index;
        }
        m_control.highlightRow(index);  // one past the last row when no row carries the kept one:
                                        // the control then highlights the last row
        m_setup.rowToRecord(m_rows[static_cast<std::size_t>(std::min(index, rows) - 1)].cells);
        if (m_setup.decidesButtons && m_host)
            m_host->setChangeAndDeleteEnabled(true);
    } else {
        clearRecord(m_setup.table->def(), m_setup.table->buffer());
        m_control.setEnabled(false);
        if (m_setup.decidesButtons && m_host)
            m_host->setChangeAndDeleteEnabled(false);
    }
}

void BrowseList::locateOnBuffer()
{
    const std::string current = m_view->position();
    if (!current.empty()) {
        m_keptPosition = current;
        resetTo(current);
    } else {
        resetToBuffer();
    }
    BusyCursor busy(m_control);
    m_rowsToFill = 1;
    if (!m_rows.empty())
        m_rows.pop_back();
    fillDown();
    if (m_rowsToFill != 0 || m_view->position() == m_keptPosition) {
        // Nothing found, or the record kept at the last rebuild: rebuild from the top row and
        // keep the highlight's row.
        m_view->forgetCurrent();
    }
    // Otherwise the view stays on the located record and the page starts there.
    reloadPage();
}

void BrowseList::fetchHighlighted()
{
    if (m_rows.empty())
        return;
    const BrowseRow &row = m_rows[static_cast<std::size_t>(highlightedIndex() - 1)];
    if (m_view->reget(row.position) != 0)
        m_setup.rowToRecord(row.cells);  // the record is gone: the buffers describe the row at least
}

void BrowseList::applySortOrder(bool forceReload)
{
    m_previousSortOrder = m_sortOrder;
    if (m_sortOrder == 0)
        m_sortOrder = 1;
    const bool parentChanged = m_link && m_link->parentIdentifier() != m_loadedFor;
    if (m_sortOrder == m_previousSortOrder && !forceReload && !parentChanged)
        return;
    m_view->forgetCurrent();
    copyHighlightedToRecord();
    locateOnBuffer();
    copyHighlightedToRecord();
}

void BrowseList::reloadForNewDictionary()
{
    if (m_sortOrder == 0) {
        applySortOrder(false);  // the first display, put off while the import ran
        return;
    }
    copyHighlightedToRecord();
    const bool keepPlace = !m_rows.empty() && (!m_setup.renewKey || m_setup.renewKey());
    if (!keepPlace)
        clearRecord(m_setup.table->def(), m_setup.table->buffer());
    m_rows.clear();
    m_keptPosition.clear();
    m_view->forgetCurrent();
    rowsChanged();
    applySortOrder(true);
}

void BrowseList::handleEvent(ListEvent event)
{
    switch (event) {
    case ListEvent::NewSelection: onNewSelection(); break;
    case ListEvent::ScrollDown: onScrollDown(); break;
    case ListEvent::ScrollUp: onScrollUp(); break;
    case ListEvent::PageDown: onPageDown(); break;
    case ListEvent::PageUp: onPageUp(); break;
    case ListEvent::ScrollTop: onScrollTop(); break;
    case ListEvent::ScrollBottom: onScrollBottom(); break;
    case ListEvent::ThumbDragged: onThumbDragged(); break;
    case ListEvent::AlertedKey: break;  // the frame's: it knows the buttons
    }
}

void BrowseList::onNewSelection()
{
    m_selectionPosted = false;
    if (m_rows.empty())
        return;
    copyHighlightedToRecord();
    m_thumbRule->afterNewSelection(*this);
    if (m_host)
        m_host->refreshDisplay();
}

void BrowseList::onScrollDown()
{
    if (m_rows.empty())
        return;
    const int highlighted = m_control.highlightedRow();
    if (highlighted < static_cast<int>(m_rows.size())) {
        m_control.highlightRow(highlighted + 1);
    } else {
        m_rowsToFill = 1;
        if (stepPastRow(m_rows.back(), true))
            fillDown();
        m_control.highlightRow(highlighted);
        setScrollThumb(m_rowsToFill != 0 ? 100 : 50);
    }
    postNewSelection();
}

void BrowseList::onScrollUp()
{
    if (m_rows.empty())
        return;
    const int highlighted = m_control.highlightedRow();
    if (highlighted > 1) {
        m_control.highlightRow(highlighted - 1);
    } else {
        m_rowsToFill = 1;
        if (stepPastRow(m_rows.front(), false))
            fillUp();
        m_control.highlightRow(highlighted);
        setScrollThumb(m_rowsToFill != 0 ? 0 : 50);
    }
    postNewSelection();
}

void BrowseList::onPageDown()
{
    if (m_rows.empty())
        return;
    const int highlighted = m_control.highlightedRow();
    m_rowsToFill = pageSize();
    if (stepPastRow(m_rows.back(), true))
        fillDown();
    if (m_rowsToFill == 0) {
        m_control.highlightRow(highlighted);
        setScrollThumb(50);
    } else {
        m_control.highlightRow(std::min(highlighted + m_rowsToFill, static_cast<int>(m_rows.size())));
        setScrollThumb(100);
    }
    postNewSelection();
}

void BrowseList::onPageUp()
{
    if (m_rows.empty())
        return;
    const int highlighted = m_control.highlightedRow();
    m_rowsToFill = pageSize();
    if (stepPastRow(m_rows.front(), false))
        fillUp();
    if (m_rowsToFill == 0) {
        m_control.highlightRow(highlighted);
        setScrollThumb(50);
    } else {
        m_control.highlightRow(std::max(highlighted - m_rowsToFill, 1));
        setScrollThumb(0);
    }
    postNewSelection();
}

void BrowseList::onScrollTop()
{
    if (m_rows.empty())
        return;
    m_rows.clear();
    m_view->forgetCurrent();
    reloadPage();
    m_control.highlightRow(1);
    setScrollThumb(0);
    postNewSelection();
}

void BrowseList::onScrollBottom()
{
    if (m_rows.empty())
        return;
    {
        BusyCursor busy(m_control);
        m_rows.clear();
        resetToStart();
        m_rowsToFill = pageSize();
        fillUp();
        m_control.highlightRow(static_cast<int>(m_rows.size()));
        setScrollThumb(static_cast<int>(m_rows.size()) == pageSize() ? 100 : 0);
    }
    postNewSelection();
}

void BrowseList::onThumbDragged()
{
    const double thumb = m_control.thumb();
    if (thumb <= 1)
        m_control.postEvent(ListEvent::ScrollTop);
    else if (thumb == 100)
        m_control.postEvent(ListEvent::ScrollBottom);
    else
        m_thumbRule->draggedBetween(*this, thumb);  // the ordinary thumb: the page stays
}

void BrowseList::clear()
{
    m_rows.clear();
    m_keptPosition.clear();
    m_thumbPosition = 0;
    m_rowsToFill = 0;
    m_selectionPosted = false;
    m_sortOrder = m_previousSortOrder = 0;
    m_scanHintOn = false;
    m_filterResult = FilterResult::Accept;
    m_loadedFor = 0;
}

void BrowseList::close()
{
    m_rows.clear();  // the control may be gone already: it is not told
    m_view->close();
}

}  // namespace schemix::browse
