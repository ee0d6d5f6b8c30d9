// The diagram benchmark: how long the relations diagram of a dictionary's most connected file
// takes to lay out (Graphviz's dot, in-process) and to draw as SVG, next to reading the whole
// dictionary from its store in the same run; the picture of the whole dictionary; and the
// pictures of every file's neighbourhood as the documentation draws them, against Graphviz
// itself parsing the DOT text of the same graphs, laying it out and rendering its own SVG (what
// `dot -Tsvg` does, without starting a process). It measures and reports; it asserts no time.
//
// Usage: schemix-diagram-bench STOREDIR [DEPTH]   (DEPTH default 2)
#include "model/relation_graph.h"
#include "model/store_reader.h"
#include "store/table.h"
#include "writers/diagram_layout.h"
#include "writers/diagram_svg.h"
#include "writers/diagram_writer.h"

#include <gvc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The shortest of `runs` timings of `work`, in milliseconds.
template <typename Work>
double bestMilliseconds(int runs, Work work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char **argv)
{
    using namespace schemix;
    if (argc < 2) {
        std::fprintf(stderr, "usage: schemix-diagram-bench STOREDIR [DEPTH]\n");
        return 2;
    }
    const std::string store = (std::filesystem::path(argv[1]) / store::storeFileName()).string();
    const int depth = argc > 2 ? std::atoi(argv[2]) : 2;
    std::string problem;
    auto dictionary = model::readDictionary(store, &problem);
    if (!dictionary) {
        std::fprintf(stderr, "schemix-diagram-bench: %s\n", problem.c_str());
        return 1;
    }
    constexpr int kRuns = 20;
    const double readMs = bestMilliseconds(kRuns, [&] { dictionary = model::readDictionary(store, &problem); });
    const model::RelationMap relations(*dictionary);
    const model::File *centre = relations.mostConnected();
    if (!centre) {
        std::fprintf(stderr, "schemix-diagram-bench: the dictionary has no file\n");
        return 1;
    }
    model::RelationGraph graph;
    const double selectMs = bestMilliseconds(kRuns, [&] { graph = relations.neighbourhood(*centre, depth); });
    bool laidOut = true;
    const double layoutMs = bestMilliseconds(kRuns, [&] {
        laidOut = writers::layOut(graph, writers::FieldChoice::All, &problem).has_value();
    });
    if (!laidOut) {
        std::fprintf(stderr, "schemix-diagram-bench: %s\n", problem.c_str());
        return 1;
    }
    std::size_t svgBytes = 0;
    const double svgMs = bestMilliseconds(kRuns, [&] { svgBytes = writers::diagramSvg(graph)->size(); });
    std::printf("dictionary: %zu files, %zu relations; read from the store in %.1f ms (baseline)\n",
                dictionary->files.size(), dictionary->relations.size(), readMs);
    std::printf("most connected file: %s, depth %d: %zu files, %zu relations\n", centre->label.c_str(), depth,
                graph.nodes.size(), graph.edges.size());
    std::printf("  choose the files:   %8.2f ms  ratio %.2f\n", selectMs, selectMs / readMs);
    std::printf("  layout (Graphviz):  %8.2f ms  ratio %.2f\n", layoutMs, layoutMs / readMs);
    std::printf("  layout and SVG:     %8.2f ms  ratio %.2f  (%zu bytes)\n", svgMs, svgMs / readMs, svgBytes);

    const model::RelationGraph whole = relations.whole();
    std::optional<writers::DiagramLayout> wholeLayout;
    const double wholeMs = bestMilliseconds(3, [&] { wholeLayout = writers::layOut(whole); });
    if (!wholeLayout) {
        std::fprintf(stderr, "schemix-diagram-bench: the whole dictionary cannot be laid out\n");
        return 1;
    }
    std::printf("whole dictionary: %zu files, %zu relations\n", whole.nodes.size(), whole.edges.size());
    std::printf("  layout (Graphviz):  %8.2f ms  ratio %.2f  (%.0f by %.0f points)\n", wholeMs,
                wholeMs / readMs, wholeLayout->width, wholeLayout->height);

    // Every file's neighbourhood at depth 1 with the key fields, as the documentation's pages
    // have it; the floor hands Graphviz the DOT text of the same graphs to parse, lay out and
    // render as SVG with its own plugins.
    std::vector<model::RelationGraph> pages;
    for (const model::File &file : dictionary->files)
        pages.push_back(relations.neighbourhood(file, 1));
    writers::DiagramOptions keys;
    keys.fields = writers::FieldChoice::Keys;
    const double pagesMs = bestMilliseconds(3, [&] {
        for (const model::RelationGraph &page : pages)
            svgBytes += writers::diagramSvg(page, keys)->size();
    });
    GVC_t *graphviz = gvContext();
    const double floorMs = bestMilliseconds(3, [&] {
        for (const model::RelationGraph &page : pages) {
            std::ostringstream dot;
            writers::writeDot(dot, page, keys);
            Agraph_t *graph = agmemread(dot.str().c_str());
            char *svg = nullptr;
            unsigned int length = 0;
            if (graph && gvLayout(graphviz, graph, "dot") == 0) {
                gvRenderData(graphviz, graph, "svg", &svg, &length);
                gvFreeRenderData(svg);
                gvFreeLayout(graphviz, graph);
            }
            if (graph)
                agclose(graph);
        }
    });
    gvFreeContext(graphviz);
    std::printf("every file's neighbourhood (%zu pictures, key fields):\n", pages.size());
    std::printf("  DOT text parsed, laid out, rendered by Graphviz (floor): %8.1f ms\n", floorMs);
    std::printf("  laid out and drawn by Schemix:                           %8.1f ms  ratio %.2f\n", pagesMs,
                pagesMs / floorMs);
    return 0;
}
