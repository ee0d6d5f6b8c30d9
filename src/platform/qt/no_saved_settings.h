// Qt's own dialogs keep state between runs through QSettings: the file dialog writes its history,
// its last directory and its column widths to the user's QtProject.conf when it closes, and reads
// them back at the next start. Schemix keeps no configuration, so while a NoSavedSettings lives
// the user-scope settings of every QSettings point below a path that cannot exist: nothing is
// written, nothing an earlier program left is read, and a program killed half way leaves nothing
// behind either. Within one run the file dialog still starts where it was last used (Qt keeps
// that in memory as well).
#pragma once

namespace schemix::runtime {

class NoSavedSettings {
public:
    NoSavedSettings();  // before the first QSettings of the program
    ~NoSavedSettings();
    NoSavedSettings(const NoSavedSettings &) = delete;
    NoSavedSettings &operator=(const NoSavedSettings &) = delete;
};

}  // namespace schemix::runtime
