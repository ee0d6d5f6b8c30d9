#include "diagram/diagram_job.h"

#include "model/store_reader.h"

#include <QThreadPool>

#include <mutex>

namespace schemix::diagram {

namespace {

std::mutex hookMutex;
std::function<void()> beforeLayout;

QThreadPool &diagramWorker()
{
    static QThreadPool pool;
    static const bool single = [] {
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
        return true;
    }();
    (void)single;
    return pool;
}

}  // namespace

Drawing draw(const DiagramRequest &request)
{
    Drawing drawing;
    drawing.loaded = request.loaded;
    if (!drawing.loaded) {
        std::optional<model::Dictionary> read = model::readDictionary(request.storePath, &drawing.problem,
                                                                      store::Snapshot::Use::Worker);
        if (!read || read->files.empty())
            return drawing;
        drawing.loaded = std::make_shared<const LoadedDictionary>(std::move(*read));
    }
    const model::RelationMap &relations = drawing.loaded->relations;
    const bool whole = request.whole && drawing.loaded->dictionary.files.size() <= request.readableFiles;
    const model::File *centre = relations.fileNamed(request.centre);
    if (!centre)
        centre = relations.fileNamed(request.highlighted);
    if (!centre)
        centre = relations.mostConnected();
    drawing.centre = centre->label;
    drawing.graph = whole ? relations.whole() : relations.neighbourhood(*centre, request.depth);
    {
        std::function<void()> hook;
        {
            std::lock_guard lock(hookMutex);
            hook = beforeLayout;
        }
        if (hook)
            hook();
    }
    drawing.layout = writers::layOut(drawing.graph, writers::FieldChoice::All, &drawing.problem);
    return drawing;
}

void runOnDiagramWorker(std::function<void()> job) { diagramWorker().start(std::move(job)); }

void setBeforeLayoutForTesting(std::function<void()> hook)
{
    std::lock_guard lock(hookMutex);
    beforeLayout = std::move(hook);
}

}  // namespace schemix::diagram
