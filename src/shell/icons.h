// The program's pictures, named as the windows declare them ("BOOK02", "FOLDER04", ...) and drawn
// as SVG files in the resources.
#pragma once

#include <QIcon>

#include <string_view>

namespace schemix::shell {

// The icon of a declared picture name; a null icon for a name the program does not know.
QIcon pictureIcon(std::string_view picture);

}  // namespace schemix::shell
