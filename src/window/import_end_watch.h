// A window that shows what the store of the current directory holds reads it again when an
// import on that store ends (committed or rolled back), whichever window is active.
#pragma once

#include "store/store_generation.h"

#include <functional>
#include <memory>

class QObject;

namespace schemix::window {

// Runs `reload` on `window`'s thread after each end of an import's stream on the store file of
// the current directory, once the step that ended it is over; stops when the watch goes.
std::unique_ptr<store::GenerationWatch> reloadAfterImports(QObject *window, std::function<void()> reload);

}  // namespace schemix::window
