/*
 * Drives an import slice by slice or to its end, and exports the resulting store as text to
 * compare.
 */
#include "support/import_run.h"

#include "import/exporter.h"
#include "import/import_to_end.h"

#include <sstream>

namespace schemix::test {

import::SliceOutcome runSlices(import::ImportProcess &process, int slices){
    if (!process.start() || !process.readFirstLine()) return import::SliceOutcome::Stopped;
import::SliceOutcome outcome = import::SliceOutcome::Running;
// A negative count leaves the outcome as the sole end condition. With 0 no slice runs and the
// result is Running, although the first line was read.
for (int i = 0; (slices < 0 || i < slices) && outcome == import::SliceOutcome::Running; ++i)
    outcome = process.runSlice();
return outcome;
}  // namespace schemix::test

std::unique_ptr<import::ImportProcess> importWhole(const std::string &path, import::Layout layout)
{
    auto process = std::make_unique<import::ImportProcess>(import::ImportOptions{path, layout});
    import::importToEnd(*process);
    return process;
}

std::string exportedTables()
{
    std::ostringstream out;
    std::string problem;
    if (!import::exportJsonl(out, &problem))
        return "export failed: " + problem;
    return out.str();
}

}  // namespace schemix::test
