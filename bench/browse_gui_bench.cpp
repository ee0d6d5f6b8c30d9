// The browse benchmark through the real windows, offscreen: what a move costs from the key
// event to the repainted list, as the user waits for it. It opens the Fields browse from the
// frame's menu on a small dictionary (the baseline) and on one of 32,767 fields, and the Files
// and Fields and Files and Keys browses on the large one, where it moves the file list onto its
// first and onto its last file. It reports medians, ratios and the 16 ms a held key allows per
// step (the rate of a display); it asserts no time.
//
// Usage: schemix-browse-gui-bench SMALL.txd LARGE.txd   (bench/run-browse-gui-bench makes both)
#include "browse/gui/browse_window.h"
#include "window_bench.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace schemix;
using bench::importDictionary;
using bench::Imported;
using bench::settle;
using bench::TemporaryDirectory;
using browse::BrowseWindow;
using browse::QtListControl;

namespace {

constexpr int kRepeats = 200;
constexpr double kFrameMs = 16.0;

void key(QtListControl &list, Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(list.view(), &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers);
    QApplication::sendEvent(list.view(), &release);
}

struct Figures {
    double median = 0;
    double p90 = 0;
};

// Times `step` (the key and what it sets off, up to the repainted widget) kRepeats times, each
// after an untimed `prepare`.
Figures measure(const std::function<void()> &prepare, const std::function<void()> &step, QWidget &painted)
{
    std::vector<double> ms;
    for (int i = 0; i < kRepeats; ++i) {
        prepare();
        settle();
        const auto start = std::chrono::steady_clock::now();
        step();
        settle();
        const QPixmap picture = painted.grab();
        const auto end = std::chrono::steady_clock::now();
        (void)picture;
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10]};
}

BrowseWindow *openBrowse(shell::AppFrame &frame, const char *action)
{
    frame.findChild<QAction *>(QLatin1String(action))->trigger();
    auto *window = qobject_cast<BrowseWindow *>(frame.documents()->subWindowList().last()->widget());
    for (int i = 0; i < 100 && window->list(0).sortOrder() == 0; ++i)
        QCoreApplication::processEvents();
    settle();
    return window;
}

struct Move {
    const char *name;
    std::function<void(QtListControl &)> prepare;
    std::function<void(QtListControl &, BrowseWindow &)> step;
};

const std::vector<Move> &moves()
{
    static const std::vector<Move> list = {
        {"one row down at the page edge",
         [](QtListControl &l) {
             key(l, Qt::Key_Home, Qt::ControlModifier);
             key(l, Qt::Key_End);
         },
         [](QtListControl &l, BrowseWindow &) { key(l, Qt::Key_Down); }},
        {"page down", [](QtListControl &l) { key(l, Qt::Key_Home, Qt::ControlModifier); },
         [](QtListControl &l, BrowseWindow &) { key(l, Qt::Key_PageDown); }},
        {"to the bottom", [](QtListControl &l) { key(l, Qt::Key_Home, Qt::ControlModifier); },
         [](QtListControl &l, BrowseWindow &) { key(l, Qt::Key_End, Qt::ControlModifier); }},
        {"to the top", [](QtListControl &l) { key(l, Qt::Key_End, Qt::ControlModifier); },
         [](QtListControl &l, BrowseWindow &) { key(l, Qt::Key_Home, Qt::ControlModifier); }},
        {"page rebuild (window regains the focus)", [](QtListControl &l) { key(l, Qt::Key_PageDown); },
         [](QtListControl &, BrowseWindow &w) { w.frame().regainedFocus(); }},
    };
    return list;
}

std::vector<Figures> fieldsMoves(shell::AppFrame &frame, const std::string &dictionary, std::int64_t &records)
{
    TemporaryDirectory directory("schemix-gui-bench");
    std::vector<Figures> figures;
    const Imported imported = importDictionary(dictionary);
    if (!imported.completed)
        return figures;
    records = imported.fields;
    BrowseWindow *window = openBrowse(frame, "actionFields");
    QtListControl &list = window->listControl(0);
    for (const Move &move : moves())
        figures.push_back(measure([&] { move.prepare(list); }, [&] { move.step(list, *window); }, list));
    frame.documents()->closeAllSubWindows();
    settle();
    return figures;
}

void parentMoves(shell::AppFrame &frame, const char *action, const char *title)
{
    BrowseWindow *window = openBrowse(frame, action);
    QtListControl &files = window->listControl(0);
    // Onto the first file from the last, and onto the last from the first; the window is
    // repainted with its child lists.
    const Figures first = measure([&] { key(files, Qt::Key_End, Qt::ControlModifier); },
                                  [&] { key(files, Qt::Key_Home, Qt::ControlModifier); }, *window);
    const Figures last = measure([&] { key(files, Qt::Key_Home, Qt::ControlModifier); },
                                 [&] { key(files, Qt::Key_End, Qt::ControlModifier); }, *window);
    const Figures down = measure([&] { key(files, Qt::Key_Home, Qt::ControlModifier); },
                                 [&] { key(files, Qt::Key_Down); }, *window);
    std::printf("%-16s onto the first file %7.2f ms (p90 %6.2f)   onto the last %7.2f ms (p90 %6.2f)   "
                "last/first %5.2f   one row down %6.2f ms   %s\n",
                title, first.median, first.p90, last.median, last.p90, last.median / first.median, down.median,
                std::max({first.median, last.median, down.median}) <= kFrameMs ? "within 16 ms" : "OVER 16 ms");
    frame.documents()->closeAllSubWindows();
    settle();
}

}  // namespace

int main(int argc, char **argv)
{
    std::string small, large;
    if (!bench::readDictionaries(argc, argv, "schemix-browse-gui-bench", small, large))
        return 2;
    QApplication application(argc, argv);
    bench::BenchFrame program;
    shell::AppFrame &frame = program.frame();

    std::int64_t smallRecords = 0, largeRecords = 0;
    const std::vector<Figures> baseline = fieldsMoves(frame, small, smallRecords);
    const std::vector<Figures> figures = fieldsMoves(frame, large, largeRecords);
    if (baseline.size() != moves().size() || figures.size() != moves().size()) {
        std::fprintf(stderr, "schemix-browse-gui-bench: an import did not complete\n");
        return 1;
    }
    std::printf("Fields browse, from the key event to the repainted list, median of %d (p90):\n", kRepeats);
    std::printf("%-42s %10lld fields %10lld fields   ratio   16 ms\n", "",
                static_cast<long long>(smallRecords), static_cast<long long>(largeRecords));
    for (std::size_t i = 0; i < moves().size(); ++i)
        std::printf("%-42s %7.2f ms (%5.2f) %7.2f ms (%5.2f)   %5.2f   %s\n", moves()[i].name,
                    baseline[i].median, baseline[i].p90, figures[i].median, figures[i].p90,
                    figures[i].median / baseline[i].median, figures[i].median <= kFrameMs ? "within" : "OVER");

    TemporaryDirectory directory("schemix-gui-bench");
    const Imported imported = importDictionary(large);
    if (!imported.completed) {
        std::fprintf(stderr, "schemix-browse-gui-bench: the import of %s did not complete\n", large.c_str());
        return 1;
    }
    std::printf("\nParent moves on %d files, %d fields and %d keys, to the repainted window, median of %d:\n",
                imported.files, imported.fields, imported.keys, kRepeats);
    parentMoves(frame, "actionFilesAndFields", "Files and Fields");
    parentMoves(frame, "actionFilesAndKeys", "Files and Keys");
    return 0;
}
