// The Find benchmark through the real window, offscreen: one keystroke in the search field, from
// the key event to the repainted result list, as the user waits for it. On a small dictionary
// (the baseline) and on the largest valid one it opens Find from the frame's menu and types the
// last letter of queries of 1, 3 and 8 characters (the field holding the letters before it), and
// reports medians, the large/small ratio and the 16 ms a display allows per frame. It measures
// and reports; it asserts no time.
//
// Usage: schemix-find-window-bench SMALL.txd LARGE.txd   (bench/run-find-bench makes both)
#include "shell/find_window.h"
#include "store/table.h"
#include "window_bench.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace schemix;
using bench::settle;
using bench::TemporaryDirectory;

namespace {

constexpr int kRepeats = 51;
constexpr double kFrameMs = 16.0;
constexpr int kLengths[] = {1, 3, 8};

// The words a user types, as they stand after 1, 3 and 8 keystrokes (those of the query core's
// benchmark, so that the two read side by side).
const std::vector<std::string> kWords = {"customer", "quantity", "discount", "invoices",
                                         "shipment", "priority", "category", "balance2"};

void typeLetter(QLineEdit &field, char letter)
{
    const QString text{QLatin1Char(letter)};
    const auto key = static_cast<Qt::Key>(text.toUpper().at(0).unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&field, &release);
}

struct Figures {
    double median[std::size(kLengths)] = {};
    std::size_t results[std::size(kLengths)] = {};  // of the last query of each length
};

// Opens Find on the store of the current directory and times the last keystroke of each query.
bool measureFind(shell::AppFrame &frame, Figures &figures)
{
    frame.findChild<QAction *>(QStringLiteral("actionFind"))->trigger();
    settle();
    const QList<QMdiSubWindow *> documents = frame.documents()->subWindowList();
    auto *find = documents.isEmpty() ? nullptr : qobject_cast<shell::FindWindow *>(documents.last()->widget());
    for (int i = 0; find && !find->hasIndex() && i < 100; ++i)
        QCoreApplication::processEvents();
    if (!find || !find->hasIndex())
        return false;
    QLineEdit &field = *find->queryField();
    QTreeView &list = *find->resultList();
    for (std::size_t l = 0; l < std::size(kLengths); ++l) {
        const auto length = static_cast<std::size_t>(kLengths[l]);
        std::vector<double> ms;
        for (int i = 0; i < kRepeats; ++i) {
            const std::string &word = kWords[static_cast<std::size_t>(i) % kWords.size()];
            field.setText(QString::fromStdString(word.substr(0, length - 1)));  // untimed
            settle();
            (void)list.grab();
            const auto start = std::chrono::steady_clock::now();
            typeLetter(field, word[length - 1]);
            settle();
            const QPixmap picture = list.grab();
            const auto end = std::chrono::steady_clock::now();
            (void)picture;
            ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        std::sort(ms.begin(), ms.end());
        figures.median[l] = ms[ms.size() / 2];
        figures.results[l] = find->results().size();
    }
    frame.documents()->closeAllSubWindows();
    settle();
    return true;
}

bool run(shell::AppFrame &frame, const std::string &dictionary, Figures &figures, std::int32_t &fields)
{
    TemporaryDirectory directory("schemix-find-window-bench");
    const bench::Imported imported = bench::importDictionary(dictionary);
    fields = imported.completed ? imported.fields : -1;
    if (fields < 0) {
        std::fprintf(stderr, "schemix-find-window-bench: the import of %s did not complete\n",
                     dictionary.c_str());
        return false;
    }
    if (!measureFind(frame, figures)) {
        std::fprintf(stderr, "schemix-find-window-bench: the Find window did not open with its index\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string small, large;
    if (!bench::readDictionaries(argc, argv, "schemix-find-window-bench", small, large))
        return 2;
    QApplication application(argc, argv);
    bench::BenchFrame program;
    shell::AppFrame &frame = program.frame();

    Figures baseline, figures;
    std::int32_t smallFields = 0, largeFields = 0;
    if (!run(frame, small, baseline, smallFields) || !run(frame, large, figures, largeFields))
        return 1;
    std::printf("\nThe Find window, one keystroke from the key event to the repainted result list, median of %d:\n",
                kRepeats);
    std::printf("%-22s %10d fields %11d fields   ratio   16 ms\n", "", smallFields, largeFields);
    for (std::size_t l = 0; l < std::size(kLengths); ++l)
        std::printf("%d-character query%-5s %7.2f ms (%3zu) %8.2f ms (%3zu)   %5.2f   %s\n", kLengths[l], "",
                    baseline.median[l], baseline.results[l], figures.median[l], figures.results[l],
                    figures.median[l] / baseline.median[l], figures.median[l] <= kFrameMs ? "within" : "OVER");
    std::printf("(in brackets: the results shown for the last query of that length)\n");
    return 0;
}
