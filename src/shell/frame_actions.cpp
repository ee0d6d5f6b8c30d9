/*
 * Creates the QAction objects for the frame's menus and toolbar, and rebuilds the numbered list of
 * open documents in the Window menu. The constructor makes the fixed actions first, then walks two
 * constant tables, so a new program entry is a new table row rather than new code. Each row's
 * action is stored beside the procedure and run mode it stands for, and starting that procedure is
 * left to whoever reads those vectors. Only the entries of the window list are connected here,
 * because they are deleted and created anew on each fill.
 */
#include "shell/frame_actions.h"

#include "shell/icons.h"

#include <QAction>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

namespace schemix::shell {

namespace {

namespace ProcedureName = window::ProcedureName;
using window::RunMode;

// One row of the Dictionary menu. The constructor looks only at `objectName` to recognise a
// separator, so the other fields of such a row are ignored.
struct MenuItemDef {
    const char *objectName;  // nullptr: a separator
    const char *text;
    std::string_view procedure;
    RunMode mode;
};

// Row order is menu order. The run mode belongs to the entry and not to the procedure:
// Relationships and the import are Direct here but Document in the toolbar table.
const MenuItemDef dictionaryItems[] = {
    {"actionFiles", "&Files", ProcedureName::FilesBrowse, RunMode::Document},
    {"actionFields", "&Fields", ProcedureName::FieldsBrowse, RunMode::Document},
    {"actionKeys", "&Keys", ProcedureName::KeysBrowse, RunMode::Document},
    {"actionRelationships", "&Relationships", ProcedureName::Relationships, RunMode::Direct},
    {"actionFilesAndFields", "Files and Fields", ProcedureName::FilesAndFields, RunMode::Document},
    {"actionFilesAndKeys", "Files and Keys", ProcedureName::FilesAndKeys, RunMode::Document},
    {nullptr, nullptr, {}, RunMode::Document},
    {"actionChangeDirectory", "&Change Directory", ProcedureName::ChangeDirectory, RunMode::Direct},
    {nullptr, nullptr, {}, RunMode::Document},
    {"actionImport", "&Import *.TXD", ProcedureName::ImportTxd, RunMode::Direct},
    {nullptr, nullptr, {}, RunMode::Document},
    {"actionRelationsDiagram", "Relations &Diagram", ProcedureName::RelationsDiagram, RunMode::Document},
    {"actionLint", "&Lint", ProcedureName::LintWindow, RunMode::Document},
};

// One row of the toolbar. `tip` serves both as the action's text and as its tool tip, while `help`
// becomes the status tip.
struct ToolButtonDef {
    const char *objectName;
    int left;
    const char *picture;
    const char *tip;
    const char *help;            // nullptr: no help message
    std::string_view procedure;  // empty: close the frame
    RunMode mode;
};

// The constructor copies the rows without sorting, so they must stay in ascending `left` order for
// `toolbar` to run from left to right. Neighbouring buttons lie 20 units apart (4, 24, 44 and so
// on), and a larger step, such as 104 to 192, leaves a gap between groups. A picture name must
// also be listed in icons.cpp, otherwise the button gets a null icon.
const ToolButtonDef toolButtons[] = {
    {"toolFiles", 4, "FILES07", "Files", "Files", ProcedureName::FilesBrowse, RunMode::Document},
    {"toolKeys", 24, "SECUR06", "Keys", nullptr, ProcedureName::KeysBrowse, RunMode::Document},
    {"toolFilesAndKeys", 44, "SECUR08", "Files, Keys, & Key Fields", nullptr, ProcedureName::FilesAndKeys,
     RunMode::Document},
    {"toolFields", 64, "TELELINE", "Fields", nullptr, ProcedureName::FieldsBrowse, RunMode::Document},
    {"toolFilesAndFields", 84, "FILES09", "Files & Fields", nullptr, ProcedureName::FilesAndFields,
     RunMode::Document},
    {"toolRelationships", 104, "MISC28", "Parent-Child Relationships", nullptr, ProcedureName::Relationships,
     RunMode::Document},
    {"toolImport", 192, "FOLDER04", "Import TXD", "Import TXD", ProcedureName::ImportTxd, RunMode::Document},
    {"toolAuthorNote", 280, "MAIL06", "Authornote", nullptr, ProcedureName::AuthorNote, RunMode::Direct},
    {"toolExit", 300, "TRFFC10C", "Exit", nullptr, {}, RunMode::Direct},
};

}  // namespace

FrameActions::FrameActions(QWidget *frame) : QObject(frame), m_frame(frame)
{
    printSetup = make("actionPrintSetup", tr("P&rint Setup..."), tr("Setup Printer"));
    exit = make("actionExit", tr("E&xit"), tr("Exit this application"));
    cut = make("actionCut", tr("Cu&t"), tr("Remove item to Windows Clipboard"));
    // Ctrl+C is the lists' own key (an item view takes it before any shortcut): the entry only
    // shows it, so that two shortcuts never meet on one key.
    copy = make("actionCopy",
                tr("&Copy") + QLatin1Char('\t')
                    + QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText),
                tr("Copy item to Windows Clipboard"));
    paste = make("actionPaste", tr("&Paste"), tr("Paste contents of Windows Clipboard"));
    find = make("actionFind", tr("&Find..."), tr("Find anything in the dictionary"));
    find->setShortcut(QKeySequence::Find);
    tile = make("actionTile", tr("T&ile"), tr("Make all open windows visible"));
    cascade = make("actionCascade", tr("&Cascade"), tr("Stack all open windows"));
    arrangeIcons = make("actionArrangeIcons", tr("&Arrange Icons"), tr("Align all window icons"));

    for (const MenuItemDef &item : dictionaryItems) {
        if (!item.objectName) {
            // The null action keeps the separator's place in the order, so code that walks
            // `dictionaryMenu` must test the pointer before using it.
            dictionaryMenu.push_back({nullptr, {}});
            continue;
        }
        QAction *action = make(item.objectName, QString::fromLatin1(item.text), QString());
        dictionaryMenu.push_back({action, {item.procedure, item.mode}});
    }

    for (const ToolButtonDef &button : toolButtons) {
        const QString tip = QString::fromLatin1(button.tip);
        QAction *action = make(button.objectName, tip,
                               button.help ? QString::fromLatin1(button.help) : QString());
        // Set explicitly because the tool tip Qt derives from an action's text loses its
        // ampersands, as in "Files, Keys, & Key Fields".
        action->setToolTip(tip);
        action->setIcon(pictureIcon(button.picture));
        toolbar.push_back({action, button.left, {button.procedure, button.mode}});
    }
}

QString FrameActions::windowMenuHelp() { return tr("Create and Arrange windows"); }

// The action's parent is the frame, not this object, so the frame deletes it. An empty `help`
// leaves the action without a status tip.
QAction *FrameActions::make(const char *objectName, const QString &text, const QString &help)
{
    auto *action = new QAction(text, m_frame);
    action->setObjectName(QLatin1String(objectName));
    action->setStatusTip(help);
    return action;
}

// Only entries made by an earlier call are removed; deleting a QAction also takes it out of its
// menu. New entries are appended at the menu's end, so `listStart` has to be the last fixed item
// there.
void FrameActions::fillWindowList(QMenu *windowMenu, QAction *listStart, QMdiArea *documents)
{
    qDeleteAll(m_windowList);
    // qDeleteAll() leaves the dead pointers in the list, and the next call would delete them
    // again.
    m_windowList.clear();
    // The default order is that of creation, so activating another window does not renumber the
    // entries.
    const QList<QMdiSubWindow *> windows = documents->subWindowList();
    listStart->setVisible(!windows.isEmpty());
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QMdiSubWindow *window = windows[i];
        // Only the first nine get a digit as mnemonic: index 0 gives "&1", index 8 gives "&9", and
        // index 9 gives plain "10", since "&10" would claim the key of the first entry again.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QString::number(i + 1);
        auto *entry = new QAction(number + QLatin1Char(' ') + window->windowTitle(), windowMenu);
        entry->setObjectName(QStringLiteral("actionWindow%1").arg(i + 1));
        entry->setCheckable(true);
        entry->setChecked(window == documents->activeSubWindow());
        // The window may be closed while its entry still exists. The QPointer is then null and the
        // choice does nothing.
        connect(entry, &QAction::triggered, documents, [documents, window = QPointer<QMdiSubWindow>(window)] {
            if (window)
                documents->setActiveSubWindow(window);
        });
        windowMenu->addAction(entry);
        m_windowList << entry;
    }
}

}  // namespace schemix::shell
