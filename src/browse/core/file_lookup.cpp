#include "browse/core/file_lookup.h"

#include "store/globals.h"

namespace schemix::browse {

FilterResult fetchFileOf(std::int16_t fileId)
{
    Files().fetchBySerial(fileId);
    return FilterResult::Accept;
}

} // namespace schemix::browse
