#include "platform/qt/session_settings.h"

#include <QDir>
#include <QSettings>

namespace schemix::runtime {

namespace {

void sendUserSettingsTo(const QString &directory)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, directory);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, directory);
}

} // namespace

SessionSettings::SessionSettings() : m_directory(QDir::tempPath() + QStringLiteral("/schemix-session-XXXXXX"))
{
    // Without a directory of its own a run must still not write the user's file: a path below a
    // file that cannot exist makes every write fail quietly.
    sendUserSettingsTo(m_directory.isValid() ? m_directory.path()
                                             : QStringLiteral("/dev/null/schemix-settings"));
}

SessionSettings::~SessionSettings() { sendUserSettingsTo(QStringLiteral("/dev/null/schemix-settings")); }

QString SessionSettings::directory() const { return m_directory.isValid() ? m_directory.path() : QString(); }

} // namespace schemix::runtime
