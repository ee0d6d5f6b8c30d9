// The open-file dialog answered from a script: a test sets the choice (nullopt: the user
// cancelled) and reads what the dialog was asked; `whileOpen`, when set, runs while the dialog
// would be showing, to look at the program in that moment.
#pragma once

#include "platform/qt/open_file_dialog.h"

#include <QStringList>

#include <functional>

#include <optional>

namespace schemix::test {

class ScriptedFileDialogs : public runtime::FileDialogs {
public:
    ScriptedFileDialogs();            // installs itself
    ~ScriptedFileDialogs() override;  // restores the real dialogs
    std::optional<QString> openFile(QWidget *parent, const QString &title, const QString &qtFilter,
                                    const QString &proposed) override;

    std::optional<QString> choice;
    QStringList asked;  // title, Qt filter and proposed name of every dialog, in turn
    std::function<void()> whileOpen;
};

}  // namespace schemix::test
