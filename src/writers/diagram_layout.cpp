#include "writers/diagram_layout.h"

#include "writers/diagram_writer.h"

#include <gvc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

#include <dlfcn.h>

namespace schemix::writers {

namespace {

// Graphviz's contexts are made with no plugin of their own; the one that lays out gets its
// plugin added (context()).
const lt_symlist_t kNoBuiltins[] = {{nullptr, nullptr}};

// What sizes a box's marks column: wider in the box's font than "PK FK" in the smaller face the
// writers draw the marks with (diagram_svg.h's kMarksColumn).
constexpr const char *kMarksColumnText = "PK FK  ";

std::string &graphvizMessages()
{
    static std::string messages;
    return messages;
}

// Graphviz reports through one global callback; the messages are kept for the caller.
extern "C" int keepGraphvizMessage(char *message)
{
    graphvizMessages() += message;
    return 0;
}

// Graphviz's plugin directory: GVBINDIR when set, as for Graphviz's own loader, otherwise the
// one its library was installed with.
std::string pluginDirectory()
{
    const char *fromEnvironment = std::getenv("GVBINDIR");
    return fromEnvironment && *fromEnvironment ? fromEnvironment : SCHEMIX_GRAPHVIZ_PLUGIN_DIR;
}

// Loads one plugin library from Graphviz's plugin directory and returns the table it exports
// under Graphviz's naming rule, or nullptr (with the loader's complaint kept) when it cannot.
// The library stays loaded for the life of the process, as the context that uses it does.
gvplugin_library_t *loadPlugin(const char *fileName, const char *tableSymbol)
{
    const std::string path = pluginDirectory() + '/' + fileName;
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        graphvizMessages() += dlerror();
        return nullptr;
    }
    auto *table = static_cast<gvplugin_library_t *>(dlsym(library, tableSymbol));
    if (!table)
        graphvizMessages() += path + ": no " + tableSymbol;
    return table;
}

// The one context, made on first use with the layout plugin alone: no render and no text-layout
// plugin, so that boxes are sized by Graphviz's own font metrics, the same on every machine, and
// none of the other plugins' libraries is loaded. It is nullptr when the plugin cannot be loaded.
GVC_t *context()
{
    static GVC_t *gvc = [] {
        agseterrf(keepGraphvizMessage);
        agseterr(AGERR);  // warnings are no failure
        gvplugin_library_t *dotLayout = loadPlugin(SCHEMIX_GRAPHVIZ_DOT_PLUGIN,
                                                   "gvplugin_dot_layout_LTX_library");
        if (!dotLayout)
            return static_cast<GVC_t *>(nullptr);
        GVC_t *made = gvContextPlugins(kNoBuiltins, 0);
        if (made)
            gvAddLibrary(made, dotLayout);
        return made;
    }();
    return gvc;
}

// A label that only sizes a box: Graphviz measures it, the writers draw the real text. A
// backslash would start one of Graphviz's escapes (\N is the node's name), so a slash of the
// same width stands in for it.
std::string sizingText(std::string_view text)
{
    std::string out(text);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// The box's lines as Graphviz should measure them: the title centred, with room for its bold
// face; each row left-aligned, its marks column, its name and its type apart.
std::string boxSizingLabel(const BoxText &box)
{
    std::string label = sizingText(box.title) + "  \\n";
    for (const BoxRow &row : box.rows) {
        if (box.marked)
            label += kMarksColumnText;
        label += sizingText(row.name);
        if (!row.type.empty())
            label += "    " + sizingText(row.type);
        label += "\\l";
    }
    return label;
}

std::string edgeSizingLabel(const model::Relation &relation)
{
    std::string label;
    for (const std::string &line : edgeText(relation))
        label += (label.empty() ? "" : "\\n") + sizingText(line);
    return label;
}

struct GraphCloser {
    void operator()(Agraph_t *graph) const { agclose(graph); }
};
using GraphPointer = std::unique_ptr<Agraph_t, GraphCloser>;

void setDefault(Agraph_t *graph, int kind, const char *name, const char *value)
{
    agattr(graph, kind, const_cast<char *>(name), const_cast<char *>(value));
}

// One connected group of the graph: its nodes and edges, as indexes into the graph's, in order.
struct Group {
    std::vector<std::size_t> nodes;
    std::vector<std::size_t> edges;
};

std::vector<Group> connectedGroups(const model::RelationGraph &graph)
{
    std::vector<std::size_t> root(graph.nodes.size());
    for (std::size_t i = 0; i < root.size(); ++i)
        root[i] = i;
    auto find = [&](std::size_t i) {
        while (root[i] != i)
            i = root[i] = root[root[i]];
        return i;
    };
    for (const model::GraphEdge &edge : graph.edges) {
        const std::size_t a = find(edge.parent), b = find(edge.child);
        if (a != b)
            root[std::max(a, b)] = std::min(a, b);  // a group's root is its first node
    }
    std::vector<Group> groups;
    std::vector<std::size_t> groupOf(graph.nodes.size(), SIZE_MAX);
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        std::size_t &group = groupOf[find(i)];
        if (group == SIZE_MAX) {
            group = groups.size();
            groups.emplace_back();
        }
        groups[group].nodes.push_back(i);
    }
    for (std::size_t e = 0; e < graph.edges.size(); ++e)
        groups[groupOf[find(graph.edges[e].parent)]].edges.push_back(e);
    return groups;
}

// The rank distance of each of the group's edges. A parent with many children would hold them
// all in one long column: it spreads them over a few ranks instead, a dozen or so in each (their
// own children follow them; a child of two such parents goes as far as the farther asks).
std::vector<int> edgeLengths(const model::RelationGraph &graph, const Group &group)
{
    std::map<std::size_t, std::vector<std::size_t>> childrenOf;  // distinct, in order met
    for (const std::size_t e : group.edges) {
        const model::GraphEdge &edge = graph.edges[e];
        std::vector<std::size_t> &children = childrenOf[edge.parent];
        if (edge.child != edge.parent
            && std::find(children.begin(), children.end(), edge.child) == children.end())
            children.push_back(edge.child);
    }
    std::map<std::pair<std::size_t, std::size_t>, int> length;  // (parent, child) -> ranks apart
    for (const auto &[parent, children] : childrenOf) {
        constexpr std::size_t kInOneRank = 10, kMostRanks = 4;
        if (children.size() <= kInOneRank)
            continue;
        const std::size_t ranks = std::min(kMostRanks, (children.size() + kInOneRank - 1) / kInOneRank);
        for (std::size_t i = 0; i < children.size(); ++i)
            length[{parent, children[i]}] = static_cast<int>(1 + i % ranks);
    }
    std::vector<int> lengths;
    for (const std::size_t e : group.edges) {
        const auto found = length.find({graph.edges[e].parent, graph.edges[e].child});
        lengths.push_back(found == length.end() ? 1 : found->second);
    }
    return lengths;
}

// Lays one group out; the places are relative to the group's own bounding box.
std::optional<DiagramLayout> layOutGroup(GVC_t *gvc, const model::RelationGraph &graph, const Group &group,
                                         FieldChoice fields, const char **failure)
{
    GraphPointer g(agopen(const_cast<char *>("layout"), Agdirected, nullptr));
    if (!g) {
        *failure = "the diagram cannot be made";
        return std::nullopt;
    }
    setDefault(g.get(), AGRAPH, "rankdir", "LR");
    setDefault(g.get(), AGRAPH, "nodesep", "0.3");
    setDefault(g.get(), AGRAPH, "ranksep", "0.7");
    if (group.nodes.size() > kLargeGroup) {
        // Fewer network-simplex and crossing-reduction passes: ranking, ordering and placing
        // thousands of files otherwise take many seconds (2,000 files: about 5 against 0.7).
        setDefault(g.get(), AGRAPH, "nslimit", "1");
        setDefault(g.get(), AGRAPH, "nslimit1", "1");
        setDefault(g.get(), AGRAPH, "mclimit", "0.2");
    }
    setDefault(g.get(), AGNODE, "shape", "box");
    setDefault(g.get(), AGNODE, "fontname", "Helvetica");
    setDefault(g.get(), AGNODE, "fontsize", "10");
    setDefault(g.get(), AGNODE, "height", "0.3");
    setDefault(g.get(), AGNODE, "margin", "0.16,0.05");
    Agsym_t *nodeLabel = agattr(g.get(), AGNODE, const_cast<char *>("label"), const_cast<char *>(""));
    setDefault(g.get(), AGEDGE, "fontname", "Helvetica");
    setDefault(g.get(), AGEDGE, "fontsize", "8");
    setDefault(g.get(), AGEDGE, "dir", "both");
    setDefault(g.get(), AGEDGE, "arrowhead", "crowodot");
    setDefault(g.get(), AGEDGE, "arrowtail", "teetee");
    Agsym_t *edgeLabel = agattr(g.get(), AGEDGE, const_cast<char *>("label"), const_cast<char *>(""));
    Agsym_t *edgeLength = agattr(g.get(), AGEDGE, const_cast<char *>("minlen"), const_cast<char *>("1"));

    std::map<std::size_t, Agnode_t *> nodeOf;
    std::vector<Agnode_t *> nodes;
    for (const std::size_t i : group.nodes) {
        const std::string name = "n" + std::to_string(i);
        Agnode_t *node = agnode(g.get(), const_cast<char *>(name.c_str()), 1);
        const std::string label = boxSizingLabel(boxText(graph.nodes[i], fields));
        agxset(node, nodeLabel, const_cast<char *>(label.c_str()));
        nodeOf[i] = node;
        nodes.push_back(node);
    }
    const std::vector<int> lengths = edgeLengths(graph, group);
    std::vector<Agedge_t *> edges;
    for (std::size_t k = 0; k < group.edges.size(); ++k) {
        const model::GraphEdge &edge = graph.edges[group.edges[k]];
        Agedge_t *made = agedge(g.get(), nodeOf[edge.parent], nodeOf[edge.child], nullptr, 1);
        const std::string label = edgeSizingLabel(*edge.relation);
        agxset(made, edgeLabel, const_cast<char *>(label.c_str()));
        if (lengths[k] != 1)
            agxset(made, edgeLength, const_cast<char *>(std::to_string(lengths[k]).c_str()));
        edges.push_back(made);
    }
    if (gvLayout(gvc, g.get(), "dot") != 0) {
        *failure = "the diagram cannot be laid out";
        return std::nullopt;
    }

    // Graphviz measures in points with y growing upward from the bounding box's lower left.
    const boxf bounds = GD_bb(g.get());
    auto place = [&](pointf p) { return Point{p.x - bounds.LL.x, bounds.UR.y - p.y}; };
    DiagramLayout layout;
    layout.width = bounds.UR.x - bounds.LL.x;
    layout.height = bounds.UR.y - bounds.LL.y;
    for (Agnode_t *node : nodes) {
        const Point centre = place(ND_coord(node));
        const double width = ND_width(node) * 72, height = ND_height(node) * 72;
        layout.boxes.push_back(BoxPlace{centre.x - width / 2, centre.y - height / 2, width, height});
    }
    bool complete = true;
    for (Agedge_t *edge : edges) {
        EdgePlace &placed = layout.edges.emplace_back();
        if (!ED_spl(edge) || ED_spl(edge)->size == 0) {
            complete = false;
            continue;
        }
        const bezier &curve = ED_spl(edge)->list[0];
        for (int p = 0; p < curve.size; ++p)
            placed.curve.push_back(place(curve.list[p]));
        placed.hasArrow = curve.eflag != 0;
        if (placed.hasArrow)
            placed.arrowTip = place(curve.ep);
        placed.hasTail = curve.sflag != 0;
        if (placed.hasTail)
            placed.tailTip = place(curve.sp);
        if (ED_label(edge)) {
            placed.labelCentre = place(ED_label(edge)->pos);
            placed.labelWidth = ED_label(edge)->dimen.x;
            placed.labelHeight = ED_label(edge)->dimen.y;
        }
    }
    gvFreeLayout(gvc, g.get());
    if (!complete) {
        *failure = "the diagram lost an arrow in its layout";
        return std::nullopt;
    }
    return layout;
}

// Where each group's picture goes (its top left corner) within `limit` points across: the
// tallest first, each at the lowest place along the skyline of those placed.
std::vector<Point> packGroupsWithin(const std::vector<DiagramLayout> &pictures, double gap, double limit,
                                    double *width, double *height)
{
    std::vector<std::size_t> order(pictures.size());
    double widest = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        order[i] = i;
        widest = std::max(widest, pictures[i].width + gap);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return pictures[a].height > pictures[b].height; });
    limit = std::max(limit, widest);
    struct Step {
        double x, width, top;  // the skyline: from x, over width, the lowest free y is top
    };
    std::vector<Step> skyline{{0, limit, 0}};
    std::vector<Point> corners(pictures.size());
    *width = 0;
    *height = 0;
    for (const std::size_t i : order) {
        const double w = pictures[i].width + gap, h = pictures[i].height + gap;
        double bestTop = 1e300, bestX = 0;
        for (std::size_t s = 0; s < skyline.size(); ++s) {
            const double x = skyline[s].x;
            if (x + w > limit + 1e-6 && x > 0)
                break;
            double top = 0;
            for (std::size_t t = s; t < skyline.size() && skyline[t].x < x + w - 1e-6; ++t)
                top = std::max(top, skyline[t].top);
            if (top < bestTop - 1e-6) {
                bestTop = top;
                bestX = x;
            }
        }
        corners[i] = Point{bestX, bestTop};
        *width = std::max(*width, bestX + pictures[i].width);
        *height = std::max(*height, bestTop + pictures[i].height);
        // The skyline under [bestX, bestX + w) rises to bestTop + h.
        std::vector<Step> next;
        for (const Step &step : skyline) {
            const double end = step.x + step.width;
            if (end <= bestX + 1e-6 || step.x >= bestX + w - 1e-6) {
                next.push_back(step);
                continue;
            }
            if (step.x < bestX)
                next.push_back({step.x, bestX - step.x, step.top});
            if (end > bestX + w)
                next.push_back({bestX + w, end - (bestX + w), step.top});
        }
        next.push_back({bestX, w, bestTop + h});
        std::sort(next.begin(), next.end(), [](const Step &a, const Step &b) { return a.x < b.x; });
        skyline = std::move(next);
    }
    return corners;
}

// The groups packed into a picture about 4 by 3, or as wide as the widest group when that takes
// much less room: when one group is most of the dictionary, the others go below it.
std::vector<Point> packGroups(const std::vector<DiagramLayout> &pictures, double gap, double *width,
                              double *height)
{
    double area = 0;
    for (const DiagramLayout &picture : pictures)
        area += (picture.width + gap) * (picture.height + gap);
    std::vector<Point> best;
    double bestRoom = 0;  // with the gaps around each group, which a single column has fewer of
    for (const double limit : {std::sqrt(area * 4 / 3), 0.0}) {
        double w = 0, h = 0;
        std::vector<Point> corners = packGroupsWithin(pictures, gap, limit, &w, &h);
        const double room = (w + gap) * (h + gap);
        if (best.empty() || room < 0.6 * bestRoom) {
            bestRoom = room;
            best = std::move(corners);
            *width = w;
            *height = h;
        }
    }
    return best;
}

}  // namespace

EndMarks parentEndMarks(Point base, Point tip)
{
    EndMarks marks;
    const double dx = tip.x - base.x, dy = tip.y - base.y;
    const double length = std::hypot(dx, dy);
    if (length <= 0)
        return marks;
    const double ux = dx / length, uy = dy / length, half = 4;
    marks.segments.push_back({base, tip});
    for (const double at : {0.3, 0.7}) {
        const Point middle{base.x + dx * at, base.y + dy * at};
        marks.segments.push_back(
            {{middle.x - uy * half, middle.y + ux * half}, {middle.x + uy * half, middle.y - ux * half}});
    }
    return marks;
}

EndMarks childEndMarks(Point base, Point tip)
{
    EndMarks marks;
    const double dx = tip.x - base.x, dy = tip.y - base.y;
    const double length = std::hypot(dx, dy);
    if (length <= 0)
        return marks;
    const double ux = dx / length, uy = dy / length, spread = 4.5;
    // The foot takes the part of the gap next to the box, the circle the rest.
    const double foot = std::min(length, 10.0);
    const Point heel{tip.x - ux * foot, tip.y - uy * foot};
    marks.segments.push_back({base, tip});
    marks.segments.push_back({heel, {tip.x - uy * spread, tip.y + ux * spread}});
    marks.segments.push_back({heel, {tip.x + uy * spread, tip.y - ux * spread}});
    const double rest = length - foot;
    if (rest > 2)
        marks.circles.push_back(
            {{base.x + ux * rest / 2, base.y + uy * rest / 2}, std::min(rest / 2 - 0.5, 3.5)});
    return marks;
}

std::string graphvizVersion()
{
    // A context without plugins knows the library's version and loads nothing.
    GVC_t *bare = gvContextPlugins(kNoBuiltins, 0);
    if (!bare)
        return "Graphviz (unknown version)";
    std::string version = std::string("Graphviz ") + gvcVersion(bare);
    gvFreeContext(bare);
    return version;
}

std::optional<DiagramLayout> layOut(const model::RelationGraph &graph, FieldChoice fields, std::string *problem)
{
    graphvizMessages().clear();
    GVC_t *gvc = context();
    auto fail = [&](const char *what) -> std::optional<DiagramLayout> {
        if (problem)
            *problem = std::string(what) + (graphvizMessages().empty() ? "" : ": " + graphvizMessages());
        return std::nullopt;
    };
    if (!gvc)
        return fail("Graphviz's layout plugin could not be loaded");
    const std::vector<Group> groups = connectedGroups(graph);
    std::vector<DiagramLayout> pictures;
    for (const Group &group : groups) {
        const char *failure = nullptr;
        std::optional<DiagramLayout> picture = layOutGroup(gvc, graph, group, fields, &failure);
        if (!picture)
            return fail(failure);
        pictures.push_back(std::move(*picture));
    }
    constexpr double kMargin = 4, kGap = 24;
    double width = 0, height = 0;
    const std::vector<Point> corners = packGroups(pictures, kGap, &width, &height);
    DiagramLayout layout;
    layout.width = width + 2 * kMargin;
    layout.height = height + 2 * kMargin;
    layout.boxes.resize(graph.nodes.size());
    layout.edges.resize(graph.edges.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const double dx = corners[g].x + kMargin, dy = corners[g].y + kMargin;
        auto moved = [&](Point p) { return Point{p.x + dx, p.y + dy}; };
        for (std::size_t k = 0; k < groups[g].nodes.size(); ++k) {
            BoxPlace box = pictures[g].boxes[k];
            box.x += dx;
            box.y += dy;
            layout.boxes[groups[g].nodes[k]] = box;
        }
        for (std::size_t k = 0; k < groups[g].edges.size(); ++k) {
            EdgePlace edge = std::move(pictures[g].edges[k]);
            for (Point &p : edge.curve)
                p = moved(p);
            edge.arrowTip = moved(edge.arrowTip);
            edge.tailTip = moved(edge.tailTip);
            edge.labelCentre = moved(edge.labelCentre);
            layout.edges[groups[g].edges[k]] = std::move(edge);
        }
    }
    return layout;
}

}  // namespace schemix::writers
