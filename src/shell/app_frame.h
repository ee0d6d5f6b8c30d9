// The main frame APPFRAME: a multiple-document window with the menu, the toolbar and the status
// bar, and the clock that ticks in the status bar once a second. It opens no table itself; its
// menu items and toolbar buttons run the procedures of the registry (window/procedures.h).
//
// A procedure started "on a new thread" opens a document window inside the frame and returns at
// once. A procedure called directly runs to its end before the frame goes on; its window is not
// modal, so the browses keep working, but the frame's own menu, toolbar, close box and clock are
// not served: the clock stops, the menu and toolbar are disabled, and frame actions and closes
// reaching the frame meanwhile are dropped, not held. After every action the refresh step shows
// TXDFILENAME again.
#pragma once

#include "shell/frame_actions.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;

namespace schemix::shell {

class StatusZones;
class ToolbarStrip;

class AppFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit AppFrame(QWidget *parent = nullptr);
    ~AppFrame() override;

    QMdiArea *documents() const { return m_documents; }
    const StatusZones &statusZones() const { return *m_zones; }
    ToolbarStrip *toolbarStrip() const { return m_strip; }

    // Zone 3 := day name, ", " and the "D4" date; zone 4 := the "T3" time; from runtime::clock().
    void clockStep();
    // Zone 2 := TXDFILENAME (as shown text); redraw; clears the refresh-pending flag.
    void refreshStep();
    // Runs what a menu item or toolbar button names, then the refresh step. Dropped while a
    // directly called procedure runs.
    void perform(const FrameCommand &command);
    // Runs `call` as a direct call: clock stopped and frame actions dropped until it returns.
    void callDirectly(const std::function<void()> &call);
    bool isInDirectCall() const { return m_directCalls > 0; }
    // A TXD file handed to the program (its command line, a drop on the frame): its directory
    // becomes the current one and the import window opens as a document window with its name.
    void openTxdFile(const QString &path);
    bool isClockRunning() const { return m_clock.isActive(); }

signals:
    void closed();  // the frame has been closed: MAIN runs its return step

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // A drop of one .TXD file anywhere on the frame opens it (openTxdFile).
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildMenus();
    void buildToolbar();
    void connectStandardActions();
    void printSetup();
    void arrangeDocuments(void (QMdiArea::*arrange)());
    void tileDocuments();
    void reloadTiledDocuments();
    void editFocusedControl(const char *slot);
    void arrangeIcons();

    const std::string m_dayNames;  // MAIN's copy of the day-name table
    FrameActions *m_actions;
    QMdiArea *m_documents;
    ToolbarStrip *m_strip = nullptr;
    std::unique_ptr<StatusZones> m_zones;
    QMenu *m_windowMenu = nullptr;
    QAction *m_windowListStart = nullptr;
    QTimer m_clock;
    std::unique_ptr<QPrinter> m_printer;
    bool m_opened = false;
    bool m_refreshPending = false;
    int m_directCalls = 0;
    // The windows Tile placed last and where; empty once one of them was moved, resized or closed.
    std::vector<std::pair<QPointer<QMdiSubWindow>, QRect>> m_tiled;
    // Reloads the windows tiled again on a resize once the resizing has paused.
    QTimer m_retiledReload;
};

}  // namespace schemix::shell
