// What the model and writer tests share: a TXD file imported into the store of the current
// (scratch) directory by the reader the chooser picks and read back as one dictionary, and the
// golden files under tests/data/writers.
#pragma once

#include "model/store_reader.h"
#include "store/globals.h"
#include "store/table.h"
#include "support/import_run.h"
#include "support/test_support.h"

#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace schemix::test {

inline std::filesystem::path dataFile(const std::string &relative)
{
    return std::filesystem::path(SCHEMIX_TEST_DATA) / relative;
}

inline std::filesystem::path bundledSample()
{
    return std::filesystem::path(SCHEMIX_SOURCE_DIR) / "samples" / "Test.TXD";
}

// Every dictionary the tests hold: the bundled sample and the TXD files of the import, command
// and writer fixtures.
inline std::vector<std::filesystem::path> dictionaryFixtures()
{
    std::vector<std::filesystem::path> files{bundledSample()};
    for (const char *folder : {"import/classic", "import/later", "cli", "writers"}) {
        std::vector<std::filesystem::path> found;
        for (const auto &entry : std::filesystem::directory_iterator(dataFile(folder))) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".txd" || extension == ".TXD")
                found.push_back(entry.path());
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

// Imports `txd` into the store of the current directory; nullopt when the import did not
// complete or the store cannot be read back.
inline std::optional<model::Dictionary> importedDictionary(const std::filesystem::path &txd)
{
    initialiseGlobals();
    const auto process = importWhole(txd.string());
    if (!process || process->result() != 1)
        return std::nullopt;
    std::string problem;
    auto dictionary = model::readDictionary(store::storeFileName(), &problem);
    if (!dictionary)
        qWarning("%s", problem.c_str());
    return dictionary;
}

// True when `actual` is the golden file tests/data/writers/<name> (else <name>.actual is left
// beside it and the difference is told).
inline bool matchesGolden(const std::string &actual, const std::string &name)
{
    std::string why;
    if (matchesGoldenFile(actual, dataFile("writers/" + name), &why))
        return true;
    qWarning("%s", why.c_str());
    return false;
}

}  // namespace schemix::test
