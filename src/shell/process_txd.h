// PROCESSTXD: one import of a TXD file under its progress window.
#pragma once

#include "store/fixed_text.h"

namespace schemix::shell {

// Starts importing the TXD file `name` and returns at once; the progress window then drives the
// import. On success TXDFILENAME := name and the result is true. Refused, with a message box and
// false, when another import is still running (that one goes on) or when the file cannot be read
// (the box names the file and the reason); nothing has been touched then: no table emptied, no
// progress window opened, TXDFILENAME unchanged.
bool PROCESSTXD(const FixedText<64> &name);

}  // namespace schemix::shell
