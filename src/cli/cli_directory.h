// Entering the directory whose store file a command works on.
#pragma once

#include <string>

namespace schemix::cli {

// Makes `directory` current; an empty name keeps the current one. False, with the reason in
// *problem, when it does not exist, is no directory, or cannot be entered.
bool enterDirectory(const std::string &directory, std::string *problem);

}  // namespace schemix::cli
