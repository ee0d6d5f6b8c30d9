/*
 * Takes a request through four steps: reading the dictionary if none came with it, choosing a
 * centre, cutting out the graph and laying it out. An early return leaves `loaded` null, which the
 * window shows as no dictionary.
 */
#include "diagram/diagram_job.h"

#include "model/store_reader.h"
#include "window/worker_jobs.h"

namespace schemix::diagram {

namespace {

window::WorkerHook beforeLayout;

}  // namespace

Drawing draw(const DiagramRequest &request)
{
    Drawing drawing;
    drawing.loaded = request.loaded;
    if (!drawing.loaded) {
        std::optional<model::Dictionary> read = model::readDictionary(request.storePath, &drawing.problem,
                                                                      store::Snapshot::Use::Worker);
        // A dictionary without files leaves here too, since the centre is dereferenced further
        // down.
        if (!read || read->files.empty())
            return drawing;
        drawing.loaded = std::make_shared<const LoadedDictionary>(std::move(*read));
    }
    const model::RelationMap &relations = drawing.loaded->relations;
    // The limit is tested here because a request that reads the store is made before the number of
    // files is known.
    const bool whole = request.whole && drawing.loaded->dictionary.files.size() <= request.readableFiles;
    const model::File *centre = relations.fileNamed(request.centre);
    if (!centre)
        centre = relations.fileNamed(request.highlighted);
    if (!centre)
        centre = relations.mostConnected();
    drawing.centre = centre->label;
    drawing.graph = whole ? relations.whole() : relations.neighbourhood(*centre, request.depth);
    beforeLayout.run();
    drawing.layout = writers::layOut(drawing.graph, writers::FieldChoice::All, &drawing.problem);
    return drawing;
}

QThreadPool &diagramWorker()
{
    static window::SingleWorker worker(true);
    return worker;
}

void setBeforeLayoutForTesting(std::function<void()> hook) { beforeLayout.set(std::move(hook)); }

}  // namespace schemix::diagram
