// The relations diagram as Qt graphics items: one box per file and one arrow per relation, at
// the places Graphviz's layout gave them, drawn like the SVG the writers make (a coloured title
// band, the centre in its own colour, a missing file dashed). Boxes know which node they show,
// so the view can tell which file was clicked.
#pragma once

#include "model/relation_graph.h"
#include "writers/diagram_layout.h"

#include <QGraphicsScene>

#include <optional>

namespace schemix::diagram {

// Fills `scene` (emptied first) with the diagram; returns the scene rectangle it covers.
QRectF fillScene(QGraphicsScene &scene, const model::RelationGraph &graph,
                 const writers::DiagramLayout &layout);

// The graph node a box item shows; nullopt for anything else (arrows, labels, empty space).
std::optional<std::size_t> nodeOfItem(const QGraphicsItem *item);

}  // namespace schemix::diagram
