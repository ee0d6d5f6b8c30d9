#include "browse/gui/qt_list_control.h"

#include "browse/gui/row_queue_model.h"
#include "platform/qt/frame_status.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace schemix::browse {

namespace {

// The scroll bar runs from 0 to 100 in tenths, so a thumb read back is a real number.
constexpr int kThumbScale = 10;
constexpr int kWheelNotch = 120;  // eighths of a degree
constexpr int kCellMargin = 2;    // pixels between a cell's text and its edges
// Pictures of this many characters or fewer (prefixes, one-letter flags) are declared in columns
// of 14 or 15 units, which cut "BOO" or "MEM" at most desktop fonts: such a column is made wide
// enough for its characters at their widest.
constexpr int kNarrowPictureCharacters = 3;

// Pixels a cell needs for `characters` of the font's widest capitals, with its margins.
int widestTextWidth(const QFontMetrics &metrics, int characters)
{
    const int widest = std::max(metrics.horizontalAdvance(QLatin1Char('W')),
                                metrics.horizontalAdvance(QLatin1Char('M')));
    return characters * widest + 2 * kCellMargin;
}

// Draws the right rule of the columns that have one, and offers a clipped cell's whole text as a
// tip (in every column, not only those marked with `?`).
class ColumnDelegate : public QStyledItemDelegate {
public:
    ColumnDelegate(const std::vector<ColumnFormat> &columns, QObject *parent)
        : QStyledItemDelegate(parent), m_columns(columns)
    {
    }

    // The style draws the row's background and highlight; the text goes in with a margin of
    // two pixels and is cut at the column's edge, as a list box cuts it, not shortened with an
    // ellipsis: narrow columns keep every character that fits.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        item.text.clear();
        const QWidget *widget = item.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        painter->save();
        painter->setClipRect(item.rect);
        const QPalette::ColorGroup group = !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (item.state & QStyle::State_Active) ? QPalette::Active
                                                                                 : QPalette::Inactive;
        painter->setPen(item.palette.color(group, (item.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                        : QPalette::Text));
        painter->drawText(item.rect.adjusted(kCellMargin, 0, -kCellMargin, 0), item.displayAlignment, text);
        if (column(index).rightRule) {
            painter->setPen(item.palette.color(QPalette::Mid));
            painter->drawLine(item.rect.topRight(), item.rect.bottomRight());
        }
        painter->restore();
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        // Every column: a cell cut at its edge shows its whole text, over the list's own tip.
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return false;
        const QString text = index.data(Qt::DisplayRole).toString();
        const int room = option.rect.width() - 2 * kCellMargin;
        if (text.isEmpty() || option.fontMetrics.horizontalAdvance(text) <= room)
            return false;  // the list's own tip then shows
        QToolTip::showText(event->globalPos(), text, view);
        return true;
    }

private:
    const ColumnFormat &column(const QModelIndex &index) const
    {
        return m_columns[static_cast<std::size_t>(index.column())];
    }
    std::vector<ColumnFormat> m_columns;
};

// Answers the heading width a section needs, which QHeaderView keeps to itself.
class ColumnHeader : public QHeaderView {
public:
    explicit ColumnHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}
    int widthForHeading(int section) const { return sectionSizeFromContents(section).width(); }
};

}  // namespace

// The table view: rows and columns from the model, no vertical scrolling of its own. Keys, wheel
// and double-clicks go to the control, which turns them into list events.
class PageView : public QTableView {
public:
    PageView(QtListControl &control, QWidget *parent) : QTableView(parent), m_control(control) {}

    void scrollTo(const QModelIndex &index, ScrollHint hint) override
    {
        // Sideways only: the page never moves under its rows.
        QTableView::scrollTo(index, hint);
        verticalScrollBar()->setValue(0);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!m_control.handleKey(event))
            QTableView::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent *event) override
    {
        if (event->angleDelta().y() == 0 || (event->modifiers() & Qt::ShiftModifier)) {
            QTableView::wheelEvent(event);  // sideways
            return;
        }
        m_control.handleWheel(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_control.m_typed.clear();
        if (event->button() == Qt::BackButton || event->button() == Qt::ForwardButton) {
            event->ignore();  // the window's: Back and Forward
            return;
        }
        QTableView::mousePressEvent(event);
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            m_control.handleClickedRow(index.row() + 1);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_control.handleDoubleClick(indexAt(event->position().toPoint()).row() + 1);
        else
            QTableView::mouseDoubleClickEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *) override {}  // no drag-selecting past the page

private:
    QtListControl &m_control;
};

QtListControl::QtListControl(std::vector<ColumnFormat> columns, const runtime::DialogUnits &units,
                             QWidget *parent)
    : QFrame(parent), m_model(new RowQueueModel(columns, this)), m_view(new PageView(*this, this)),
      m_scrollBar(new QScrollBar(Qt::Vertical, this))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(frameWidth(), frameWidth(), frameWidth(), frameWidth());
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_scrollBar);

    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalHeader(new ColumnHeader(m_view));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new ColumnDelegate(columns, m_view));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The user selects nothing in the view itself (a click below the rows, Ctrl with a click or
    // the space bar would clear the highlight): the control highlights the row the engine says.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setAutoScroll(false);
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    m_view->setTabKeyNavigation(false);
    m_view->setCornerButtonEnabled(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setMinimumSectionSize(1);
    // A list box's rows: the text and a pixel above and below, not the style's roomier table
    // rows; the small lists of the linked browses then show four rows, as declared.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 2);
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    setFocusProxy(m_view);

    auto *header = static_cast<ColumnHeader *>(m_view->horizontalHeader());
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(1);
    fitHeadingFont(columns, units);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const ColumnFormat &column = columns[static_cast<std::size_t>(i)];
        const int declared = units.x(column.width);
        m_declaredWidth += declared;
        int width = declared;
        if (column.hasHeading && !column.heading.empty())
            width = std::max(width, header->widthForHeading(i));
        if (column.picture.kind == ColumnPicture::Kind::Text
            && column.picture.characters <= kNarrowPictureCharacters)
            width = std::max(width, widestTextWidth(m_view->fontMetrics(), column.picture.characters));
        if (width > declared)
            m_widened << m_model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        m_baseWidths.push_back(width);
        header->setSectionResizeMode(i, column.resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
        header->resizeSection(i, width);
    }

    m_scrollBar->setRange(0, 100 * kThumbScale);
    m_scrollBar->setSingleStep(kThumbScale);
    m_scrollBar->setPageStep(10 * kThumbScale);
    m_scrollBar->setTracking(false);
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    m_scrollBar->installEventFilter(this);
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, &QtListControl::scrollBarAction);
    // Only a thumb let go somewhere else was dragged: a click on it (at the top, say) is not a
    // request to go to the top.
    connect(m_scrollBar, &QScrollBar::sliderPressed, this,
            [this] { m_thumbPressedAt = m_scrollBar->sliderPosition(); });
    connect(m_scrollBar, &QScrollBar::sliderReleased, this, [this] {
        if (m_scrollBar->sliderPosition() != m_thumbPressedAt)
            postEvent(ListEvent::ThumbDragged);
    });
}

QtListControl::~QtListControl()
{
    while (m_busy > 0)
        setBusy(false);
}

void QtListControl::setRows(const RowQueue *rows)
{
    m_rows = rows;
    m_model->setRows(rows);
    rowsChanged();
}

void QtListControl::setTip(const QString &tip)
{
    setToolTip(tip);
    m_view->setToolTip(tip);
}

QTableView *QtListControl::view() const { return m_view; }

int QtListControl::pageSize() const
{
    const int rowHeight = std::max(1, m_view->verticalHeader()->defaultSectionSize());
    return std::max(1, m_view->viewport()->height() / rowHeight);
}

int QtListControl::highlightedRow() const
{
    const int rows = m_rows ? static_cast<int>(m_rows->size()) : 0;
    return m_highlighted <= rows ? m_highlighted : 0;
}

void QtListControl::highlightRow(int row)
{
    const int rows = m_rows ? static_cast<int>(m_rows->size()) : 0;
    // Past the last row: the last row, whose record a page rebuild that found no row with the
    // kept record has put in the buffers, so the list shows what the window shows of it.
    m_highlighted = row >= 1 ? std::min(row, rows) : 0;
    showHighlight();
}

void QtListControl::showHighlight()
{
    m_settingHighlight = true;
    if (m_highlighted >= 1 && m_highlighted <= m_model->rowCount()) {
        const QModelIndex index = m_model->index(m_highlighted - 1, 0);
        const int horizontal = m_view->horizontalScrollBar()->value();
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                             | QItemSelectionModel::Rows);
        m_view->horizontalScrollBar()->setValue(horizontal);  // the highlight keeps the columns
    } else {
        m_view->selectionModel()->clearSelection();
        m_view->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }
    m_settingHighlight = false;
}

double QtListControl::thumb() const
{
    return static_cast<double>(m_scrollBar->sliderPosition()) / kThumbScale;
}

void QtListControl::setThumb(double position)
{
    const int value = static_cast<int>(std::lround(std::clamp(position, 0.0, 100.0) * kThumbScale));
    m_scrollBar->setValue(value);
    m_scrollBar->setSliderPosition(value);
}

void QtListControl::postEvent(ListEvent event)
{
    QMetaObject::invokeMethod(
        this,
        [this, event] {
            if (m_sink)
                m_sink(event);
        },
        Qt::QueuedConnection);
}

void QtListControl::setEnabled(bool enabled)
{
    if (!enabled && m_view->hasFocus() && m_focusWhenDisabled && m_focusWhenDisabled->isEnabled())
        m_focusWhenDisabled->setFocus(Qt::OtherFocusReason);
    QFrame::setEnabled(enabled);
}

void QtListControl::rowsChanged()
{
    m_model->reload();
    showHighlight();
    fitLastColumn();
}

void QtListControl::setBusy(bool busy)
{
    if (busy) {
        if (m_busy++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_busy > 0 && --m_busy == 0) {
        QApplication::restoreOverrideCursor();
    }
}

bool QtListControl::handleTypedText(QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); }))
        return false;
    if (text == QLatin1String(" ") && m_typed.text().empty())
        return false;  // a name never starts with a blank
    const std::string typed = m_typed.type(text.toStdString(), TypedPrefix::Clock::now());
    QMetaObject::invokeMethod(
        this,
        [this, typed] {
            if (m_typedSink)
                m_typedSink(typed);
        },
        Qt::QueuedConnection);
    return true;
}

QString QtListControl::highlightedRowText() const
{
    const int row = highlightedRow();
    if (row < 1)
        return {};
    QStringList headings, cells;
    const std::vector<ColumnFormat> &columns = m_model->columns();
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        if (columns[static_cast<std::size_t>(i)].picture.showsNothing())
            continue;
        headings << m_model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        cells << m_model->cellText(row - 1, i);
    }
    return headings.join(QLatin1Char('\t')) + QLatin1Char('\n') + cells.join(QLatin1Char('\t'))
           + QLatin1Char('\n');
}

void QtListControl::copy() const
{
    const QString text = highlightedRowText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

bool QtListControl::handleKey(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return true;
    }
    if (handleTypedText(event))
        return true;
    if (!event->text().isEmpty() || event->key() < Qt::Key_Shift || event->key() > Qt::Key_ScrollLock)
        m_typed.clear();  // any other key than a modifier ends the text being typed
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int rows = m_model->rowCount();
    switch (event->key()) {
    case Qt::Key_Up:
        if (m_highlighted > 1 && m_highlighted <= rows) {
            handleClickedRow(m_highlighted - 1);
        } else {
            postEvent(ListEvent::ScrollUp);
        }
        return true;
    case Qt::Key_Down:
        if (m_highlighted >= 1 && m_highlighted < rows) {
            handleClickedRow(m_highlighted + 1);
        } else {
            postEvent(ListEvent::ScrollDown);
        }
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        m_view->horizontalScrollBar()->triggerAction(event->key() == Qt::Key_Left
                                                         ? QAbstractSlider::SliderSingleStepSub
                                                         : QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_PageUp: postEvent(ListEvent::PageUp); return true;
    case Qt::Key_PageDown: postEvent(ListEvent::PageDown); return true;
    case Qt::Key_Home:
        if (ctrl)
            postEvent(ListEvent::ScrollTop);
        else if (rows > 0)
            handleClickedRow(1);
        return true;
    case Qt::Key_End:
        if (ctrl)
            postEvent(ListEvent::ScrollBottom);
        else if (rows > 0)
            handleClickedRow(rows);
        return true;
    case Qt::Key_Insert:
        if (!m_alerted.insert)
            return false;
        reportAlertedKey(AlertedKey::Insert);
        return true;
    case Qt::Key_Delete:
        if (!m_alerted.remove)
            return false;
        reportAlertedKey(AlertedKey::Delete);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!ctrl || !m_alerted.ctrlEnter)
            return false;  // Enter goes on to the window
        reportAlertedKey(AlertedKey::CtrlEnter);
        return true;
    default: return false;
    }
}

void QtListControl::handleWheel(QWheelEvent *event)
{
    event->accept();
    m_wheelRemainder += event->angleDelta().y();
    const int notches = m_wheelRemainder / kWheelNotch;
    m_wheelRemainder -= notches * kWheelNotch;
    const int rows = std::abs(notches) * QApplication::wheelScrollLines();
    for (int i = 0; i < rows; ++i)
        postEvent(notches > 0 ? ListEvent::ScrollUp : ListEvent::ScrollDown);
}

void QtListControl::handleDoubleClick(int row)
{
    if (row >= 1 && row != m_highlighted)
        handleClickedRow(row);  // the press before it has normally done this
    if (m_alerted.doubleClick)
        reportAlertedKey(AlertedKey::DoubleClick);
}

void QtListControl::handleClickedRow(int row)
{
    if (m_settingHighlight)
        return;
    m_highlighted = row;
    showHighlight();
    postEvent(ListEvent::NewSelection);
}

void QtListControl::reportAlertedKey(AlertedKey key)
{
    // The key travels with its event, so two keys pressed before the first is handled each reach
    // the engine as themselves.
    QMetaObject::invokeMethod(
        this,
        [this, key] {
            m_lastAlertedKey = key;
            if (m_sink)
                m_sink(ListEvent::AlertedKey);
        },
        Qt::QueuedConnection);
}

void QtListControl::scrollBarAction(int action)
{
    ListEvent event;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: event = ListEvent::ScrollDown; break;
    case QAbstractSlider::SliderSingleStepSub: event = ListEvent::ScrollUp; break;
    case QAbstractSlider::SliderPageStepAdd: event = ListEvent::PageDown; break;
    case QAbstractSlider::SliderPageStepSub: event = ListEvent::PageUp; break;
    case QAbstractSlider::SliderToMinimum: event = ListEvent::ScrollTop; break;
    case QAbstractSlider::SliderToMaximum: event = ListEvent::ScrollBottom; break;
    default: return;  // the thumb follows a drag; its release is reported
    }
    // The thumb stays where the engine put it; the engine moves it at its next display refresh.
    m_scrollBar->setSliderPosition(m_scrollBar->value());
    postEvent(event);
}

bool QtListControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scrollBar && event->type() == QEvent::Wheel) {
        handleWheel(static_cast<QWheelEvent *>(event));
        return true;
    }
    if (watched == m_view) {
        if (event->type() == QEvent::FocusIn)
            sendHelpMessage(m_help);
        else if (event->type() == QEvent::FocusOut && !m_help.isEmpty())
            sendHelpMessage(QString());
    }
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        fitLastColumn();
        schedulePageCheck();
    }
    if (watched == m_view->viewport() && event->type() == QEvent::Show)
        schedulePageCheck();
    return QFrame::eventFilter(watched, event);
}

void QtListControl::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitLastColumn();
    schedulePageCheck();
}

// A window that is maximised, restored or tiled resizes its lists several times, some of them
// while hidden; the page is compared with the rows once the geometry has settled.
void QtListControl::schedulePageCheck()
{
    if (m_pageCheckPending || !m_pageResized)
        return;
    m_pageCheckPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pageCheckPending = false;
            if (m_rows && !m_rows->empty() && static_cast<int>(m_rows->size()) != pageSize())
                m_pageResized();
        },
        Qt::QueuedConnection);
}

// When the columns are narrower than the box, the last visible column takes the rest, so the
// rows end at the box's right edge instead of before an empty strip.
void QtListControl::fitLastColumn()
{
    const std::vector<ColumnFormat> &columns = m_model->columns();
    int last = static_cast<int>(columns.size()) - 1;
    while (last >= 0 && columns[static_cast<std::size_t>(last)].picture.showsNothing())
        --last;
    if (last < 0)
        return;
    QHeaderView *header = m_view->horizontalHeader();
    // What an earlier fit took from another column is given back first: the box may be wider now.
    if (m_shrunkColumn >= 0) {
        header->resizeSection(m_shrunkColumn, m_baseWidths[static_cast<std::size_t>(m_shrunkColumn)]);
        m_shrunkColumn = -1;
    }
    int others = 0;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        if (i != last)
            others += header->sectionSize(i);
    const int base = m_baseWidths[static_cast<std::size_t>(last)];
    // A width the user dragged the column to is kept; one this function set is set again.
    const int current = header->sectionSize(last);
    const int own = current == m_fittedWidth ? base : std::max(base, current);
    const int rest = m_view->viewport()->width() - others;
    // Columns declared to fit the list's width fit beside its scroll bar too: the last one gives
    // up what the bar takes, down to what its heading needs.
    const bool declaredToFit = m_declaredWidth <= width() && (current == m_fittedWidth || m_fittedWidth < 0);
    m_fittedWidth = declaredToFit ? std::max(rest, header->sectionSizeHint(last)) : std::max(own, rest);
    if (declaredToFit && m_fittedWidth > rest) {
        // A narrow column widened for its characters: the widest other column gives that back.
        int widest = -1;
        for (int i = 0; i < last; ++i)
            if (widest < 0 || header->sectionSize(i) > header->sectionSize(widest))
                widest = i;
        if (widest >= 0) {
            const int shrunk = header->sectionSize(widest) - (m_fittedWidth - rest);
            header->resizeSection(widest, std::max(shrunk, header->sectionSizeHint(widest)));
            m_shrunkColumn = widest;
        }
    }
    header->resizeSection(last, m_fittedWidth);
}

// The columns keep their declared widths wherever a heading can fit them: where one cannot at
// the list's font, the headings take the largest of a few smaller sizes (down to three quarters)
// at which every one fits. Only a heading that fits at none of them widens its column.
void QtListControl::fitHeadingFont(const std::vector<ColumnFormat> &columns, const runtime::DialogUnits &units)
{
    auto *header = static_cast<ColumnHeader *>(m_view->horizontalHeader());
    const QFont listFont = m_view->font();
    const auto everyHeadingFits = [&] {
        for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
            const ColumnFormat &column = columns[static_cast<std::size_t>(i)];
            if (column.hasHeading && !column.heading.empty()
                && header->widthForHeading(i) > units.x(column.width))
                return false;
        }
        return true;
    };
    for (const double scale : {1.0, 0.95, 0.9, 0.85, 0.8, 0.75}) {
        QFont font = listFont;
        if (listFont.pointSizeF() > 0)
            font.setPointSizeF(listFont.pointSizeF() * scale);
        else
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(listFont.pixelSize() * scale))));
        header->setFont(font);
        if (everyHeadingFits())
            return;
    }
}

void QtListControl::sendHelpMessage(const QString &text) { runtime::showOnFrameStatus(parentWidget(), text); }

}  // namespace schemix::browse
