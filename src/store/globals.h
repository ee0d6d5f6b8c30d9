// The variables every procedure shares: one record buffer and one open count per table and for
// the TXD file, the TXD file's name, and the request and response codes. All of them live on the
// GUI thread; handlers run to their end, so none needs a lock.
#pragma once

#include "store/fixed_text.h"
#include "store/line_file.h"
#include "store/records.h"
#include "store/table.h"

#include <cstdint>

namespace schemix {

// Record buffers (FIL:..., REL:..., KFI:..., KEY:..., FIE:..., TXD:REC).
extern FilesRecord FIL;
extern RelationsRecord REL;
extern KeyFieldsRecord KFI;
extern KeysRecord KEY;
extern FieldsRecord FIE;
extern FixedText<300> TXDREC;

extern FixedText<64> TXDFILENAME;
extern std::int32_t REQUESTCODE;
extern std::int32_t RESPONSECODE;
extern std::int32_t FILESOPENCOUNT;
extern std::int32_t RELATIONSOPENCOUNT;
extern std::int32_t KEYFIELDSOPENCOUNT;
extern std::int32_t KEYSOPENCOUNT;
extern std::int32_t FIELDSOPENCOUNT;
extern std::int32_t TXDOPENCOUNT;

namespace RequestCode {
constexpr std::int32_t None = 0, Insert = 1, Change = 2, Delete = 3;
}
namespace ResponseCode {
constexpr std::int32_t Completed = 1, Cancelled = 2;
}

// The five tables ("Schemix\!Files" ...) over their buffers, and the TXD file over TXD:REC,
// named by TXDFILENAME.
store::Table &Files();
store::Table &Relations();
store::Table &KeyFields();
store::Table &Keys();
store::Table &Fields();
store::LineFile &TXD();

// Start-up: TXDFILENAME blank, codes and counts 0, buffers cleared.
void initialiseGlobals();

// The opening protocol: open through ENSUREOPEN when the count is 0, then count up; count down
// and close at 0. A shared opener asks for shared read/write; otherwise `accessMode` is used.
void openCounted(store::StoreFile &file, std::int32_t &openCount, bool shared,
                 int accessMode = store::AccessMode::SharedReadWrite);
void closeCounted(store::StoreFile &file, std::int32_t &openCount);

}  // namespace schemix
