#include "platform/qt/open_file_dialog.h"

#include "platform/qt/frame_wait.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>

namespace schemix::runtime {

namespace {

class QtFileDialogs : public FileDialogs {
public:
    // The dialog holds only its caller: it is not modal, so that the browses open in the frame
    // go on answering, and its caller waits for it as the frame waits for a directly called
    // window, disabled meanwhile so that it takes no second choice and cannot close under it.
    // The dialog belongs to the caller's top-level window, which may go while it is up.
    std::optional<QString> openFile(QWidget *parent, const QString &title, const QString &qtFilter,
                                    const QString &proposed) override
    {
        QWidget *top = parent ? parent->window() : nullptr;
        QPointer<QFileDialog> dialog = new QFileDialog(top, title, proposed, qtFilter);
        dialog->setObjectName(QStringLiteral("openFileDialog"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // The file the dialog was accepted with, as it tells it when it closes. A name put in its
        // name field while a row of its list was still selected comes after that row: the name
        // is what the field shows, and so the choice.
        QString chosen;
        QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                         [&chosen](const QStringList &files) { chosen = files.value(files.size() - 1); });
        const QPointer<QWidget> caller = parent != top && parent && parent->isEnabled() ? parent : nullptr;
        if (caller)
            caller->setEnabled(false);
        // It takes the focus as a modal dialog would: what is typed goes to its name field.
        dialog->setWindowModality(Qt::NonModal);
        dialog->show();
        dialog->activateWindow();
        const int result = waitForDialog(*dialog);
        if (caller)
            caller->setEnabled(true);
        delete dialog;  // unless it went with its window meanwhile
        if (result != QDialog::Accepted || chosen.isEmpty())
            return std::nullopt;
        return chosen;
    }
};

QtFileDialogs qtFileDialogs;
FileDialogs *current = &qtFileDialogs;

QString patternList(const QString &patterns)
{
    QStringList all;
    for (const QString &pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        for (const QString &variant : {trimmed, trimmed.toLower(), trimmed.toUpper()})
            if (!variant.isEmpty() && !all.contains(variant))
                all << variant;
    }
    return all.isEmpty() ? QStringLiteral("*") : all.join(QLatin1Char(' '));
}

}  // namespace

FileDialogs &fileDialogs() { return *current; }
void setFileDialogs(FileDialogs *dialogs) { current = dialogs ? dialogs : &qtFileDialogs; }

QString qtFileFilter(const QString &runtimeFilter)
{
    const QStringList parts = runtimeFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns = i + 1 < parts.size() ? parts[i + 1] : QString();
        if (description.isEmpty() && patterns.trimmed().isEmpty())
            continue;
        filters << QStringLiteral("%1 (%2)").arg(description, patternList(patterns));
    }
    return filters.join(QStringLiteral(";;"));
}

bool chooseOpenFile(QWidget *parent, const QString &title, const QString &filter, QString &fileName)
{
    const std::optional<QString> chosen = fileDialogs().openFile(parent, title, qtFileFilter(filter), fileName);
    if (!chosen || chosen->isEmpty())
        return false;
    const QFileInfo info(*chosen);
    fileName = QDir::toNativeSeparators(info.absoluteFilePath());
    QDir::setCurrent(info.absolutePath());
    return true;
}

}  // namespace schemix::runtime
