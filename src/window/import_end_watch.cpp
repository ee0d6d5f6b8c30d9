/*
 * Passes on the end of a stream on the current store as a reload of the window.
 */
#include "window/import_end_watch.h"

#include "store/table.h"

#include <QMetaObject>
#include <QObject>

namespace schemix::window {

std::unique_ptr<store::GenerationWatch> reloadAfterImports(QObject *window, std::function<void()> reload)
{
    return std::make_unique<store::GenerationWatch>(
        [window, reload = std::move(reload)](const std::string &path, store::StoreGeneration now) {
            if (now.streaming || path != store::currentStorePath())
                return;
            // Queued, so reload runs later from the window's event loop, and not after the window
            // is destroyed.
            QMetaObject::invokeMethod(window, reload, Qt::QueuedConnection);
        });
}

}  // namespace schemix::window
