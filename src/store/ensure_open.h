// The two functions that guard every opening of a table or of the TXD file. ENSUREOPEN returns
// with the file open or ends the program after a message; its callers never test a result.
#pragma once

#include "store/store_file.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace schemix {

void ENSUREOPEN(store::StoreFile &file, bool shared, int accessMode);

// The warnings of an opening, by their numbers.
enum class Warning : std::int32_t {
    BadDeclaration = 1,    // the file is not what its declaration says: ends the program
    BadKeys = 2,           // asks to rebuild the keys: Yes, or the program ends
    RebuildFailed = 3,     // the keys could not be rebuilt: ends the program
    CreateFailed = 4,      // a missing file could not be created: ends the program
    CreatedNotOpened = 5,  // the file just created could not be opened: ends the program
    NotOpened = 30,        // any other failure to open; OK, then the caller ends the program
};

// The text of `warning` about `name`, built from the store's last error as SHOWWARNING builds
// it: for a command that reports an opening failure instead of asking or ending.
std::string warningText(Warning warning, std::string_view name);

// Shows `warning` about the file `name`, built from the store's last error. Returns the button
// pressed (OK 1, Yes 2, No 4); BadKeys returns Yes or ends the program, and every other warning
// but NotOpened ends it.
int SHOWWARNING(Warning warning, std::string_view name, std::string_view second = {},
                std::string_view third = {}, std::string_view fourth = {});

}  // namespace schemix
