// What the writer tests share: a TXD file imported into the store of the current (scratch)
// directory by the reader the chooser picks and read back as one dictionary, and golden files.
#pragma once

#include "import/import_process.h"
#include "model/store_reader.h"
#include "store/globals.h"
#include "store/table.h"
#include "support/test_support.h"

#include <QtTest>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace schemix::test {

inline std::filesystem::path dataFile(const std::string &relative)
{
    return std::filesystem::path(SCHEMIX_TEST_DATA) / relative;
}

inline std::filesystem::path bundledSample()
{
    return std::filesystem::path(SCHEMIX_SOURCE_DIR) / "samples" / "Test.TXD";
}

// Imports `txd` into the store of the current directory; nullopt when the import did not
// complete or the store cannot be read back.
inline std::optional<model::Dictionary> importedDictionary(const std::filesystem::path &txd)
{
    initialiseGlobals();
    import::ImportProcess process({txd.string(), import::Layout::Auto});
    if (!process.start() || !process.readFirstLine())
        return std::nullopt;
    while (process.runSlice() == import::SliceOutcome::Running) {
    }
    process.finish();
    if (process.result() != 1)
        return std::nullopt;
    std::string problem;
    auto dictionary = model::readDictionary(store::storeFileName(), &problem);
    if (!dictionary)
        qWarning("%s", problem.c_str());
    return dictionary;
}

// True when `actual` equals the golden file tests/data/writers/<name>; otherwise writes
// <name>.actual beside it, for a look and for copying over once it is right.
inline bool matchesGolden(const std::string &actual, const std::string &name)
{
    const std::filesystem::path expected = dataFile("writers/" + name);
    const std::filesystem::path actualPath = expected.string() + ".actual";
    std::error_code ignored;
    if (std::filesystem::exists(expected) && readFile(expected) == actual) {
        std::filesystem::remove(actualPath, ignored);
        return true;
    }
    std::ofstream(actualPath, std::ios::binary) << actual;
    qWarning("%s differs from its golden file; see %s", name.c_str(), actualPath.string().c_str());
    return false;
}

} // namespace schemix::test
