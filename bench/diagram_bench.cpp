// The diagram benchmark: how long the relations diagram of a dictionary's most connected file
// takes to lay out (Graphviz's dot, in-process) and to draw as SVG, next to reading the whole
// dictionary from its store in the same run. It measures and reports; it asserts no time.
//
// Usage: schemix-diagram-bench STOREDIR [DEPTH]   (DEPTH default 2)
#include "model/relation_graph.h"
#include "model/store_reader.h"
#include "store/table.h"
#include "writers/diagram_layout.h"
#include "writers/diagram_svg.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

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
    return 0;
}
