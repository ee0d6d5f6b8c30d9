// The open-file dialog answered from a script: a test sets the choice (nullopt: the user
// cancelled) and reads what the dialog was asked.
#pragma once

#include "platform/qt/open_file_dialog.h"

#include <QStringList>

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
};

} // namespace schemix::test
