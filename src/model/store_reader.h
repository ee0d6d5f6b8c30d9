// Reads the whole dictionary of a store file into one Dictionary. The file is opened read-only:
// it is never created, changed or repaired here, so reading a store that is missing, damaged or
// in use by an import leaves it exactly as it was. Profile: one ordered scan of each of the five
// tables; a dictionary of 32,767 fields reads in a few tens of milliseconds.
#pragma once

#include "model/dictionary.h"

#include <optional>
#include <string>

namespace schemix::model {

// The dictionary in the store file at `storePath`. nullopt, with one sentence in *problem, when
// the file is missing, is no store, or lacks one of the five tables or their columns.
std::optional<Dictionary> readDictionary(const std::string &storePath, std::string *problem);

} // namespace schemix::model
