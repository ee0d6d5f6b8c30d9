// A list holds one page of rows, read through an ordered view as the user scrolls. It never holds
// the whole table: every scroll past the edge of the page reads the next records from the view,
// and a move reads at most a page and one record, whatever the table's size.
//
// Everything runs on the GUI thread and every handler runs to its end, so the shared record
// buffers need no locks; a list copies its highlighted row back into the buffers after every new
// selection and re-reads its record before a button acts, because another window may have
// changed the buffers in between.
//
// Order of use: construct with the list's setup and its control; the frame (browse_frame.h) calls
// clear() when the window opens, applySortOrder() at every display refresh, handleEvent() for
// every event the control reports, fetchHighlighted() before every button and close() at the end.
#pragma once

#include "browse/core/list_control.h"
#include "store/table.h"
#include "store/view.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace schemix::browse {

enum class FilterResult : std::uint8_t { Accept = 0, OutOfRange = 1, Skip = 2 };

// One row of the page: the displayed fields in column order, then the fields the window keeps
// for itself, all as text (numbers in decimal); the list control shows the first cells only.
struct BrowseRow {
    std::vector<std::string> cells;
    std::string position;  // RowPosition: where the view finds the row's record again
};
using RowQueue = std::deque<BrowseRow>;

// RecordToRow fills the cells from the record buffers after a read (the list sets the position);
// RowToRecord copies the cells, not the position, back into the record buffers.
using RecordToRow = std::function<void(std::vector<std::string> &cells)>;
using RowToRecord = std::function<void(const std::vector<std::string> &cells)>;
// Runs on every record a fill reads; may fetch related records into their buffers.
using RecordFilter = std::function<FilterResult()>;

// A field of a record buffer carried in a row cell: "FIL:NAME" of Files().
struct RowField {
    store::Table *table;
    std::string column;
};
// The two copy hooks over a list of fields, one cell per field in the order given: texts
// without their trailing blanks, numbers in decimal.
struct RowHooks {
    RecordToRow recordToRow;
    RowToRecord rowToRecord;
};
RowHooks rowHooksFor(const std::vector<RowField> &fields);

// A second table whose record the view reads with every row (store::View::join).
struct ViewJoin {
    store::Table *table;
    std::string key;                       // "FIL:PRIMARYKEY"
    std::vector<std::string> linkColumns;  // of the primary table: {"FIE:FILEID"}
    bool inner = false;
};

// What ties a child list to the row highlighted in its parent list: the child's view is opened
// for the parent identifier now in the record buffer and limited by the filter text.
struct ChildLink {
    std::function<std::int64_t()> parentIdentifier;  // FIL:SYSID
    std::function<void(std::int64_t)> setLinkField;  // FIE:FILEID = value
    std::string filterText;                          // "FIE:FileID = FIL:SysID"
};

class BrowseList;

// A list whose thumb follows a rule of its own instead of the fixed 0, 50 and 100 of the scroll
// steps (the key-field list of the Keys browse). The defaults are the ordinary thumb.
class ThumbRule {
public:
    virtual ~ThumbRule() = default;
    virtual bool scrollStepsSetThumb() const { return true; }
    virtual void afterNewSelection(BrowseList &) {}
    // A drag to a point between the top (1 or less) and the bottom (exactly 100).
    virtual void draggedBetween(BrowseList &, double) {}
};

// What a list needs of the window that owns it.
class ListHost {
public:
    virtual ~ListHost() = default;
    virtual void refreshDisplay() = 0;
    // A page rebuild of a list that decides the Change and Delete buttons found rows or none.
    virtual void setChangeAndDeleteEnabled(bool enabled) = 0;
};

struct ListSetup {
    store::Table *table = nullptr;  // the primary table, whose buffer the view reads into
    std::string sortKey;            // "FIL:FILENAMEKEY"
    std::vector<ViewJoin> joins;
    store::Table *hintTable = nullptr;  // gets QUICKSCAN=on/off around fills; nullptr for none
    RecordToRow recordToRow;
    RowToRecord rowToRecord;
    RecordFilter recordFilter;   // empty: every record is accepted
    bool decidesButtons = true;  // its page rebuilds enable or disable Change and Delete
    // For a list whose sort key holds a serial number its parent does not give (the keys in
    // order of their file's serial number): after another dictionary was committed, with the
    // highlighted row of the previous one in the buffers, puts the serial number that the names
    // of that row have now into the key. False when they have none: the list starts at its top.
    // Empty: the key holds names only, or the parent's serial number.
    std::function<bool()> renewKey;
};

// Whether a list's fills of more than one record send the quick-scan hint to its own table.
enum class ScanHint { OnItsTable, None };
// A list over `table` in the order of `sortKey`, its rows carrying `fields` (rowHooksFor); joins
// and a record filter are for the caller to add.
ListSetup listSetup(store::Table &table, std::string sortKey, const std::vector<RowField> &fields,
                    ScanHint hint = ScanHint::OnItsTable);

class BrowseList {
public:
    BrowseList(ListSetup setup, ListControl &control);
    ~BrowseList();
    BrowseList(const BrowseList &) = delete;
    BrowseList &operator=(const BrowseList &) = delete;

    void setHost(ListHost *host) { m_host = host; }
    void linkToParent(ChildLink link);  // makes this a child list
    void setThumbRule(std::unique_ptr<ThumbRule> rule);

    // Operations.
    void fillDown();          // reads up to rowsToFill() records forward; leaves those not found
    void fillUp();            // the same backward
    void reloadPage();        // rebuilds the page around the kept record
    void locateOnBuffer();    // positions on the view's current record or the buffer's key value
    void resetToStart();      // view reopened at the start of its order
    void resetToBuffer();     // view reopened at the key value in the record buffer
    void fetchHighlighted();  // re-reads the highlighted row's record into the buffers
    void applySortOrder(bool forceReload);  // loads at the first display, reloads when forced
    // The store holds another dictionary than the one the rows were read from: their positions
    // and serial numbers belong to the previous one and are never used again. The list is
    // positioned anew on the key values of its highlighted row (renewKey() first), as far as the
    // new dictionary holds them. A list not loaded yet has its first display.
    void reloadForNewDictionary();

    // Event handlers: handleEvent() dispatches every event but AlertedKey (the frame's).
    void handleEvent(ListEvent event);
    void onNewSelection();
    void onScrollDown();
    void onScrollUp();
    void onPageDown();
    void onPageUp();
    void onScrollTop();
    void onScrollBottom();
    void onThumbDragged();

    // Posts a new-selection event to the list unless one is already waiting.
    void postNewSelection();
    // RowToRecord of the highlighted row (the last row when the number is not a row).
    void copyHighlightedToRecord();
    // Takes the highlighted row off the page (a completed Delete; the page is rebuilt next).
    void removeHighlightedRow();
    // The control shows another number of rows (its window was resized). Fewer: rows are
    // dropped, from the bottom and then the top, until the page fits and still holds the
    // highlighted row; nothing is read. More, when `mayRead`: the page is rebuilt from its top
    // row around the highlighted record (completed upward at the end of the table), so no rows
    // stay empty; otherwise the next reload fills them.
    void fitPageToControl(bool mayRead);
    void setDecidesButtons(bool decides) { m_setup.decidesButtons = decides; }
    // Rows emptied, kept position blank, thumb and sort order 0, flags clear: a fresh list.
    void clear();
    void close();  // rows emptied and view closed

    // State, for the frame, the Qt model and the tests.
    const RowQueue &rows() const { return m_rows; }
    ListControl &control() const { return m_control; }
    store::View &view() { return *m_view; }
    store::Table &table() const { return *m_setup.table; }
    const ListSetup &setup() const { return m_setup; }
    bool isChild() const { return m_link != nullptr; }
    std::int64_t loadedFor() const { return m_loadedFor; }
    int thumbPosition() const { return m_thumbPosition; }
    void setThumbPosition(int position) { m_thumbPosition = position; }
    const std::string &keptPosition() const { return m_keptPosition; }
    std::int32_t rowsToFill() const { return m_rowsToFill; }
    void setRowsToFill(std::int32_t rows) { m_rowsToFill = rows; }
    bool selectionPosted() const { return m_selectionPosted; }
    int sortOrder() const { return m_sortOrder; }
    bool scanHintOn() const { return m_scanHintOn; }
    FilterResult filterResult() const { return m_filterResult; }
    FilterResult runRecordFilter();  // the hook, its result kept
    // Why the child's filter text could not be read; empty when it could. A list whose filter
    // cannot be read stays empty (it never shows unfiltered rows) and says so on stderr.
    const std::string &filterError() const { return m_filterError; }

private:
    void fill(bool forward);
    int pageSize() const;
    int highlightedIndex() const;  // 1-based, the last row when the number is not a row
    void setScrollThumb(int position);
    void reopenView(bool atBuffer);
    void resetTo(const std::string &position);
    // Moves the view onto the edge row's own record (read and discarded), so that a fill in that
    // direction goes on after it. False when that read failed: then no fill may follow.
    bool stepPastRow(const BrowseRow &row, bool forward);
    void rowsChanged();

    ListSetup m_setup;
    ListControl &m_control;
    ListHost *m_host = nullptr;
    std::unique_ptr<store::View> m_view;
    std::unique_ptr<ChildLink> m_link;
    std::unique_ptr<ThumbRule> m_thumbRule;
    RowQueue m_rows;
    int m_thumbPosition = 0;
    std::string m_keptPosition;
    std::string m_filterError;
    std::int32_t m_rowsToFill = 0;
    bool m_selectionPosted = false;
    int m_sortOrder = 0;
    int m_previousSortOrder = 0;
    bool m_scanHintOn = false;
    FilterResult m_filterResult = FilterResult::Accept;
    std::int64_t m_loadedFor = 0;
};

}  // namespace schemix::browse
