// The ways about a browse window's lists beside scrolling: letters typed into a list, the lists'
// context menus, Copy and Copy Name, following relations from a list of files or a relation's
// row, and Back and Forward along the files a window's list was sent to. Every move goes through
// the list's own locate (list_locate.h) and then acts as the user's own selection.
#include "browse/gui/browse_window.h"

#include "platform/qt/frame_status.h"
#include "store/globals.h"
#include "store/text_codec.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

namespace schemix::browse {

namespace {
// Must equal what BrowseLayout::objectName() yields for the Files browse. With another spelling
// openFilesBrowseOn() would find no open window and start a new one each time.
constexpr const char *kFilesBrowse = "FILESBROWSE$BROWSEWINDOW";
}  // namespace

// Runs once for each list, in list order and after buildLists(). It ends by appending to m_extras,
// and every later lookup there uses the list index, so a skipped or reordered call would pair
// lists with the wrong plan and actions.
void BrowseWindow::addListActions(int index)
{
    const ListDefinition &declaration = m_definition.lists.at(static_cast<std::size_t>(index));
    QtListControl &control = listControl(index);
    BrowseList &list = this->list(index);
    ListExtras extras;
    // The key is dereferenced on the next line, so the list's sort key must exist in its table's
    // definition.
    const KeyDef *key = list.table().def().key(list.setup().sortKey);
    extras.plan = locatePlanFor(list.table().def(), *key, declaration.locateBy);
    control.setTypedTextSink([this, index](const std::string &text) {
        if (!m_closed)
            locateTyped(index, text);
    });

    QWidget *view = control.view();
    // The actions belong to the view and their shortcuts act while the focus is in it. Two lists
    // of one window can therefore both use Alt+Up without clashing.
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
    // The row is looked up when the action fires, not when it is made. Highlighted rows count from
    // 1 and 0 means none, so row 1 reads rows().at(0).
    connect(extras.copyName, &QAction::triggered, this, [this, index] {
        BrowseList &list = this->list(index);
        const int row = listControl(index).highlightedRow();
        const RowLabel &label = m_definition.lists.at(static_cast<std::size_t>(index)).label;
        if (row < 1 || !label)
            return;
        rowsAboveToRecord(index);
        const std::string text = label(list.rows().at(static_cast<std::size_t>(row - 1)).cells);
        QGuiApplication::clipboard()->setText(QString::fromStdString(visibleText(text)));
    });
    // The first list that steps within files becomes m_filesList, and later ones do not replace
    // it. A list stepping from a relation gets the two actions too but leaves m_filesList alone.
    // If it stays -1, Back and Forward do nothing.
    if (declaration.relations != RelationStep::None) {
        if (declaration.relations == RelationStep::WithinFiles && m_filesList < 0)
            m_filesList = index;
        extras.goToParent = make("goToParentFileAction", tr("Go to &Parent File"),
                                 QKeySequence(Qt::ALT | Qt::Key_Up));
        extras.goToChild = make("goToChildFileAction", tr("Go to C&hild File"),
                                QKeySequence(Qt::ALT | Qt::Key_Down));
        connect(extras.goToParent, &QAction::triggered, this,
                [this, index] { goToRelated(index, RelatedEnd::Parent); });
        connect(extras.goToChild, &QAction::triggered, this,
                [this, index] { goToRelated(index, RelatedEnd::Child); });
    }
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, index](const QPoint &at) { showListMenu(index, at); });
    m_extras.push_back(extras);
}

// These actions sit on the window, so their keys work from whichever child has the focus. They
// start disabled because no step is recorded yet; goToFile() and returnTo() refresh them after a
// move.
void BrowseWindow::addHistoryActions()
{
    const auto make = [this](const char *objectName, const QString &text, const QList<QKeySequence> &keys) {
        auto *action = new QAction(text, this);
        action->setObjectName(QLatin1String(objectName));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setEnabled(false);
        addAction(action);
        return action;
    };
    m_back = make("backAction", tr("&Back"),
                  {QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back)});
    m_forward = make("forwardAction", tr("&Forward"),
                     {QKeySequence(Qt::ALT | Qt::Key_Right), QKeySequence(Qt::Key_Forward)});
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

// The menu is built afresh for each request, while most of its actions live on in the view or the
// window. Adding them does not pass ownership to the menu, so they outlast it.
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
    // Both actions are created together, so testing one is enough.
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
    // An item view reports the requested position in viewport coordinates, so the viewport does
    // the mapping. Mapping from the view itself would be off by its frame and header.
    menu->exec(listControl(index).view()->viewport()->mapToGlobal(at));
}

// Walks up the parents and then copies from the top down. If list 2 hangs from 1 and 1 from 0, the
// order is 0, 1, 2. The list's own row goes last, so it wins where two lists share a record.
void BrowseWindow::rowsAboveToRecord(int index)
{
    std::vector<int> chain;
    for (int i = index; i >= 0; i = m_definition.lists.at(static_cast<std::size_t>(i)).parent)
        chain.insert(chain.begin(), i);
    for (int i : chain)
        list(i).copyHighlightedToRecord();
}

// Tries the letters as typed, then once more with the prefix of the highlighted name. With
// "CUS:Number" highlighted, typing "Na" looks for "Na" and then for "CUS:Na". Text that already
// holds a colon gets just the first try.
void BrowseWindow::locateTyped(int index, const std::string &text)
{
    if (!m_frame->mayRead())
        return;
    BrowseList &list = this->list(index);
    const LocatePlan &plan = m_extras.at(static_cast<std::size_t>(index)).plan;
    // The record buffers are shared between windows, so they must be filled from this list before
    // the highlighted name is read out of them below.
    rowsAboveToRecord(index);
    // Field names carry their file's prefix ("CUS:Number"); letters typed without one look
    // among the names of the highlighted row's prefix too.
    const ColumnDef &name = list.table().def().columns.at(static_cast<std::size_t>(plan.name));
    const std::string highlighted(clipped(textValue(name, list.table().buffer())));
    const std::size_t colon = highlighted.find(':');
    bool found = locateTypedPrefix(list, plan, text);
    if (!found && colon != std::string::npos && text.find(':') == std::string::npos) {
        // The first search may have left other rows in the buffers, so the second starts again
        // from the highlighted ones.
        rowsAboveToRecord(index);
        found = locateTypedPrefix(list, plan, highlighted.substr(0, colon + 1) + text);
    }
    if (found)
        list.postNewSelection();  // the record buffers, the lists below and the display follow
    else
        QApplication::beep();
}

// Besides returning the name, this overwrites the shared FIL record with the highlighted row. An
// empty result means the window has no list of files or no row is highlighted.
std::string BrowseWindow::highlightedFile()
{
    if (m_filesList < 0 || listControl(m_filesList).highlightedRow() < 1)
        return {};
    rowsAboveToRecord(m_filesList);
    return std::string(FIL.NAME.text());
}

bool BrowseWindow::goToFile(const std::string &name, bool remember)
{
    if (m_filesList < 0 || m_closed || !m_frame->mayRead())
        return false;
    // Has to be read before the search, which moves the list away from the file that Back should
    // return to.
    const std::string from = highlightedFile();
    BrowseList &files = list(m_filesList);
    // A whole-name match is required here, unlike for typed letters. On failure the method returns
    // before the history is touched, so a missed jump leaves no step behind.
    if (!locateName(files, m_extras.at(static_cast<std::size_t>(m_filesList)).plan, trimmed(name),
                    NameMatch::Whole)) {
        tell(tr("There is no file named %1").arg(QString::fromStdString(visibleText(trimmed(name)))));
        return false;
    }
    files.postNewSelection();
    // The history takes the name as the record holds it, not as the caller spelled it.
    if (remember)
        m_history.moved(from, std::string(FIL.NAME.text()));
    m_back->setEnabled(m_history.canGoBack());
    m_forward->setEnabled(m_history.canGoForward());
    listControl(m_filesList).setFocus(Qt::OtherFocusReason);
    return true;
}

// Hands over the file highlighted now rather than the target of the last jump, since the user may
// have moved through the list in between.
void BrowseWindow::goBack()
{
    if (m_filesList >= 0 && m_history.canGoBack())
        returnTo(m_history.back(highlightedFile()));
}

void BrowseWindow::goForward()
{
    if (m_filesList >= 0 && m_history.canGoForward())
        returnTo(m_history.forward(highlightedFile()));
}

// Moves the list without recording a step, otherwise walking the history would extend it. With no
// place given nothing moves and nothing is said. A file that has gone is reported, and both
// actions are refreshed in either case.
void BrowseWindow::returnTo(const std::optional<std::string> &file)
{
    if (!m_frame->mayRead())
        return;
    BrowseList &files = list(m_filesList);
    if (file
        && locateName(files, m_extras.at(static_cast<std::size_t>(m_filesList)).plan, *file, NameMatch::Whole))
        files.postNewSelection();
    else if (file)
        tell(tr("There is no file named %1").arg(QString::fromStdString(visibleText(*file))));
    m_back->setEnabled(m_history.canGoBack());
    m_forward->setEnabled(m_history.canGoForward());
}

void BrowseWindow::goToRelated(int index, RelatedEnd end)
{
    if (m_closed || listControl(index).highlightedRow() < 1 || !m_frame->mayRead())
        return;
    const RelationStep step = m_definition.lists.at(static_cast<std::size_t>(index)).relations;
    // Puts the highlighted row into REL or FIL, which are read below. Another window may have
    // filled them since this one last did.
    rowsAboveToRecord(index);
    // A relation's row names both of its files, so no lookup is needed. A blank name ends the step
    // silently.
    if (step == RelationStep::FromRelation) {
        const std::string file(
            trimmed(end == RelatedEnd::Parent ? REL.PARENTFILE.text() : REL.CHILDFILE.text()));
        if (!file.empty())
            openFilesBrowseOn(file);
        return;
    }
    if (step != RelationStep::WithinFiles)
        return;
    const std::string file(FIL.NAME.text());
    // No related file gives a message, a single one is gone to at once, and several open the
    // chooser.
    const std::vector<RelatedFile> related = relatedFiles(file, end);
    const QString shown = QString::fromStdString(visibleText(file));
    if (related.empty())
        tell(end == RelatedEnd::Parent ? tr("%1 has no parent file").arg(shown)
                                       : tr("%1 has no child file").arg(shown));
    else if (related.size() == 1)
        goToFile(related.front().file);
    else
        chooseRelated(index, related, end);
}

// Several files: a menu of them at the highlighted row under a heading naming the file they are
// related to, each with the key that leads there.
void BrowseWindow::chooseRelated(int index, const std::vector<RelatedFile> &files, RelatedEnd end)
{
    delete m_chooser;
    m_chooser = new QMenu(this);
    m_chooser->setObjectName(end == RelatedEnd::Parent ? QStringLiteral("parentFileChooser")
                                                       : QStringLiteral("childFileChooser"));
    m_chooser->setAttribute(Qt::WA_DeleteOnClose);
    m_chooser->setToolTipsVisible(true);
    // Relies on goToRelated() having just copied the highlighted row into FIL.
    const QString from = QString::fromStdString(visibleText(FIL.NAME.text()));
    m_chooser->addSection(end == RelatedEnd::Parent ? tr("Parent files of %1").arg(from)
                                                    : tr("Child files of %1").arg(from));
    for (const RelatedFile &file : files) {
        QString text = QString::fromStdString(visibleText(file.file));
        // QMenu draws the text after a tab in the column for shortcuts, so the keys line up at the
        // right without becoming real shortcuts. A relation without a key gets no tab.
        if (!file.key.empty())
            text += QLatin1Char('\t') + QString::fromStdString(visibleText(file.key));
        QAction *action = m_chooser->addAction(text);
        // The name is captured by value because popup() returns at once, and the caller's vector
        // is gone by the time an entry is picked.
        connect(action, &QAction::triggered, this, [this, name = file.file] { goToFile(name); });
    }
    QTableView *view = listControl(index).view();
    // Falls back to the first row when none is highlighted. Model rows count from 0, so
    // highlighted row 5 is index 4.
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
                // Activation comes first because a window reloads its lists and the shared buffers
                // when it regains the focus. The jump then works on this window's own rows.
                m_context.documents->setActiveSubWindow(document);
                files->goToFile(file);
                return;
            }
        }
    }
    window::ProcedureContext context{m_context.frame, m_context.documents, window::RunMode::Document};
    // A modal dialog blocks the other windows, so the new browse takes it as its frame and runs
    // directly, opening above it.
    if (m_modalHost) {
        context.frame = m_modalHost;
        context.mode = window::RunMode::Direct;
    }
    // Called from windowOpened() once the frame's own opening step is done, so the lists exist and
    // can be positioned. The file name is copied, since the run is queued and outlives this call.
    context.opened = [file](QWidget *window) {
        if (auto *files = qobject_cast<BrowseWindow *>(window))
            files->goToFile(file, false);  // where it opened is the start of its path
    };
    // After this event: a direct run waits for its window to close.
    QMetaObject::invokeMethod(
        this,
        [context] { window::ProcedureRegistry::instance().run(window::ProcedureName::FilesBrowse, context); },
        Qt::QueuedConnection);
}

// The parent widget is the host, either a document subwindow or a dialog, and the status bar is
// looked for from there.
void BrowseWindow::tell(const QString &text)
{
    QApplication::beep();
    runtime::showOnFrameStatus(parentWidget(), text);
}

}  // namespace schemix::browse
