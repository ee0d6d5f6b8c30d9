#include "platform/qt/open_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace schemix::runtime {

namespace {

class QtFileDialogs : public FileDialogs {
public:
    std::optional<QString> openFile(QWidget *parent, const QString &title, const QString &qtFilter,
                                    const QString &proposed) override
    {
        const QString chosen = QFileDialog::getOpenFileName(parent, title, proposed, qtFilter);
        if (chosen.isEmpty())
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
