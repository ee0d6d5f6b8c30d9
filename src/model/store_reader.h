// Reads the whole dictionary of a store file into one Dictionary, through the store's read path
// (store/snapshot.h): the five tables checked, then read in one read transaction. Nothing is
// created, changed or repaired, so reading a store that is missing, damaged or in use by an
// import leaves it exactly as it was. Profile: one ordered scan of each of the five tables; a
// dictionary of 32,767 fields reads in a few tens of milliseconds.
#pragma once

#include "model/dictionary.h"
#include "model/relation_graph.h"
#include "store/snapshot.h"

#include <optional>
#include <string>
#include <string_view>

namespace schemix::model {

// The dictionary in the store file at `storePath`. nullopt, with one sentence in *problem, when
// the file is missing, or a table fails the opening checks (the text of the warning an opening
// shows) or cannot be read. Use::Worker reads on a connection of its own, for another thread.
std::optional<Dictionary> readDictionary(const std::string &storePath, std::string *problem,
                                         store::Snapshot::Use use = store::Snapshot::Use::Program);
// The dictionary a snapshot holds (it must have checked the five tables).
std::optional<Dictionary> readDictionary(store::Snapshot &snapshot, std::string *problem);
// A diagram's files with what it shows of them, read without the rest of the dictionary.
struct Neighbourhood {
    // The graph's files and their parents, with their fields, keys and key components, and the
    // relations that have one of the graph's files as their child (at least: the files and
    // relations of the whole dictionary may be there too, the other files without fields or
    // keys); strayRecords is not counted.
    Dictionary dictionary;
    // RelationMap::neighbourhood of the centre; it points into `dictionary`, whose files and
    // relations stay where they are when the two are moved together.
    RelationGraph graph;
    bool found = false;  // the dictionary has a file of that label (else the graph is empty)
};
// The file labelled `centre` and the files within `depth` relations of it. The same failures
// as readDictionary(). The files and relations are found ring by ring through the indexes of
// their names, so that it costs what it draws; when a name met is beyond what those lookups can
// match (Snapshot::seeksLabel) or the rings grow large, the names are read whole instead.
std::optional<Neighbourhood> readNeighbourhood(const std::string &storePath, std::string_view centre,
                                               int depth, std::string *problem);

}  // namespace schemix::model
