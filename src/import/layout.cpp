/*
 * Turns a layout choice into its lowercase word.
 */
#include "import/layout.h"

namespace schemix::import {

std::string_view layoutName(Layout layout)
{
    switch (layout) {
    case Layout::Auto: return "auto";
    case Layout::Classic: return "classic";
    case Layout::Declarations: return "declarations";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

}  // namespace schemix::import
