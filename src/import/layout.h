// Which reader turns the lines of a TXD file into records.
#pragma once

#include <string_view>

namespace schemix::import {

// Auto lets the layout chooser decide from the file before anything is emptied; it settles on
// Classic or Declarations.
enum class Layout { Auto, Classic, Declarations };
std::string_view layoutName(Layout layout);  // "auto", "classic", "declarations"

}  // namespace schemix::import
