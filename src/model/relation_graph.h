// Which files a relations diagram shows: one file and the files within a few relations of it
// (parents and children alike), or the whole dictionary; and the relations among them, each file
// with its foreign-key fields. A file a
// relation names that the dictionary lacks is still a node, marked as missing, so that no
// relation goes unseen. Relations with a blank parent or child name join nothing.
//
// RelationMap indexes the relations by file once, so that a neighbourhood costs only what it
// holds: documentation asks for one per file of dictionaries of thousands of files.
#pragma once

#include "model/dictionary.h"
#include "store/ascii_case.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace schemix::model {

struct GraphNode {
    std::string label;           // the file's label; for a missing file the name the relation gives
    const File *file = nullptr;  // nullptr: a file the relations name that the dictionary lacks
    int distance = 0;            // relations between it and the centre (0 for all of a whole graph)
    // Its foreign-key fields: the components of the child key of every relation of the
    // dictionary that has this file as its child, as many as pair with the parent key's
    // components (all of them when the parent key is not found), each field once, in field order.
    std::vector<const Field *> foreignKeys;
};

struct GraphEdge {
    std::size_t parent = 0;  // indexes into RelationGraph::nodes
    std::size_t child = 0;
    const Relation *relation = nullptr;
};

struct RelationGraph {
    std::vector<GraphNode> nodes;  // the centre first, then by distance, in the order met
    std::vector<GraphEdge> edges;  // in relation order
    bool centred = false;          // nodes[0] is the file the graph was asked for
};

class RelationMap {
public:
    explicit RelationMap(const Dictionary &dictionary);

    // The files within `depth` relations of `centre` and every relation between two of them.
    RelationGraph neighbourhood(const File &centre, int depth) const;
    // Every file and every relation.
    RelationGraph whole() const;
    // The relations in which the file of that label is the parent, or the child, in order.
    std::vector<const Relation *> asParent(std::string_view label) const;
    std::vector<const Relation *> asChild(std::string_view label) const;
    // Dictionary::fileNamed().
    const File *fileNamed(std::string_view label) const;
    // The file with the most relations (the first of them on a tie); nullptr without files.
    const File *mostConnected() const;
    // GraphNode::foreignKeys of that file.
    std::vector<const Field *> foreignKeyFields(const File &file) const;

private:
    struct Ends {
        std::vector<std::size_t> asParent;  // indexes into Dictionary::relations
        std::vector<std::size_t> asChild;
    };
    const Ends *endsOf(std::string_view label) const;
    RelationGraph graphOf(std::vector<GraphNode> nodes, bool centred) const;

    const Dictionary &m_dictionary;
    std::unordered_map<std::string, Ends, AsciiCaseHash, AsciiCaseEqual> m_ends;  // by trimmed label
};

}  // namespace schemix::model
