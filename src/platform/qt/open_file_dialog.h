// The runtime's open-file dialog: a title, a filter in the runtime's form ("TXD Files|*.TXD":
// descriptions and patterns separated by vertical bars) and a proposed name. Choosing a file
// makes its directory the current working directory, where the store is then looked for. The
// dialog is not modal: it holds its caller only, and the other windows go on meanwhile. It sits
// behind a seam so that tests script the choice.
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace schemix::runtime {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Asks for an existing file; nullopt when the user cancels, else its full path.
    virtual std::optional<QString> openFile(QWidget *parent, const QString &title, const QString &qtFilter,
                                            const QString &proposed) = 0;
};

// The dialogs in use: Qt's file dialog until a test installs its own.
FileDialogs &fileDialogs();
void setFileDialogs(FileDialogs *dialogs);  // nullptr restores Qt's dialog

// "TXD Files|*.TXD" becomes "TXD Files (*.TXD *.txd)": on a file system that tells case apart
// every pattern is offered as written, in lower case and in upper case. Several patterns of one
// description are separated by ";"; several description-pattern pairs become Qt's ";;" list. A
// description without a pattern matches every file.
QString qtFileFilter(const QString &runtimeFilter);

// Runs the dialog with `fileName` as the proposed name. Returns true when a file was chosen;
// `fileName` then holds its full path and its directory has become the current directory. On
// cancel `fileName` and the current directory are left as they were.
bool chooseOpenFile(QWidget *parent, const QString &title, const QString &filter, QString &fileName);

}  // namespace schemix::runtime
