/*
 * Reads a file's record into the Files buffer by serial number, or by name to learn the number it
 * has now.
 */
#include "browse/core/file_lookup.h"

#include "store/globals.h"

namespace schemix::browse {

FilterResult fetchFileOf(std::int16_t fileId)
{
    Files().fetchBySerial(fileId);
    return FilterResult::Accept;
}

bool renewFileOf(std::int16_t &fileId)
{
    const KeyDef *byName = Files().def().key("FIL:FILENAMEKEY");
    if (!byName || Files().fetch(*byName) != 0)
        return false;
    fileId = FIL.SYSID;
    return true;
}

}  // namespace schemix::browse
