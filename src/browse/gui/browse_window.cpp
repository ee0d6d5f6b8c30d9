#include "browse/gui/browse_window.h"

#include "platform/qt/frame_wait.h"
#include "store/globals.h"
#include "store/text_codec.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include <stdexcept>
#include <utility>

namespace schemix::browse {

BrowseWindow::BrowseWindow(BrowseLayout layout, const QIcon &icon, QWidget *parent)
    : ProcedureWindow(layout.width, layout.height, parent), m_layout(std::move(layout)),
      m_frame(std::make_unique<BrowseFrame>(*this, m_definition.frame))
{
    setResizable();
    setObjectName(QString::fromStdString(m_layout.objectName()));
    setWindowTitle(QString::fromLatin1(m_layout.title));
    setWindowIcon(icon);
    m_declaredSize = size();

    buildLine();
    buildLists();
    const ButtonPlaces &buttons = m_layout.buttons;
    addButton("insertButton", QStringLiteral("&Insert"), buttons.insert, FrameButton::Insert, false);
    m_change = addButton("changeButton", QStringLiteral("&Change"), buttons.change, FrameButton::Change, false);
    m_delete = addButton("deleteButton", QStringLiteral("&Delete"), buttons.remove, FrameButton::Delete, false);
    addButton("selectButton", QStringLiteral("&Select"), buttons.select, FrameButton::Select, false);
    addButton("closeButton", QStringLiteral("Close"), buttons.close, FrameButton::Close, true);
    for (int i = 0; i < static_cast<int>(m_lists.size()); ++i)
        addListActions(i);
    addHistoryActions();
    layOut();
}

BrowseWindow::~BrowseWindow() { closing(); }

void BrowseWindow::run(BrowseLayout layout, const QIcon &icon, const window::ProcedureContext &context)
{
    auto *window = new BrowseWindow(std::move(layout), icon);
    window->m_context = context;
    try {
        window->m_frame->open();
    } catch (...) {
        // The program is ending (a table could not be opened); a window never shown has no host
        // to delete it.
        if (!window->parentWidget())
            delete window;
        throw;
    }
    if (window->m_modalHost)
        waitUntilClosed(window->m_modalHost);
    else if (context.mode == window::RunMode::Direct && window->m_documentHost)
        runtime::waitUntilDeleted(window->m_documentHost);
}

void BrowseWindow::buildLists()
{
    if (m_layout.lists.size() != m_definition.lists.size())
        throw std::logic_error(m_layout.objectName() + " lays out another number of lists than it declares");
    for (std::size_t i = 0; i < m_definition.lists.size(); ++i) {
        const ListDefinition &declaration = m_definition.lists[i];
        const ListLayout &layout = m_layout.lists[i];
        const ColumnFormatResult format = parseColumnFormat(layout.format);
        if (!format.ok())
            throw std::logic_error(std::string("the column format of ") + declaration.name
                                   + " cannot be read: " + format.error);
        auto *control = new QtListControl(format.columns, units(), this);
        control->setObjectName(QString::fromLatin1(declaration.name));
        control->setTip(QString::fromUtf8(layout.tip));
        control->setHelpMessage(QString::fromUtf8(layout.help));
        const bool child = declaration.parent >= 0;
        control->setAlertedKeys(child ? AlertedKeys::doubleClickOnly() : AlertedKeys::all());

        BrowseList &list = addDefinedList(*m_frame, declaration, *control);
        if (child)
            control->setFocusWhenDisabled(m_controls.at(static_cast<std::size_t>(declaration.parent)));
        control->setRows(&list.rows());
        control->setEventSink([this, &list, control](ListEvent event) {
            if (m_closed)
                return;
            // The wheel reaches lists of windows that are not active, whose rows may no longer
            // be in the shared record buffers: the list takes the focus, the window becomes
            // active and reloads as on every return to it, and only then does the list move.
            if (!isActiveBrowse())
                control->setFocus(Qt::MouseFocusReason);
            m_frame->listEvent(list, event);
        });
        control->setPageResized([this, &list] {
            if (!m_closed)
                m_frame->pageResized(list, isActiveBrowse());
        });
        const UnitRect &at = layout.place;
        place(control, units().rect(at.left, at.top, at.width, at.height), layout.follow);
        m_controls.push_back(control);
        m_lists.push_back(&list);
    }
}

// A list of files offers the relations diagram of its highlighted file in its context menu: the
// list has copied that file into FIL:, where the diagram window looks for the file to centre on.
void BrowseWindow::offerRelationsDiagram(QMenu &menu)
{
    QAction *diagram = menu.addAction(tr("Relations &Diagram"));
    diagram->setObjectName(QStringLiteral("contextRelationsDiagram"));
    connect(diagram, &QAction::triggered, this, [this] {
        if (m_closed)
            return;
        window::ProcedureContext context = m_context;
        context.mode = window::RunMode::Document;
        context.opened = {};
        window::ProcedureRegistry::instance().run(window::ProcedureName::RelationsDiagram, context);
    });
}

void BrowseWindow::buildLine()
{
    if (!m_layout.line)
        return;
    const BoundLine &line = *m_layout.line;
    m_linePrompt = new QLabel(QString::fromUtf8(line.prompt), this);
    m_linePrompt->setObjectName(QStringLiteral("linePrompt"));
    const QSize promptSize = m_linePrompt->sizeHint();
    place(m_linePrompt, QRect(QPoint(units().x(line.promptLeft), units().y(line.promptTop)), promptSize),
          line.follow);

    m_lineValue = new QLabel(this);
    m_lineValue->setObjectName(QStringLiteral("lineValue"));
    m_lineValue->setTextFormat(Qt::PlainText);
    m_lineValue->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A string control of @sN is N characters wide, a character being four units; its text is
    // centred on the prompt's line.
    const int top = units().y(line.valueTop);
    const int height = 2 * (units().y(line.promptTop) - top) + promptSize.height();
    place(m_lineValue, QRect(units().x(line.valueLeft), top, units().x(4 * line.characters), height),
          line.follow);
}

QPushButton *BrowseWindow::addButton(const char *objectName, const QString &text, const UnitRect &at,
                                     FrameButton button, bool shown)
{
    auto *widget = new QPushButton(text, this);
    widget->setObjectName(QLatin1String(objectName));
    widget->setAutoDefault(false);
    widget->setVisible(shown);
    connect(widget, &QPushButton::clicked, this, [this, button] {
        if (!m_closed)
            m_frame->buttonAccepted(button);
    });
    place(widget, units().rect(at.left, at.top, at.width, at.height), Follow::bottomRight());
    return widget;
}

void BrowseWindow::place(QWidget *widget, const QRect &declared, const Follow &follow)
{
    m_placed.push_back({widget, declared, follow});
}

void BrowseWindow::layOut()
{
    const int extraWidth = std::max(0, width() - m_declaredSize.width());
    const int extraHeight = std::max(0, height() - m_declaredSize.height());
    for (const Placed &placed : m_placed) {
        QRect rect = placed.declared;
        rect.translate(static_cast<int>(placed.follow.moveX * extraWidth),
                       static_cast<int>(placed.follow.moveY * extraHeight));
        rect.setWidth(rect.width() + static_cast<int>(placed.follow.growX * extraWidth));
        rect.setHeight(rect.height() + static_cast<int>(placed.follow.growY * extraHeight));
        placed.widget->setGeometry(rect);
    }
}

void BrowseWindow::resizeEvent(QResizeEvent *event)
{
    ProcedureWindow::resizeEvent(event);
    layOut();
}

void BrowseWindow::show()
{
    // Called directly, a browse is still a document window of the frame: only its caller waits.
    if (!m_context.documents) {
        m_modalHost = showModal(this, m_context.frame);
        connect(m_modalHost, &QDialog::finished, this, [this] { closing(); });
    } else {
        m_documentHost = openAsDocument(this, m_context.documents);
    }
}

void BrowseWindow::redraw()
{
    if (m_lineValue && m_layout.line) {
        const QString text = QString::fromStdString(visibleText(clipped(m_layout.line->value())));
        m_lineValue->setText(text.left(m_layout.line->characters));
    }
    update();
}

void BrowseWindow::focusFirstControl()
{
    // In every browse the first control that takes input is the first list (in the Fields
    // browse the prompt before it hands the focus on).
    m_controls.front()->setFocus(Qt::OtherFocusReason);
}

void BrowseWindow::focusMainList() { m_controls.front()->setFocus(Qt::OtherFocusReason); }

void BrowseWindow::postAccepted(FrameButton button)
{
    QMetaObject::invokeMethod(
        this,
        [this, button] {
            if (!m_closed)
                m_frame->buttonAccepted(button);
        },
        Qt::QueuedConnection);
}

void BrowseWindow::postStoreChanged()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_closed)
                return;
            if (!isActiveBrowse()) {
                m_frame->storeChanged();
                return;
            }
            // The record buffers are shared: the active window reloads after every other one
            // has, so that they hold its rows afterwards.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!m_closed)
                        m_frame->storeChanged();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void BrowseWindow::setChangeAndDeleteEnabled(bool enabled)
{
    m_change->setEnabled(enabled);
    m_delete->setEnabled(enabled);
}

void BrowseWindow::requestClose()
{
    // The host closes; its close reaches closing() (closeEvent, or the dialog's finished()).
    ProcedureWindow::closeWindow();
}

void BrowseWindow::closeWindow()
{
    // The frame's closing order runs only once the host is already closing or the window is
    // being destroyed: there is nothing left to close.
}

bool BrowseWindow::isActiveBrowse() const
{
    QWidget *host = parentWidget();
    if (auto *document = qobject_cast<QMdiSubWindow *>(host))
        return document->windowState() & Qt::WindowActive;
    return host && host->isActiveWindow();
}

void BrowseWindow::windowOpened()
{
    m_opened = true;
    m_frame->windowOpened();
    if (const auto opened = std::exchange(m_context.opened, {}))
        opened(this);
}

void BrowseWindow::windowGainedFocus()
{
    // The first activation comes with the opening, before the lists are loaded.
    if (m_opened && !m_closed)
        m_frame->regainedFocus();
}

void BrowseWindow::closeEvent(QCloseEvent *event)
{
    closing();
    event->accept();
}

void BrowseWindow::closing()
{
    if (m_closed)
        return;
    m_closed = true;
    m_frame->closing();
}

}  // namespace schemix::browse
