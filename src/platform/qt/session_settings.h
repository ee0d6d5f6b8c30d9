// Qt's own dialogs keep state between runs through QSettings: the file dialog writes its history,
// its last directory and its column widths to the user's QtProject.conf when it closes. Schemix
// keeps no configuration, so while a SessionSettings lives every QSettings of the user scope goes
// to a private temporary directory that is removed with it: the dialogs remember within one run,
// nothing outlives the program, and nothing an earlier program left there is read.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace schemix::runtime {

class SessionSettings {
public:
    SessionSettings();  // before the first QSettings of the program
    ~SessionSettings();
    SessionSettings(const SessionSettings &) = delete;
    SessionSettings &operator=(const SessionSettings &) = delete;

    // Where the user-scope settings of this run go; empty when no temporary directory could be
    // made (the settings then go nowhere that can be written).
    QString directory() const;

private:
    QTemporaryDir m_directory;
};

} // namespace schemix::runtime
