// The list box of a browse window: a table view over one list's row queue and a vertical scroll
// bar of its own on a scale of 0 to 100. The view shows exactly the rows of the queue and never
// scrolls vertically; every vertical scroll action it sees comes back to the list engine as a
// ListEvent:
//
//   Up / Down on the first / last row, scroll bar arrows, wheel  ScrollUp / ScrollDown
//   Page Up / Page Down, a click into the scroll bar's trough   PageUp / PageDown
//   Ctrl+Home / Ctrl+End, scroll bar to its top / bottom        ScrollTop / ScrollBottom
//   the thumb released after a drag (not a click on it)          ThumbDragged (read thumb())
//   Up / Down within the page, Home / End, a click on a row      NewSelection
//   double-click, Insert, Delete, Ctrl+Enter (when alerted)      AlertedKey
//
// Letters typed into the box gather into a text (a pause of a second, any other key or a click
// starts a new one) that goes
// to the typed-text sink, which locates the list on it. Ctrl+C and the frame's Edit > Copy copy
// the highlighted row, with the column headings, as tab-separated text.
//
// One notch of the wheel gives QApplication::wheelScrollLines() one-row events. Every event,
// those the user makes and those the engine posts, is delivered through the event queue after
// the event being handled now, so an engine handler never runs inside a view's own handler.
// Columns come from the list's format string; a column whose heading does not fit its declared
// width at the list's font is widened to fit it, and so is a column of three characters or fewer
// (a prefix, a one-letter flag) that cannot hold them at their widest. Columns wider than the box
// scroll sideways.
#pragma once

#include "browse/core/browse_list.h"
#include "browse/core/column_format.h"
#include "browse/core/list_control.h"
#include "browse/core/typed_prefix.h"
#include "platform/qt/dialog_units.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QScrollBar;
class QTableView;

namespace schemix::browse {

class RowQueueModel;
class PageView;

// Which alerted keys a list reports; the others it ignores.
struct AlertedKeys {
    bool doubleClick = false;
    bool insert = false;
    bool remove = false;  // Delete
    bool ctrlEnter = false;
    static AlertedKeys all() { return {true, true, true, true}; }
    static AlertedKeys doubleClickOnly() { return {true, false, false, false}; }
};

class QtListControl : public QFrame, public ListControl {
    Q_OBJECT
public:
    // `units`: the window's dialog units, for the column widths.
    QtListControl(std::vector<ColumnFormat> columns, const runtime::DialogUnits &units,
                  QWidget *parent = nullptr);
    ~QtListControl() override;

    void setRows(const RowQueue *rows);
    void setEventSink(std::function<void(ListEvent)> sink) { m_sink = std::move(sink); }
    // Called once the rows area has settled at a height that shows another number of rows than
    // the page holds, so the page can follow.
    void setPageResized(std::function<void()> handler) { m_pageResized = std::move(handler); }
    // Receives the text typed so far, after the key's own event (as every list event).
    void setTypedTextSink(std::function<void(const std::string &)> sink) { m_typedSink = std::move(sink); }
    void setAlertedKeys(AlertedKeys keys) { m_alerted = keys; }
    // The pause, in milliseconds, after which typed letters start a new text.
    static constexpr int kTypingPause = static_cast<int>(TypedPrefix::kDefaultPause.count());
    void setTip(const QString &tip);
    // Shown in the frame's status zone 1 while the list has the focus.
    void setHelpMessage(const QString &help) { m_help = help; }
    // Where the focus goes when this list is disabled while it has it (a child list whose
    // parent's row has no children goes to that parent): never to the next control, Close.
    void setFocusWhenDisabled(QWidget *list) { m_focusWhenDisabled = list; }

    QTableView *view() const;
    // The highlighted row on the clipboard (highlightedRowText()): Ctrl+C in the list and
    // Edit > Copy while it has the focus.
    Q_INVOKABLE void copy() const;
    QScrollBar *scrollBar() const { return m_scrollBar; }
    const RowQueueModel &model() const { return *m_model; }
    // Headings of the columns widened to fit their heading or their few characters, for the
    // record of what was mended.
    const QStringList &widenedColumns() const { return m_widened; }
    // The headings and the highlighted row's cells of the columns that show something, each line
    // tab-separated; empty when no row is highlighted.
    QString highlightedRowText() const;

    // ListControl.
    int pageSize() const override;
    int highlightedRow() const override;
    void highlightRow(int row) override;
    double thumb() const override;
    void setThumb(double position) override;
    AlertedKey lastAlertedKey() const override { return m_lastAlertedKey; }
    void postEvent(ListEvent event) override;
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return QFrame::isEnabled(); }
    void rowsChanged() override;
    void setBusy(bool busy) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class PageView;
    bool handleKey(QKeyEvent *event);
    bool handleTypedText(QKeyEvent *event);
    void handleWheel(QWheelEvent *event);
    void handleDoubleClick(int row);  // 1-based; 0 below the rows
    void handleClickedRow(int row);   // 1-based
    void scrollBarAction(int action);
    void reportAlertedKey(AlertedKey key);
    void showHighlight();
    void fitLastColumn();
    void schedulePageCheck();
    void fitHeadingFont(const std::vector<ColumnFormat> &columns, const runtime::DialogUnits &units);
    void sendHelpMessage(const QString &text);

    RowQueueModel *m_model;
    PageView *m_view;
    QScrollBar *m_scrollBar;
    const RowQueue *m_rows = nullptr;
    std::function<void(ListEvent)> m_sink;
    std::function<void()> m_pageResized;
    std::function<void(const std::string &)> m_typedSink;
    TypedPrefix m_typed;
    AlertedKeys m_alerted;
    AlertedKey m_lastAlertedKey = AlertedKey::None;
    QString m_help;
    QPointer<QWidget> m_focusWhenDisabled;
    QStringList m_widened;
    std::vector<int> m_baseWidths;  // pixels per column, after widening
    int m_declaredWidth = 0;        // pixels of all columns as declared
    int m_shrunkColumn = -1;        // the column fitLastColumn() narrowed; -1: none
    int m_fittedWidth = -1;         // the last column's width as fitLastColumn() left it
    int m_highlighted = 0;
    int m_thumbPressedAt = 0;  // the scroll bar's slider position when the thumb was pressed
    int m_wheelRemainder = 0;  // eighths of a degree not yet turned into rows
    int m_busy = 0;
    bool m_settingHighlight = false;
    bool m_pageCheckPending = false;
};

}  // namespace schemix::browse
