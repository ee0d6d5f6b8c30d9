// The slow half of the relations diagram, run off the GUI thread: reading the dictionary from the
// store (on a read-only connection of the worker's own, never through the shared record buffers)
// and laying the chosen graph out with Graphviz. Graphviz keeps global state and cannot be
// interrupted, so every job runs on one worker, one after the other; a window that no longer
// wants a result simply drops it when it arrives.
#pragma once

#include "model/relation_graph.h"
#include "writers/diagram_layout.h"

#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace schemix::diagram {

// One dictionary as read, with its relations indexed; shared by the window and its jobs, so it
// outlives a window closed while a job still draws from it.
struct LoadedDictionary {
    explicit LoadedDictionary(model::Dictionary read) : dictionary(std::move(read)), relations(dictionary) {}
    LoadedDictionary(const LoadedDictionary &) = delete;
    LoadedDictionary &operator=(const LoadedDictionary &) = delete;

    const model::Dictionary dictionary;
    const model::RelationMap relations;
};

struct DiagramRequest {
    std::shared_ptr<const LoadedDictionary> loaded;  // nullptr: read the store at `storePath` first
    std::string storePath;
    std::string centre;  // the file wanted at the centre; else `highlighted`, else the most connected
    std::string highlighted;
    bool whole = false;  // the whole dictionary, when it has at most `readableFiles` files
    int depth = 1;
    std::size_t readableFiles = 0;
};

struct Drawing {
    std::shared_ptr<const LoadedDictionary> loaded;  // nullptr: no dictionary could be read
    std::string centre;  // the label of the file the graph is centred on; empty for a whole graph
    model::RelationGraph graph;
    std::optional<writers::DiagramLayout> layout;  // nullopt: Graphviz could not lay it out
    std::string problem;
};

// The drawing a request asks for; runs on any thread.
Drawing draw(const DiagramRequest &request);

// The one diagram worker: its jobs run one after the other.
QThreadPool &diagramWorker();

// Called on the worker just before each layout; tests slow the layout down with it.
void setBeforeLayoutForTesting(std::function<void()> hook);

}  // namespace schemix::diagram
