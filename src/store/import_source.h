// Which TXD file the store's dictionary was imported from, and when. The import keeps them in
// the table ImportSource (NAME TEXT, IMPORTED TEXT, STAMP INTEGER) beside the five, made afresh
// in its own transaction after the import's stamp (StoreTransaction::writeStamp), and readers get
// them from their snapshot (Snapshot::importSource). The table is optional, like FindIndex: a
// store without it is not damaged and the opening checks neither look for it, create it nor
// repair it. Its row counts only while its STAMP is the store's stamp, so a row left behind by
// an import that did not write the table is never taken for the dictionary's.
#pragma once

#include <string>
#include <string_view>

namespace schemix {

struct ImportSource {
    std::string txdName;   // the TXD file's name, without its folder ("Orders.TXD")
    std::string imported;  // when the import began, UTC, as "2026-12-26T04:22:06Z"
    bool known() const { return !txdName.empty(); }
};

namespace tables {
inline constexpr std::string_view kImportSource = "ImportSource";
}  // namespace tables

}  // namespace schemix
