// The two functions that guard every opening of a table or of the TXD file. ENSUREOPEN returns
// with the file open or ends the program after a message; its callers never test a result.
#pragma once

#include "store/store_file.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace schemix {

void ENSUREOPEN(store::StoreFile &file, bool shared, int accessMode);

// The text of warning `number` about `name`, built from the store's last error as SHOWWARNING
// builds it: for a command that reports an opening failure instead of asking or ending.
std::string warningText(std::int32_t number, std::string_view name);

// Shows warning `number` about the file `name` (1, 2, 3, 4, 5 or 30), built from the store's last
// error. Returns the button pressed (OK 1, Yes 2, No 4); warning 2 returns Yes or ends the
// program, warnings 1, 3, 4 and 5 end it.
int SHOWWARNING(std::int32_t number, std::string_view name, std::string_view second = {},
                std::string_view third = {}, std::string_view fourth = {});

} // namespace schemix
