#include "browse/gui/browse_window.h"

#include "store/globals.h"
#include "store/text_codec.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTableView>

#include <stdexcept>
#include <utility>

namespace schemix::browse {

namespace {
constexpr const char *kFilesBrowse = "FILESBROWSE$BROWSEWINDOW";
} // namespace

BrowseWindow::BrowseWindow(BrowseDefinition definition, const QIcon &icon, QWidget *parent)
    : ProcedureWindow(definition.width, definition.height, parent),
      m_definition(std::move(definition)),
      m_frame(std::make_unique<BrowseFrame>(*this, m_definition.frame))
{
    setResizable();
    setObjectName(QString::fromLatin1(m_definition.objectName));
    setWindowTitle(QString::fromLatin1(m_definition.title));
    setWindowIcon(icon);
    m_declaredSize = size();

    buildLine();
    buildLists();
    const ButtonPlaces &buttons = m_definition.buttons;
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

BrowseWindow::~BrowseWindow()
{
    closing();
}

void BrowseWindow::run(BrowseDefinition definition, const QIcon &icon, const window::ProcedureContext &context)
{
    auto *window = new BrowseWindow(std::move(definition), icon);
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
}

void BrowseWindow::buildLists()
{
    for (ListDeclaration &declaration : m_definition.lists) {
        const ColumnFormatResult format = parseColumnFormat(declaration.format);
        if (!format.ok())
            throw std::logic_error(std::string("the column format of ") + declaration.objectName
                                   + " cannot be read: " + format.error);
        auto *control = new QtListControl(format.columns, units(), this);
        control->setObjectName(QString::fromLatin1(declaration.objectName));
        control->setTip(QString::fromUtf8(declaration.tip));
        control->setHelpMessage(QString::fromUtf8(declaration.help));
        const bool child = declaration.parent >= 0;
        control->setAlertedKeys(child ? AlertedKeys::doubleClickOnly() : AlertedKeys::all());

        BrowseList &list = m_frame->addList(std::move(declaration.setup), *control);
        if (child)
            m_frame->linkChild(*m_lists.at(static_cast<std::size_t>(declaration.parent)), list,
                               std::move(declaration.link));
        if (declaration.thumbRule)
            list.setThumbRule(declaration.thumbRule());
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
        const UnitRect &at = declaration.place;
        place(control, units().rect(at.left, at.top, at.width, at.height), declaration.follow);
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
    if (!m_definition.line)
        return;
    const BoundLine &line = *m_definition.line;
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
    if (m_context.mode == window::RunMode::Direct || !m_context.documents) {
        m_modalHost = showModal(this, m_context.frame);
        connect(m_modalHost, &QDialog::finished, this, [this] { closing(); });
    } else {
        openAsDocument(this, m_context.documents);
    }
}

void BrowseWindow::redraw()
{
    if (m_lineValue && m_definition.line) {
        const QString text = QString::fromStdString(displayText(clipped(m_definition.line->value())));
        m_lineValue->setText(text.left(m_definition.line->characters));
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

void BrowseWindow::addListActions(int index)
{
    const ListDeclaration &declaration = m_definition.lists.at(static_cast<std::size_t>(index));
    QtListControl &control = listControl(index);
    BrowseList &list = this->list(index);
    ListExtras extras;
    const KeyDef *key = list.table().def().key(list.setup().sortKey);
    extras.plan = locatePlanFor(list.table().def(), *key, declaration.locateBy);
    control.setTypedTextSink([this, index](const std::string &text) {
        if (!m_closed)
            locateTyped(index, text);
    });

    QWidget *view = control.view();
    const auto make = [view](const char *objectName, const QString &text, const QKeySequence &keys) {
        auto *action = new QAction(text, view);
        action->setObjectName(QLatin1String(objectName));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        view->addAction(action);
        return action;
    };
    // Ctrl+C reaches the list as a key (item views take it before any shortcut); the entry
    // shows it.
    extras.copyRow = new QAction(tr("&Copy"), view);
    extras.copyRow->setObjectName(QStringLiteral("copyRowAction"));
    extras.copyRow->setShortcut(QKeySequence::Copy);
    extras.copyRow->setShortcutContext(Qt::WidgetShortcut);
    connect(extras.copyRow, &QAction::triggered, this, [&control] { control.copy(); });
    extras.copyName = new QAction(tr("Copy &Name"), view);
    extras.copyName->setObjectName(QStringLiteral("copyNameAction"));
    connect(extras.copyName, &QAction::triggered, this, [this, index] {
        BrowseList &list = this->list(index);
        const int row = listControl(index).highlightedRow();
        const RowLabel &label = m_definition.lists.at(static_cast<std::size_t>(index)).label;
        if (row < 1 || !label)
            return;
        rowsAboveToRecord(index);
        const std::string text = label(list.rows().at(static_cast<std::size_t>(row - 1)).cells);
        QGuiApplication::clipboard()->setText(QString::fromStdString(displayText(text)));
    });
    if (declaration.relations != RelationStep::None) {
        if (declaration.relations == RelationStep::WithinFiles && m_filesList < 0)
            m_filesList = index;
        extras.goToParent = make("goToParentFileAction", tr("Go to &Parent File"), QKeySequence(Qt::ALT | Qt::Key_Up));
        extras.goToChild = make("goToChildFileAction", tr("Go to C&hild File"), QKeySequence(Qt::ALT | Qt::Key_Down));
        connect(extras.goToParent, &QAction::triggered, this, [this, index] { goToRelated(index, RelatedEnd::Parent); });
        connect(extras.goToChild, &QAction::triggered, this, [this, index] { goToRelated(index, RelatedEnd::Child); });
    }
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, index](const QPoint &at) { showListMenu(index, at); });
    m_extras.push_back(extras);
}

void BrowseWindow::addHistoryActions()
{
    const auto make = [this](const char *objectName, const QString &text, QList<QKeySequence> keys) {
        auto *action = new QAction(text, this);
        action->setObjectName(QLatin1String(objectName));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setEnabled(false);
        addAction(action);
        return action;
    };
    m_back = make("backAction", tr("&Back"), {QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back)});
    m_forward = make("forwardAction", tr("&Forward"), {QKeySequence(Qt::ALT | Qt::Key_Right), QKeySequence(Qt::Key_Forward)});
    connect(m_back, &QAction::triggered, this, &BrowseWindow::goBack);
    connect(m_forward, &QAction::triggered, this, &BrowseWindow::goForward);
}

void BrowseWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton)
        goBack();
    else if (event->button() == Qt::ForwardButton)
        goForward();
    else
        ProcedureWindow::mousePressEvent(event);
}

void BrowseWindow::showListMenu(int index, const QPoint &at)
{
    ListExtras &extras = m_extras.at(static_cast<std::size_t>(index));
    const bool hasRow = listControl(index).highlightedRow() >= 1;
    QMenu owner(this);
    QMenu *menu = &owner;
    menu->setObjectName(QStringLiteral("listMenu"));
    extras.copyRow->setEnabled(hasRow);
    extras.copyName->setEnabled(hasRow && m_definition.lists.at(static_cast<std::size_t>(index)).label);
    menu->addAction(extras.copyRow);
    menu->addAction(extras.copyName);
    if (extras.goToParent) {
        extras.goToParent->setEnabled(hasRow);
        extras.goToChild->setEnabled(hasRow);
        menu->addSeparator();
        menu->addAction(extras.goToParent);
        menu->addAction(extras.goToChild);
    }
    if (index == m_filesList) {
        menu->addSeparator();
        menu->addAction(m_back);
        menu->addAction(m_forward);
    }
    if (&list(index).table() == &Files()) {
        menu->addSeparator();
        offerRelationsDiagram(*menu);
    }
    menu->exec(listControl(index).view()->viewport()->mapToGlobal(at));
}

void BrowseWindow::rowsAboveToRecord(int index)
{
    std::vector<int> chain;
    for (int i = index; i >= 0; i = m_definition.lists.at(static_cast<std::size_t>(i)).parent)
        chain.insert(chain.begin(), i);
    for (int i : chain)
        list(i).copyHighlightedToRecord();
}

void BrowseWindow::locateTyped(int index, const std::string &text)
{
    BrowseList &list = this->list(index);
    const LocatePlan &plan = m_extras.at(static_cast<std::size_t>(index)).plan;
    rowsAboveToRecord(index);
    // Field names carry their file's prefix ("CUS:Number"); letters typed without one look
    // among the names of the highlighted row's prefix too.
    const ColumnDef &name = list.table().def().columns.at(static_cast<std::size_t>(plan.name));
    const std::string highlighted(clipped(textValue(name, list.table().buffer())));
    const std::size_t colon = highlighted.find(':');
    bool found = locateName(list, plan, text, NameMatch::Prefix);
    if (!found && colon != std::string::npos && text.find(':') == std::string::npos) {
        rowsAboveToRecord(index);
        found = locateName(list, plan, highlighted.substr(0, colon + 1) + text, NameMatch::Prefix);
    }
    if (found)
        list.postNewSelection();  // the record buffers, the lists below and the display follow
    else
        QApplication::beep();
}

std::string BrowseWindow::highlightedFile()
{
    if (m_filesList < 0 || listControl(m_filesList).highlightedRow() < 1)
        return {};
    rowsAboveToRecord(m_filesList);
    return std::string(FIL.NAME.text());
}

bool BrowseWindow::goToFile(const std::string &name, bool remember)
{
    if (m_filesList < 0 || m_closed)
        return false;
    const std::string from = highlightedFile();
    BrowseList &files = list(m_filesList);
    if (!locateName(files, m_extras.at(static_cast<std::size_t>(m_filesList)).plan, trimmed(name), NameMatch::Whole)) {
        tell(tr("There is no file named %1").arg(QString::fromStdString(displayText(trimmed(name)))));
        return false;
    }
    files.postNewSelection();
    if (remember)
        m_history.moved(from, std::string(FIL.NAME.text()));
    m_back->setEnabled(m_history.canGoBack());
    m_forward->setEnabled(m_history.canGoForward());
    listControl(m_filesList).setFocus(Qt::OtherFocusReason);
    return true;
}

void BrowseWindow::goBack()
{
    if (m_filesList < 0 || !m_history.canGoBack())
        return;
    if (const auto place = m_history.back(highlightedFile()))
        locateName(list(m_filesList), m_extras.at(static_cast<std::size_t>(m_filesList)).plan, *place, NameMatch::Whole)
            ? list(m_filesList).postNewSelection()
            : tell(tr("There is no file named %1").arg(QString::fromStdString(displayText(*place))));
    m_back->setEnabled(m_history.canGoBack());
    m_forward->setEnabled(m_history.canGoForward());
}

void BrowseWindow::goForward()
{
    if (m_filesList < 0 || !m_history.canGoForward())
        return;
    if (const auto place = m_history.forward(highlightedFile()))
        locateName(list(m_filesList), m_extras.at(static_cast<std::size_t>(m_filesList)).plan, *place, NameMatch::Whole)
            ? list(m_filesList).postNewSelection()
            : tell(tr("There is no file named %1").arg(QString::fromStdString(displayText(*place))));
    m_back->setEnabled(m_history.canGoBack());
    m_forward->setEnabled(m_history.canGoForward());
}

void BrowseWindow::goToRelated(int index, RelatedEnd end)
{
    if (m_closed || listControl(index).highlightedRow() < 1)
        return;
    const RelationStep step = m_definition.lists.at(static_cast<std::size_t>(index)).relations;
    rowsAboveToRecord(index);
    if (step == RelationStep::FromRelation) {
        const std::string file(trimmed(end == RelatedEnd::Parent ? REL.PARENTFILE.text() : REL.CHILDFILE.text()));
        if (!file.empty())
            openFilesBrowseOn(file);
        return;
    }
    if (step != RelationStep::WithinFiles)
        return;
    const std::string file(FIL.NAME.text());
    const std::vector<RelatedFile> related = relatedFiles(file, end);
    const QString shown = QString::fromStdString(displayText(file));
    if (related.empty())
        tell(end == RelatedEnd::Parent ? tr("%1 has no parent file").arg(shown) : tr("%1 has no child file").arg(shown));
    else if (related.size() == 1)
        goToFile(related.front().file);
    else
        chooseRelated(index, related, end);
}

// Several files: a menu of them at the highlighted row, each with the key that leads there.
void BrowseWindow::chooseRelated(int index, const std::vector<RelatedFile> &files, RelatedEnd end)
{
    delete m_chooser;
    m_chooser = new QMenu(this);
    m_chooser->setObjectName(end == RelatedEnd::Parent ? QStringLiteral("parentFileChooser")
                                                       : QStringLiteral("childFileChooser"));
    m_chooser->setAttribute(Qt::WA_DeleteOnClose);
    m_chooser->setToolTipsVisible(true);
    for (const RelatedFile &file : files) {
        QString text = QString::fromStdString(displayText(file.file));
        if (!file.key.empty())
            text += QLatin1Char('\t') + QString::fromStdString(displayText(file.key));
        QAction *action = m_chooser->addAction(text);
        connect(action, &QAction::triggered, this, [this, name = file.file] { goToFile(name); });
    }
    QTableView *view = listControl(index).view();
    const int row = std::max(1, listControl(index).highlightedRow());
    const QRect rect = view->visualRect(view->model()->index(row - 1, 0));
    m_chooser->popup(view->viewport()->mapToGlobal(rect.bottomLeft()));
}

// From a relation's row: the Files browse open in the frame comes forward, or a new one opens
// (over this window when this one is modal) and is positioned once it has opened.
void BrowseWindow::openFilesBrowseOn(const std::string &file)
{
    if (m_context.documents && !m_modalHost) {
        for (QMdiSubWindow *document : m_context.documents->subWindowList()) {
            auto *files = qobject_cast<BrowseWindow *>(document->widget());
            if (files && files != this && files->objectName() == QLatin1String(kFilesBrowse)) {
                m_context.documents->setActiveSubWindow(document);
                files->goToFile(file);
                return;
            }
        }
    }
    window::ProcedureContext context{m_context.frame, m_context.documents, window::RunMode::Document};
    if (m_modalHost) {
        context.frame = m_modalHost;
        context.mode = window::RunMode::Direct;
    }
    context.opened = [file](QWidget *window) {
        if (auto *files = qobject_cast<BrowseWindow *>(window))
            files->goToFile(file, false);  // where it opened is the start of its path
    };
    // After this event: a direct run waits for its window to close.
    QMetaObject::invokeMethod(
        this, [context] { window::ProcedureRegistry::instance().run(window::ProcedureName::FilesBrowse, context); },
        Qt::QueuedConnection);
}

void BrowseWindow::tell(const QString &text)
{
    QApplication::beep();
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *frame = qobject_cast<QMainWindow *>(widget)) {
            QStatusTipEvent tip(text);
            QCoreApplication::sendEvent(frame, &tip);
            return;
        }
    }
}

} // namespace schemix::browse
