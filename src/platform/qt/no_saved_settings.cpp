#include "platform/qt/no_saved_settings.h"

#include <QSettings>

namespace schemix::runtime {

namespace {

// Below a file, so that no directory can be made there: every read finds nothing and every write
// fails quietly.
const QString kNowhere = QStringLiteral("/dev/null/schemix-keeps-no-settings");

void sendUserSettingsTo(const QString &directory)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, directory);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, directory);
}

}  // namespace

NoSavedSettings::NoSavedSettings() { sendUserSettingsTo(kNowhere); }

// Stays nowhere: a dialog that is destroyed after the program's end must not write either.
NoSavedSettings::~NoSavedSettings() = default;

}  // namespace schemix::runtime
