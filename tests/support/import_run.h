// Running imports in the tests the way the progress window does, and reading the store back.
#pragma once

#include "import/import_process.h"

#include <memory>
#include <string>

namespace schemix::test {

// Starts `process`, reads its first line and runs `slices` slices of it, or, when `slices` is
// negative, slices until it is no longer Running. Returns the last outcome; Stopped when it did
// not start or had no line. The end steps (finish()) are left to the caller.
import::SliceOutcome runSlices(import::ImportProcess &process, int slices = -1);

// A whole import of `path`, run to its end and finished; the process tells how it went.
std::unique_ptr<import::ImportProcess> importWhole(const std::string &path,
                                                   import::Layout layout = import::Layout::Auto);

// The five tables of the store as the export writes them (JSON Lines), or "export failed: ...".
std::string exportedTables();

}  // namespace schemix::test
