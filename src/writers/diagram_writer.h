// A relations diagram as text: DOT for Graphviz or a Mermaid entity-relationship diagram (SVG:
// diagram_svg.h). Each file is a box with its label and prefix over its fields, each with its
// type and its marks: PK for a component of the primary key, FK for a component of the child
// key of a relation. A file the relations name that the dictionary lacks is a dashed box. Each
// relation joins parent and child with crow's-foot ends: exactly one at the parent, zero or many
// at the child; it is labelled with the parent key and the first letters of its update and
// delete rules. The centre of a neighbourhood stands out.
#pragma once

#include "model/relation_graph.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace schemix::writers {

// Which fields a box lists: those of the file's keys and its foreign keys, or every field.
enum class FieldChoice { Keys, All };

struct BoxRow {
    std::string marks;  // "PK", "FK", "PK FK" or empty
    std::string name;  // the field's label without the file's prefix; "and 12 more" on the last row of a cut list
    std::string type;  // as declared ("STRING(30)"); empty on the "and N more" row
};

// What a box shows: its title line and, below it, one row a field, at most kMaxRows of them:
// when the file has more, the fields of its keys come first into the rows, the rest in file
// order, all of them shown in file order, and the last row says how many are left out.
struct BoxText {
    static constexpr std::size_t kMaxRows = 12;
    std::string title;         // "Customer (CUS)"
    std::vector<BoxRow> rows;  // for a missing file one row "not in the dictionary"
    bool marked = false;       // some row has a mark: the box keeps a column for them
};
BoxText boxText(const model::GraphNode &node, FieldChoice fields = FieldChoice::All);
// "KeyCustNumber" and, when the relation has them, "update C, delete R".
std::vector<std::string> edgeText(const model::Relation &relation);

struct DiagramOptions {
    FieldChoice fields = FieldChoice::All;
    // The page a box links to (SVG renders it as a link); no link when empty or not set.
    std::function<std::string(const model::File &)> linkOf;
};

void writeDot(std::ostream &out, const model::RelationGraph &graph, const DiagramOptions &options = {});
void writeMermaid(std::ostream &out, const model::RelationGraph &graph, const DiagramOptions &options = {});

}  // namespace schemix::writers
