/*
 * Indexes a dictionary's relations by the file labels at their two ends and builds graphs from
 * that index, either around one file or of the whole dictionary. The constructor fills the index
 * once with positions in the relation list, and the queries only read it. Both graph builders
 * first gather nodes, each label once, and then pass them to graphOf, which adds the edges and the
 * foreign key fields. Graphs and lists point at the dictionary's own files, fields and relations,
 * so these must stay in place while the results are used.
 */
#include "model/relation_graph.h"

#include "store/ascii_case.h"

#include <algorithm>

namespace schemix::model {

namespace {

// Files meet by their label as the dictionary's keys compare it.
std::string_view nodeKey(std::string_view label) { return trimmedLabel(label); }
using NodeIndex = std::unordered_map<std::string, std::size_t, AsciiCaseHash, AsciiCaseEqual>;

bool hasBothEnds(const Relation &relation)
{
    // The index and whole() both apply this test, so a relation with a blank end yields neither an
    // edge nor a nameless node.
    return !trimmedLabel(relation.parentFile).empty() && !trimmedLabel(relation.childFile).empty();
}

}  // namespace

RelationMap::RelationMap(const Dictionary &dictionary) : m_dictionary(dictionary)
{
    for (std::size_t i = 0; i < dictionary.relations.size(); ++i) {
        const Relation &relation = dictionary.relations[i];
        if (!hasBothEnds(relation))
            continue;
        // Positions are appended in rising order, so each list keeps the dictionary's order. A
        // file related to itself gets the same position in both of its lists.
        m_ends[std::string(nodeKey(relation.parentFile))].asParent.push_back(i);
        m_ends[std::string(nodeKey(relation.childFile))].asChild.push_back(i);
    }
}

const File *RelationMap::fileNamed(std::string_view label) const { return m_dictionary.fileNamed(label); }

const RelationMap::Ends *RelationMap::endsOf(std::string_view label) const
{
    const auto found = m_ends.find(nodeKey(label));
    return found == m_ends.end() ? nullptr : &found->second;
}

RelationGraph RelationMap::graphOf(std::vector<GraphNode> nodes, bool centred) const
{
    RelationGraph graph;
    graph.centred = centred;
    NodeIndex index;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        index.emplace(nodeKey(nodes[i].label), i);
    // Each relation stands in the parent list of one label only, so walking those lists collects
    // it once, provided the node labels are distinct. It counts only if its child is a node as
    // well.
    std::vector<std::size_t> relations;
    for (const GraphNode &node : nodes)
        if (const Ends *ends = endsOf(node.label))
            for (const std::size_t r : ends->asParent)
                if (index.find(nodeKey(m_dictionary.relations[r].childFile)) != index.end())
                    relations.push_back(r);
    // Puts the edges in dictionary order; otherwise the order of the nodes would decide it.
    std::sort(relations.begin(), relations.end());
    for (const std::size_t r : relations) {
        const Relation &relation = m_dictionary.relations[r];
        // Neither lookup can fail: the parent is the node whose list held the relation, and the
        // child was checked above.
        graph.edges.push_back(GraphEdge{index.find(nodeKey(relation.parentFile))->second,
                                        index.find(nodeKey(relation.childFile))->second, &relation});
    }
    for (GraphNode &node : nodes)
        if (node.file)
            node.foreignKeys = foreignKeyFields(*node.file);
    graph.nodes = std::move(nodes);
    return graph;
}

RelationGraph RelationMap::neighbourhood(const File &centre, int depth) const
{
    // The centre is always node 0; a depth of 0 or less leaves it as the only node.
    std::vector<GraphNode> nodes;
    NodeIndex seen;
    auto add = [&](std::string_view label, int distance) {
        // The first ring to reach a file fixes its distance, which is therefore the shortest one.
        if (!seen.emplace(nodeKey(label), nodes.size()).second)
            return;
        const File *file = fileNamed(label);
        nodes.push_back(GraphNode{file ? file->label : std::string(trimmedLabel(label)), file, distance, {}});
    };
    add(centre.label, 0);
    // Breadth first: each ring of one distance is complete before the next is looked at.
    std::size_t ringStart = 0;
    for (int distance = 1; distance <= depth && ringStart < nodes.size(); ++distance) {
        // The end is taken before the loop because add() appends to the same vector. With two
        // neighbours, the first ring reads index 0 and adds 1 and 2, and the second reads 1 and 2.
        const std::size_t ringEnd = nodes.size();
        for (std::size_t i = ringStart; i < ringEnd; ++i) {
            const Ends *ends = endsOf(nodes[i].label);
            if (!ends)
                continue;
            for (const std::size_t r : ends->asChild)
                add(m_dictionary.relations[r].parentFile, distance);
            for (const std::size_t r : ends->asParent)
                add(m_dictionary.relations[r].childFile, distance);
        }
        // When a ring adds nothing, the start equals the node count and the loop ends, however
        // large the depth.
        ringStart = ringEnd;
    }
    return graphOf(std::move(nodes), true);
}

RelationGraph RelationMap::whole() const
{
    std::vector<GraphNode> nodes;
    NodeIndex seen;
    auto add = [&](std::string_view label) {
        if (!seen.emplace(nodeKey(label), 0).second)
            return;
        const File *file = fileNamed(label);
        nodes.push_back(GraphNode{file ? file->label : std::string(trimmedLabel(label)), file, 0, {}});
    };
    for (const File &file : m_dictionary.files)
        add(file.label);
    // Gives a node to labels that only relations name; such nodes have no file and follow those of
    // the dictionary's files.
    for (const Relation &relation : m_dictionary.relations)
        if (hasBothEnds(relation)) {
            add(relation.parentFile);
            add(relation.childFile);
        }
    return graphOf(std::move(nodes), false);
}

std::vector<const Relation *> RelationMap::asParent(std::string_view label) const
{
    std::vector<const Relation *> relations;
    if (const Ends *ends = endsOf(label))
        for (const std::size_t r : ends->asParent)
            relations.push_back(&m_dictionary.relations[r]);
    return relations;
}

std::vector<const Relation *> RelationMap::asChild(std::string_view label) const
{
    std::vector<const Relation *> relations;
    if (const Ends *ends = endsOf(label))
        for (const std::size_t r : ends->asChild)
            relations.push_back(&m_dictionary.relations[r]);
    return relations;
}

const File *RelationMap::mostConnected() const
{
    const File *best = nullptr;
    std::size_t bestCount = 0;
    for (const File &file : m_dictionary.files) {
        const Ends *ends = endsOf(file.label);
        const std::size_t count = ends ? ends->asParent.size() + ends->asChild.size() : 0;
        // The first file is taken even without relations, so the result is null only for a
        // dictionary without files. Ties keep the earlier file: counts 2, 5, 5 pick the second.
        if (!best || count > bestCount) {
            best = &file;
            bestCount = count;
        }
    }
    return best;
}

std::vector<const Field *> RelationMap::foreignKeyFields(const File &file) const
{
    // One flag per field lists a field once even when several relations use it, and in the file's
    // order rather than the keys'.
    std::vector<bool> isForeign(file.fields.size(), false);
    if (const Ends *ends = endsOf(file.label))
        for (const std::size_t r : ends->asChild) {
            const Relation &relation = m_dictionary.relations[r];
            const Key *key = file.keyNamed(relation.childKey);
            if (!key)
                continue;
            // The child key's components pair with the parent key's, in order; those after them
            // only order the children.
            std::size_t joined = key->components.size();
            // If the parent file or its key is not found, all components of the child key count.
            // Otherwise the shorter key sets the limit: three child components against two parent
            // ones mark the first two.
            const File *parent = fileNamed(relation.parentFile);
            if (const Key *parentKey = parent ? parent->keyNamed(relation.parentKey) : nullptr)
                joined = std::min(joined, parentKey->components.size());
            // The subtraction relies on the field found being an element of this file's own field
            // vector. A component that names no field is passed over.
            for (std::size_t c = 0; c < joined; ++c)
                if (const Field *field = file.fieldNamed(key->components[c]))
                    isForeign[static_cast<std::size_t>(field - file.fields.data())] = true;
        }
    std::vector<const Field *> fields;
    for (std::size_t i = 0; i < file.fields.size(); ++i)
        if (isForeign[i])
            fields.push_back(&file.fields[i]);
    return fields;
}

}  // namespace schemix::model
