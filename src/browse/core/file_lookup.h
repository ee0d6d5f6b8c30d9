// The record filter of the lists that show each row's file (Fields and Keys): it fetches the
// file with the row's FILEID into the Files buffer, or clears that buffer when there is none, so
// the row's prefix and "File:" name show blank. Every row is accepted.
#pragma once

#include "browse/core/browse_list.h"

#include <cstdint>

namespace schemix::browse {

FilterResult fetchFileOf(std::int16_t fileId);

// After another dictionary was committed: the serial number that the file named in the Files
// buffer (FIL:NAME, as the row put it there) has now, into `fileId`. False, leaving it, when
// the dictionary has no file of that name.
bool renewFileOf(std::int16_t &fileId);

}  // namespace schemix::browse
