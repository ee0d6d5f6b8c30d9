#include "browse/core/file_lookup.h"

#include "store/globals.h"

namespace schemix::browse {

FilterResult fetchFileOf(std::int16_t fileId)
{
    FIL.SYSID = fileId;
    if (Files().fetch(Files().def().primaryKey()) != 0)
        clearRecord(FIL);
    return FilterResult::Accept;
}

} // namespace schemix::browse
