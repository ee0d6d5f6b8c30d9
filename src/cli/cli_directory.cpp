/*
 * Checks the directory in steps, then changes the current directory of the whole process, so
 * relative paths used afterwards resolve there.
 */
#include "cli/cli_directory.h"

#include <filesystem>
#include <system_error>

namespace schemix::cli {

bool enterDirectory(const std::string &directory, std::string *problem)
{
    if (directory.empty())
        return true;
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::exists(directory, error)) {
        *problem = "no such directory: " + directory;
        return false;
    }
    if (!fs::is_directory(directory, error)) {
        *problem = "not a directory: " + directory;
        return false;
    }
    // A directory that exists may still deny entry, so this call can fail too.
    fs::current_path(directory, error);
    if (error) {
        *problem = "cannot enter " + directory + ": " + error.message();
        return false;
    }
    return true;
}

}  // namespace schemix::cli
