#include "writers/diagram_layout.h"

#include "writers/diagram_writer.h"

#include <gvc.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include <dlfcn.h>

namespace schemix::writers {

namespace {

// Graphviz's contexts are made with no plugin of their own; the one that lays out gets its
// plugin added (context()).
const lt_symlist_t kNoBuiltins[] = {{nullptr, nullptr}};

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
// same width stands in for it; the title gets room for its bold face.
std::string sizingText(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text)
        out += c == '\\' ? '/' : c == '"' ? '\'' : c;
    return out;
}

std::string layoutDot(const model::RelationGraph &graph)
{
    std::ostringstream dot;
    dot << "digraph layout {\n"
           "graph [rankdir=LR, nodesep=0.3, ranksep=0.7];\n"
           "node [shape=box, fontname=\"Helvetica\", fontsize=10, height=0.3, margin=\"0.16,0.05\"];\n"
           "edge [fontname=\"Helvetica\", fontsize=8];\n";
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        const BoxText box = boxText(graph.nodes[i]);
        dot << 'n' << i << " [label=" << sizingText(box.title) << "  \\n";
        for (const std::string &line : box.lines)
            dot << sizingText(line).substr(1) << "\\l";
        dot << "\"];\n";
    }
    for (std::size_t i = 0; i < graph.edges.size(); ++i) {
        const model::GraphEdge &edge = graph.edges[i];
        dot << 'n' << edge.parent << " -> n" << edge.child << " [index=" << i << ", label=\"";
        bool first = true;
        for (const std::string &line : edgeText(*edge.relation)) {
            dot << (first ? "" : "\\n") << sizingText(line).substr(1);
            first = false;
        }
        dot << "\"];\n";
    }
    dot << "}\n";
    return dot.str();
}

struct GraphCloser {
    void operator()(Agraph_t *graph) const { agclose(graph); }
};

}  // namespace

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

std::optional<DiagramLayout> layOut(const model::RelationGraph &graph, std::string *problem)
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
    const std::string dot = layoutDot(graph);
    std::unique_ptr<Agraph_t, GraphCloser> g(agmemread(dot.c_str()));
    if (!g)
        return fail("the diagram does not parse");
    if (gvLayout(gvc, g.get(), "dot") != 0)
        return fail("the diagram cannot be laid out");

    // Graphviz measures in points with y growing upward from the bounding box's lower left.
    const boxf bounds = GD_bb(g.get());
    const double margin = 4;
    auto place = [&](pointf p) { return Point{p.x - bounds.LL.x + margin, bounds.UR.y - p.y + margin}; };
    DiagramLayout layout;
    layout.width = bounds.UR.x - bounds.LL.x + 2 * margin;
    layout.height = bounds.UR.y - bounds.LL.y + 2 * margin;
    layout.boxes.resize(graph.nodes.size());
    layout.edges.resize(graph.edges.size());
    std::size_t edgeIndex = 0;
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        const std::string name = "n" + std::to_string(i);
        Agnode_t *node = agnode(g.get(), const_cast<char *>(name.c_str()), 0);
        if (!node)
            continue;
        const Point centre = place(ND_coord(node));
        const double width = ND_width(node) * 72, height = ND_height(node) * 72;
        layout.boxes[i] = BoxPlace{centre.x - width / 2, centre.y - height / 2, width, height};
    }
    // Each edge carries its place in graph.edges as the attribute "index".
    for (Agnode_t *node = agfstnode(g.get()); node; node = agnxtnode(g.get(), node))
        for (Agedge_t *edge = agfstout(g.get(), node); edge; edge = agnxtout(g.get(), edge)) {
            const char *indexText = agget(edge, const_cast<char *>("index"));
            const std::size_t index = indexText ? std::strtoul(indexText, nullptr, 10) : layout.edges.size();
            if (index >= layout.edges.size() || !ED_spl(edge) || ED_spl(edge)->size == 0)
                continue;
            EdgePlace &placed = layout.edges[index];
            const bezier &curve = ED_spl(edge)->list[0];
            for (int p = 0; p < curve.size; ++p)
                placed.curve.push_back(place(curve.list[p]));
            placed.hasArrow = curve.eflag != 0;
            if (placed.hasArrow)
                placed.arrowTip = place(curve.ep);
            if (ED_label(edge))
                placed.labelCentre = place(ED_label(edge)->pos);
            ++edgeIndex;
        }
    gvFreeLayout(gvc, g.get());
    if (edgeIndex != layout.edges.size())
        return fail("the diagram lost an arrow in its layout");
    return layout;
}

}  // namespace schemix::writers
