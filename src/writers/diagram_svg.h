// A laid-out relations diagram drawn as one standalone SVG document: boxes with a coloured title
// band over their fields (the centre of a neighbourhood in its own colour, a missing file
// dashed), lines from parent to child with crow's-foot ends and their labels. Every text is written as the dictionary holds it, escaped
// for XML; characters XML cannot hold become U+FFFD.
#pragma once

#include "writers/diagram_layout.h"
#include "writers/diagram_writer.h"

#include <optional>
#include <ostream>
#include <string>

namespace schemix::writers {

void writeSvg(std::ostream &out, const model::RelationGraph &graph, const DiagramLayout &layout,
              const DiagramOptions &options = {});
// Lays the graph out and draws it; nullopt with *problem set when the layout fails.
std::optional<std::string> diagramSvg(const model::RelationGraph &graph, const DiagramOptions &options = {},
                                      std::string *problem = nullptr);

// Text for XML content or attribute values.
std::string xmlText(std::string_view text);

}  // namespace schemix::writers
