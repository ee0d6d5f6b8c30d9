#include "shell/app_frame.h"

#include "platform/qt/clock.h"
#include "platform/qt/dialog_units.h"
#include "shell/document_tiling.h"
#include "shell/frame_clock.h"
#include "shell/icons.h"
#include "shell/import_window.h"
#include "shell/status_zones.h"
#include "shell/toolbar_strip.h"
#include "store/globals.h"
#include "store/text_codec.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace schemix::shell {

namespace {

// The frame is declared without a timer; the clock then ticks once a second.
constexpr int kClockIntervalMs = 1000;
constexpr int kRetiledReloadDelayMs = 150;

}  // namespace

AppFrame::AppFrame(QWidget *parent)
    : QMainWindow(parent), m_dayNames(kDayNameTable), m_actions(new FrameActions(this)),
      m_documents(new QMdiArea(this))
{
    setObjectName(QStringLiteral("APPFRAME"));
    setWindowTitle(QStringLiteral("Schemix"));
    setWindowIcon(pictureIcon("BOOK02"));
    m_documents->setObjectName(QStringLiteral("documents"));
    m_documents->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_documents->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_documents);
    m_documents->installEventFilter(this);

    buildMenus();
    buildToolbar();
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    m_zones = std::make_unique<StatusZones>(statusBar());
    connectStandardActions();

    m_clock.setInterval(kClockIntervalMs);
    connect(&m_clock, &QTimer::timeout, this, &AppFrame::clockStep);
    m_retiledReload.setSingleShot(true);
    m_retiledReload.setInterval(kRetiledReloadDelayMs);
    connect(&m_retiledReload, &QTimer::timeout, this, &AppFrame::reloadTiledDocuments);
    resize(runtime::DialogUnits(this).size(322, 203));
    setAcceptDrops(true);
}

AppFrame::~AppFrame() = default;

void AppFrame::buildMenus()
{
    QMenuBar *bar = menuBar();
    QMenu *file = bar->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("menuFile"));
    file->addAction(m_actions->printSetup);
    file->addSeparator();
    file->addAction(m_actions->exit);

    QMenu *edit = bar->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("menuEdit"));
    edit->addActions({m_actions->cut, m_actions->copy, m_actions->paste});
    edit->addSeparator();
    edit->addAction(m_actions->find);
    connect(m_actions->find, &QAction::triggered, this, [this] {
        perform({window::ProcedureName::FindWindow, window::RunMode::Document});
    });

    m_windowMenu = bar->addMenu(tr("&Window"));
    m_windowMenu->setObjectName(QStringLiteral("menuWindow"));
    m_windowMenu->menuAction()->setStatusTip(FrameActions::windowMenuHelp());
    m_windowMenu->addActions({m_actions->tile, m_actions->cascade, m_actions->arrangeIcons});
    m_windowListStart = m_windowMenu->addSeparator();
    m_windowListStart->setVisible(false);
    connect(m_windowMenu, &QMenu::aboutToShow, this,
            [this] { m_actions->fillWindowList(m_windowMenu, m_windowListStart, m_documents); });

    QMenu *dictionary = bar->addMenu(tr("&Dictionary"));
    dictionary->setObjectName(QStringLiteral("menuDictionary"));
    for (const ProgramAction &item : m_actions->dictionaryMenu) {
        if (!item.action) {
            dictionary->addSeparator();
            continue;
        }
        dictionary->addAction(item.action);
        connect(item.action, &QAction::triggered, this, [this, command = item.command] { perform(command); });
    }
}

void AppFrame::buildToolbar()
{
    QToolBar *toolbar = addToolBar(tr("Toolbar"));
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->toggleViewAction()->setEnabled(false);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    // No margins of its own, so that the buttons sit at their declared edges of the frame.
    toolbar->setStyleSheet(QStringLiteral("QToolBar { padding: 0px; spacing: 0px; border: none; }"));
    m_strip = new ToolbarStrip(toolbar);
    for (const ToolbarButton &button : m_actions->toolbar) {
        m_strip->addButton(button.action, button.left);
        connect(button.action, &QAction::triggered, this,
                [this, command = button.command] { perform(command); });
    }
    toolbar->addWidget(m_strip);
}

void AppFrame::connectStandardActions()
{
    const auto thenRefresh = [this](QAction *action, auto work) {
        connect(action, &QAction::triggered, this, [this, work] {
            if (isInDirectCall())
                return;
            work();
            refreshStep();
        });
    };
    thenRefresh(m_actions->printSetup, [this] { printSetup(); });
    thenRefresh(m_actions->exit, [this] { close(); });
    thenRefresh(m_actions->cut, [this] { editFocusedControl("cut()"); });
    thenRefresh(m_actions->copy, [this] { editFocusedControl("copy()"); });
    thenRefresh(m_actions->paste, [this] { editFocusedControl("paste()"); });
    thenRefresh(m_actions->tile, [this] {
        tileDocuments();
        reloadTiledDocuments();
    });
    thenRefresh(m_actions->cascade, [this] { arrangeDocuments(&QMdiArea::cascadeSubWindows); });
    thenRefresh(m_actions->arrangeIcons, [this] { arrangeIcons(); });
}

void AppFrame::perform(const FrameCommand &command)
{
    if (isInDirectCall())
        return;
    if (command.procedure.empty()) {
        close();
        return;
    }
    const window::ProcedureContext context{this, m_documents, command.mode};
    const auto run = [&] { window::ProcedureRegistry::instance().run(command.procedure, context); };
    if (command.mode == window::RunMode::Direct)
        callDirectly(run);
    else
        run();
    refreshStep();
}

void AppFrame::callDirectly(const std::function<void()> &call)
{
    ++m_directCalls;
    m_clock.stop();
    // The called window is not modal, so that the browses go on; the frame's own menu and
    // toolbar show that they wait, and what reaches them meanwhile is dropped.
    menuBar()->setEnabled(false);
    m_strip->setEnabled(false);
    struct Resume {
        AppFrame *frame;
        ~Resume()
        {
            if (--frame->m_directCalls > 0)
                return;
            frame->menuBar()->setEnabled(true);
            frame->m_strip->setEnabled(true);
            if (frame->m_opened) {
                frame->m_clock.start();
                frame->clockStep();
            }
        }
    } resume{this};
    call();
}

void AppFrame::openTxdFile(const QString &path)
{
    if (isInDirectCall())
        return;
    importTxdFile(path, {this, m_documents, window::RunMode::Document});
    refreshStep();
}

namespace {

// The file a drag carries when it is one local TXD file, or an empty text.
QString droppedTxdFile(const QMimeData *data)
{
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    const QString path = urls.front().toLocalFile();
    return isTxdFileName(path) ? path : QString();
}

}  // namespace

void AppFrame::dragEnterEvent(QDragEnterEvent *event)
{
    if (!isInDirectCall() && !droppedTxdFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void AppFrame::dropEvent(QDropEvent *event)
{
    const QString path = droppedTxdFile(event->mimeData());
    if (path.isEmpty() || isInDirectCall())
        return;
    event->acceptProposedAction();
    openTxdFile(path);
}

void AppFrame::clockStep()
{
    const QDateTime now = runtime::clock().now();
    m_zones->setText(3, frameDateText(m_dayNames, now.date()));
    m_zones->setText(4, frameTimeText(now.time()));
}

void AppFrame::refreshStep()
{
    m_zones->setText(2, QString::fromStdString(displayText(TXDFILENAME.text())));
    update();
    m_refreshPending = false;
}

bool AppFrame::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::StatusTip:
        // Help messages go to zone 1 instead of covering the whole bar.
        m_zones->setText(1, static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    case QEvent::WindowActivate:
        m_refreshPending = true;
        refreshStep();
        break;
    default: break;
    }
    return QMainWindow::event(event);
}

void AppFrame::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    m_clock.start();
    clockStep();
    refreshStep();
}

void AppFrame::closeEvent(QCloseEvent *event)
{
    // The close box is one of the frame's events: while a direct call runs, it is dropped too.
    if (isInDirectCall()) {
        event->ignore();
        return;
    }
    m_clock.stop();
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

// The standard print dialog, for its choice of printer and its page settings; the program prints
// nothing itself, so the choice is only kept for the rest of the session. Where no printer is
// installed the dialog still offers printing to a PDF file.
void AppFrame::printSetup()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    callDirectly([this] {
        QPrintDialog dialog(m_printer.get(), this);
        dialog.setObjectName(QStringLiteral("printSetupDialog"));
        dialog.setWindowTitle(tr("Print Setup"));
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
        // The dialog chooses, it does not print: its confirming button says so.
        if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
            if (QPushButton *confirm = buttons->button(QDialogButtonBox::Ok))
                confirm->setText(tr("OK"));
        dialog.exec();
    });
}

// Qt's tiling and cascading give every document window a new size. A window whose contents have a
// fixed size (the import window) keeps its own: stretched, it would only show blank bands.
void AppFrame::arrangeDocuments(void (QMdiArea::*arrange)())
{
    std::vector<std::pair<QPointer<QMdiSubWindow>, QSize>> fixedWindows;
    for (QMdiSubWindow *window : m_documents->subWindowList()) {
        const QWidget *contents = window->widget();
        if (contents && contents->minimumSize() == contents->maximumSize())
            fixedWindows.emplace_back(window, window->size());
    }
    (m_documents->*arrange)();
    for (const auto &[window, size] : fixedWindows)
        if (window)
            window->resize(size);
}

// The document windows that are neither hidden nor minimised, tiled over the area as it is
// without scroll bars: once every window lies inside it, none shows. A maximised window is
// restored first, and a window whose contents have a fixed size (the import window) keeps it.
void AppFrame::tileDocuments()
{
    std::vector<QMdiSubWindow *> windows;
    std::vector<TiledWindow> sizes;
    for (QMdiSubWindow *window : m_documents->subWindowList(QMdiArea::CreationOrder)) {
        if (window->isHidden() || window->isMinimized())
            continue;
        if (window->isMaximized())
            window->showNormal();
        const QWidget *contents = window->widget();
        const bool fixed = contents && contents->minimumSize() == contents->maximumSize();
        sizes.push_back(
            {fixed ? window->size() : window->minimumSize().expandedTo(window->minimumSizeHint()), fixed});
        windows.push_back(window);
    }
    const std::vector<QRect> places = tileGeometry(m_documents->contentsRect().size(), sizes);
    m_tiled.clear();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        windows[i]->setGeometry(places[i]);
        m_tiled.emplace_back(windows[i], windows[i]->geometry());
    }
}

// A browse that is not active reads nothing (the record buffers hold the active window's rows),
// so a page that Tile made taller would show an empty band below its rows until the window is
// activated. Each tiled window is therefore activated in turn, as a click on it would, its reload
// run to its end while it is the active one, and the window that was active is activated last.
void AppFrame::reloadTiledDocuments()
{
    QMdiSubWindow *active = m_documents->activeSubWindow();
    for (const auto &[window, place] : m_tiled) {
        if (!window || window == active)
            continue;
        m_documents->setActiveSubWindow(window);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (active)
        m_documents->setActiveSubWindow(active);
}

// Tiled windows that nobody has moved, resized, opened or closed since are tiled again when the
// area changes size, so that they go on filling it. Their taller pages are read once the frame has
// kept its size for a moment: a drag of the frame's edge sends many resizes, and each reload
// activates every window in turn.
bool AppFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_documents && event->type() == QEvent::Resize && !m_tiled.empty()) {
        qsizetype shown = 0;
        for (const QMdiSubWindow *window : m_documents->subWindowList())
            shown += !window->isHidden() && !window->isMinimized();
        const bool untouched = shown == static_cast<qsizetype>(m_tiled.size())
                               && std::all_of(m_tiled.begin(), m_tiled.end(), [](const auto &tiled) {
                                      return tiled.first && !tiled.first->isMinimized()
                                             && tiled.first->geometry() == tiled.second;
                                  });
        if (untouched) {
            tileDocuments();
            m_retiledReload.start();
        } else {
            m_tiled.clear();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Cut, copy and paste act on the control that has the focus, when it is one that edits text;
// copy also on a list box whose rows have the focus (its highlighted row).
void AppFrame::editFocusedControl(const char *slot)
{
    // A list box has the focus in its rows; the box itself copies its highlighted row.
    QWidget *focused = QApplication::focusWidget();
    while (focused && focused->metaObject()->indexOfMethod(slot) < 0 && !focused->isWindow())
        focused = focused->parentWidget();
    if (!focused || focused->metaObject()->indexOfMethod(slot) < 0)
        return;
    const QByteArray name = QByteArray(slot).chopped(2);
    QMetaObject::invokeMethod(focused, name.constData());
}

// Lines the minimised document windows up along the bottom of the document area, left to right,
// starting a new row above when a row is full.
void AppFrame::arrangeIcons()
{
    const QRect area = m_documents->viewport()->rect();
    int x = 0, y = area.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow *window : m_documents->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isMinimized())
            continue;
        const QSize size = window->size();
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= rowHeight;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, size.height());
        window->move(x, y - size.height());
        x += size.width();
    }
}

}  // namespace schemix::shell
