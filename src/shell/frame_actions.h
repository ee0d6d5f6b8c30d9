// Every menu item and toolbar button of the main frame, built in this one place. Each action has
// an objectName ("actionFiles", "toolImport", ...) so that tests trigger it as a user does. The
// frame lays the actions out in its menus and toolbar and connects them; this class only says
// what they are and what each one runs.
#pragma once

#include "window/procedures.h"

#include <QList>
#include <QObject>

#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QMdiArea;
class QWidget;

namespace schemix::shell {

// What accepting a program action does: run a procedure, or close the frame.
struct FrameCommand {
    std::string_view procedure;  // empty: close the frame
    window::RunMode mode = window::RunMode::Document;
};

struct ProgramAction {
    QAction *action = nullptr;
    FrameCommand command;
};

struct ToolbarButton {
    QAction *action = nullptr;
    int left = 0;  // left edge in dialog units
    FrameCommand command;
};

class FrameActions : public QObject {
    Q_OBJECT
public:
    explicit FrameActions(QWidget *frame);  // the actions are children of the frame

    // Standard actions, performed by the frame itself.
    QAction *printSetup = nullptr;
    QAction *exit = nullptr;
    QAction *cut = nullptr;
    QAction *copy = nullptr;
    QAction *paste = nullptr;
    QAction *find = nullptr;  // Edit > Find..., Ctrl+F: the Find window
    QAction *tile = nullptr;
    QAction *cascade = nullptr;
    QAction *arrangeIcons = nullptr;

    // The Dictionary menu in order; a null action is a separator.
    std::vector<ProgramAction> dictionaryMenu;
    // The toolbar buttons from left to right.
    std::vector<ToolbarButton> toolbar;

    // The menu titles' help messages ("Create and Arrange windows" for the Window menu).
    static QString windowMenuHelp();

    // Replaces the entries after `listStart` in the Window menu by one entry per document window
    // ("&1 Files", ...), the active one checked; choosing an entry activates its window.
    void fillWindowList(QMenu *windowMenu, QAction *listStart, QMdiArea *documents);

private:
    QAction *make(const char *objectName, const QString &text, const QString &help);
    QWidget *m_frame;
    QList<QAction *> m_windowList;
};

}  // namespace schemix::shell
