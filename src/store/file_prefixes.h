// The whole prefix of each file, as its file line writes it: FIL:PRE holds only the first three
// characters, while key components and relation keys carry the prefix whole ("CUR1:Amount").
// The import keeps the prefixes in the table FilePrefixes (FILEID INTEGER, NAME TEXT, PREFIX
// TEXT) beside the five, made afresh in its own transaction (StoreTransaction), and readers get
// them from their snapshot (Snapshot::keptPrefixes). The table is optional, like FindIndex: a
// store without it is not damaged, the opening checks neither look for it, create it nor repair
// it, and readers then infer each prefix from the file's key components (dictionary_names.h). A
// row names its file by SYSID and label and is used only while that file still has that label
// and a FIL:PRE its prefix begins with, so a table left behind by an import that did not write
// it is never taken for the tables' own.
#pragma once

#include "store/text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace schemix {

struct KeptPrefix {
    std::int32_t fileId = 0;  // FIL:SYSID
    std::string name;         // FIL:NAME, as stored
    std::string prefix;       // the whole prefix, as written; its first three bytes are FIL:PRE
};

// Whether a kept prefix still belongs to the file of its FILEID, whose label and FIL:PRE are
// given: the same label, and a FIL:PRE that the prefix begins with.
inline bool keptPrefixFits(const KeptPrefix &kept, std::string_view fileName, std::string_view filePre)
{
    return clipped(kept.name) == clipped(fileName)
           && clipped(std::string_view(kept.prefix).substr(0, 3)) == clipped(filePre);
}

namespace tables {
inline constexpr std::string_view kFilePrefixes = "FilePrefixes";
}  // namespace tables

}  // namespace schemix
