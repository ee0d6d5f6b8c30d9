// The Find benchmark's measuring program: on the stores of two imported dictionaries, how long
// the index takes to build and store (the import's extra end step), to load, and how long a
// keystroke takes to give the first page of results, for queries of 1, 3 and 8 characters.
// It measures and reports; it asserts no time. Run by bench/run-find-bench.
//
// Usage: schemix-find-bench SMALL_STORE LARGE_STORE
#include "find/find_index.h"
#include "find/find_query.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace schemix;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPage = 50;  // results in the first page of the Find window
constexpr int kRepeats = 51;

double millisecondsOf(const std::function<void()> &action)
{
    const auto start = Clock::now();
    action();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The words a user types, as they stand after 1, 3 and 8 keystrokes.
const std::vector<std::string> kWords = {"customer", "quantity", "discount", "invoices",
                                         "shipment", "priority", "category", "balance2"};

struct Store {
    std::string path;
    std::unique_ptr<store::Snapshot> snapshot;
    std::optional<find::FindIndex> index;
};

bool openStore(Store &store)
{
    std::string problem;
    store.snapshot = store::Snapshot::open(store.path, &problem);
    if (!store.snapshot) {
        std::fprintf(stderr, "schemix-find-bench: cannot open %s: %s\n", store.path.c_str(), problem.c_str());
        return false;
    }
    store.index = find::FindIndex::load(*store.snapshot, &problem);
    if (!store.index || !store.index->wasStored()) {
        std::fprintf(stderr, "schemix-find-bench: %s has no stored index: %s\n", store.path.c_str(),
                     problem.c_str());
        return false;
    }
    return true;
}

// The end step as the import runs it: the index built from the tables and packed (storing it is
// one row more in the import's transaction).
double buildMilliseconds(Store &store)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        std::string problem;
        times.push_back(millisecondsOf([&] { find::indexToStore(*store.snapshot, &problem); }));
    }
    return median(times);
}

double loadMilliseconds(Store &store)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i)
        times.push_back(millisecondsOf([&] { find::FindIndex::load(*store.snapshot, nullptr); }));
    return median(times);
}

double keystrokeMilliseconds(const find::FindIndex &index, const std::vector<std::string> &queries,
                             std::size_t *results)
{
    std::vector<double> times;
    *results = 0;
    for (int r = 0; r < kRepeats; ++r)
        for (const std::string &query : queries) {
            std::size_t count = 0;
            times.push_back(millisecondsOf([&] { count = find::runQuery(index, {query, kPage}).size(); }));
            *results += count;
        }
    *results /= kRepeats;
    return median(times);
}

std::vector<std::string> prefixes(std::size_t length)
{
    std::vector<std::string> out;
    for (const std::string &word : kWords)
        out.push_back(word.substr(0, length));
    return out;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: schemix-find-bench SMALL_STORE LARGE_STORE\n");
        return 2;
    }
    Store small{argv[1], {}, {}};
    Store large{argv[2], {}, {}};
    if (!openStore(small) || !openStore(large))
        return 1;

    std::size_t words = 0;
    for (auto kind :
         {find::FindKind::File, find::FindKind::Field, find::FindKind::Key, find::FindKind::Relation})
        words += large.index->wholeNames(kind).size() + large.index->laterWords(kind).size();
    std::printf("index: %zu entries, %zu texts, %zu name words (large); %zu entries (small)\n",
                large.index->entries().size(), large.index->texts().size(), words,
                small.index->entries().size());
    const double buildSmall = buildMilliseconds(small);
    const double buildLarge = buildMilliseconds(large);
    std::printf("build and store in the import's transaction: small %.2f ms, large %.2f ms\n", buildSmall,
                buildLarge);
    std::printf("load (first keystroke of a new window): small %.2f ms, large %.2f ms\n",
                loadMilliseconds(small), loadMilliseconds(large));

    std::printf("\nkeystroke to first page (%zu results), median of %d runs of %zu words:\n", kPage, kRepeats,
                kWords.size());
    std::printf("  %-26s %10s %10s %8s %14s\n", "query", "small ms", "large ms", "ratio", "results s/l");
    auto report = [&](const std::string &name, const std::vector<std::string> &queries) {
        std::size_t smallResults = 0, largeResults = 0;
        const double s = keystrokeMilliseconds(*small.index, queries, &smallResults);
        const double l = keystrokeMilliseconds(*large.index, queries, &largeResults);
        std::printf("  %-26s %10.3f %10.3f %8.2f %8zu/%zu\n", name.c_str(), s, l, l / s,
                    smallResults / queries.size(), largeResults / queries.size());
    };
    report("1 character", prefixes(1));
    report("3 characters", prefixes(3));
    report("8 characters", prefixes(8));
    std::printf("worst cases (not in the targets):\n");
    report("8, inside words only", {"ustomerl", "uantityh", "iscountn"});
    report("2, no match", {"qz", "jx", "zq"});
    report("2 words", {"number cus", "date inv", "code ord"});
    report("prefix:label", {"rhd:num", "blc:dat", "wab:cod"});
    return 0;
}
