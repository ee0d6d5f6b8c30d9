// The browse benchmark: what one move of a list costs through the list engine, on a small and on
// a large table, and what a change of the parent's highlight costs a linked window, on the first
// and on the last file of a large dictionary. It measures and reports ratios between figures of
// the same run; it asserts no time.
//
// Usage: schemix-browse-bench DICTIONARY.txd
//   The dictionary is imported into a store in a temporary directory (bench/run-browse-bench
//   generates one of 32,767 fields and 10,000 keys). The engine's tables are built by the
//   benchmark itself.
#include "browse/core/browse_definition.h"
#include "import/import_to_end.h"
#include "platform/core/runtime.h"
#include "store/globals.h"
#include "support/fake_frame_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace schemix;
using namespace schemix::browse;

namespace {

constexpr int kPageSize = 20;
constexpr int kRepeats = 300;

// Events posted while one is handled, delivered after it, as the window's event loop does.
class EventQueue {
public:
    void post(std::function<void()> event) { m_events.push_back(std::move(event)); }
    void run()
    {
        while (!m_events.empty()) {
            auto event = std::move(m_events.front());
            m_events.pop_front();
            event();
        }
    }

private:
    std::deque<std::function<void()>> m_events;
};

class BenchControl : public ListControl {
public:
    BenchControl(EventQueue &queue, int page) : m_queue(queue), m_page(page) {}
    std::function<void(ListEvent)> deliver;
    std::function<int()> rowCount = [] { return 0; };
    int highlighted = 0;

    int pageSize() const override { return m_page; }
    int highlightedRow() const override { return highlighted <= rowCount() ? highlighted : 0; }
    void highlightRow(int row) override { highlighted = row >= 1 && row <= rowCount() ? row : 0; }
    double thumb() const override { return m_thumb; }
    void setThumb(double position) override { m_thumb = position; }
    AlertedKey lastAlertedKey() const override { return AlertedKey::None; }
    void postEvent(ListEvent event) override
    {
        m_queue.post([this, event] { deliver(event); });
    }
    void setEnabled(bool) override {}
    bool isEnabled() const override { return true; }
    void rowsChanged() override {}
    void setBusy(bool) override {}

private:
    EventQueue &m_queue;
    int m_page;
    double m_thumb = 0;
};

using Clock = std::chrono::steady_clock;

// The median of `repeats` timings of action(), in microseconds; prepare() runs untimed before each.
double medianMicros(const std::function<void()> &prepare, const std::function<void()> &action,
                    int repeats = kRepeats)
{
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(repeats));
    for (int i = 0; i < repeats; ++i) {
        prepare();
        const auto start = Clock::now();
        action();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + repeats / 2, times.end());
    return times[static_cast<std::size_t>(repeats / 2)];
}

// A fresh directory for one store, current while the object lives.
class TemporaryStore {
public:
    TemporaryStore() : m_previous(std::filesystem::current_path())
    {
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() / ("schemix-bench-" + std::to_string(random()));
        std::filesystem::create_directories(m_path);
        std::filesystem::current_path(m_path);
        initialiseGlobals();
    }
    ~TemporaryStore()
    {
        for (store::Table *table : {&Files(), &Fields(), &Keys(), &KeyFields(), &Relations()})
            table->close();
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }

private:
    std::filesystem::path m_previous, m_path;
};

std::string fileName(int n)
{
    char name[16];
    std::snprintf(name, sizeof name, "File%05d", n);
    return name;
}

bool fillFiles(int count)
{
    for (store::Table *table : {&Files(), &Fields(), &Keys(), &KeyFields(), &Relations()})
        if (table->create() != 0)
            return false;
    if (Files().open(store::AccessMode::SharedReadWrite) != 0 || Files().stream() != 0)
        return false;
    for (int n = 1; n <= count; ++n) {
        clearRecord(FIL);
        FIL.SYSID = static_cast<std::int16_t>(count + 1 - n);  // name order is not serial order
        FIL.NAME = fileName(n);
        FIL.PRE = "F" + std::to_string(n % 100);
        FIL.DRIVER = "DRVX";
        FIL.FULLPATH = "C:\\DATA\\" + fileName(n) + ".DAT";
        if (Files().add() != 0)
            return false;
    }
    return Files().flush() == 0;
}

struct EngineFigures {
    double rowDown, pageDown, bottom, top, rebuild;
};

// The list of the Files browse over `count` records; each move starts from a page in the middle of the table.
bool timeEngine(int count, EngineFigures &out)
{
    TemporaryStore store;
    if (!fillFiles(count))
        return false;
    EventQueue queue;
    BenchControl control(queue, kPageSize);
    test::FakeFrameWindow window;
    BrowseFrame frame(window, FrameSetup{});  // one window's refresh; the tables are open already
    BrowseList &list = frame.addList(filesBrowse().lists.at(0).setup, control);
    control.rowCount = [&list] { return static_cast<int>(list.rows().size()); };
    control.deliver = [&](ListEvent event) { frame.listEvent(list, event); };
    clearRecord(FIL);
    frame.refreshDisplay();
    queue.run();

    // A list loaded afresh on the middle of the table (a locate on the record kept at the last
    // rebuild would keep the page where it was instead).
    const auto middle = [&](int highlight) {
        return [&, highlight] {
            FIL.NAME = fileName(count / 2);
            list.clear();
            list.applySortOrder(false);
            control.highlighted = highlight;
        };
    };
    const auto event = [&](ListEvent e) {
        return [&, e] {
            control.postEvent(e);
            queue.run();
        };
    };
    out.rowDown = medianMicros(middle(kPageSize), event(ListEvent::ScrollDown));
    out.pageDown = medianMicros(middle(1), event(ListEvent::PageDown));
    out.bottom = medianMicros(middle(1), event(ListEvent::ScrollBottom));
    out.top = medianMicros(middle(1), event(ListEvent::ScrollTop));
    out.rebuild = medianMicros(middle(3), [&] { list.reloadPage(); });
    return static_cast<int>(list.rows().size()) == std::min(count, kPageSize);
}

bool importDictionary(const std::string &path)
{
    import::ImportProcess process({path, import::Layout::Auto});
    if (import::importToEnd(process) == import::ImportEnd::Refused) {
        std::fprintf(stderr, "schemix-browse-bench: %s\n", process.problem().c_str());
        return false;
    }
    return process.result() == 1;
}

// A linked window of the benchmark: one of the program's browses over the benchmark's list boxes,
// each list showing the rows of its page size.
struct LinkedWindow {
    EventQueue queue;
    test::FakeFrameWindow window;
    std::vector<std::unique_ptr<BenchControl>> controls;
    std::unique_ptr<BrowseFrame> frame;

    LinkedWindow(const BrowseDefinition &definition, const std::vector<int> &pageSizes)
        : frame(std::make_unique<BrowseFrame>(window, definition.frame))
    {
        for (std::size_t i = 0; i < definition.lists.size(); ++i) {
            controls.push_back(std::make_unique<BenchControl>(queue, pageSizes.at(i)));
            BenchControl &control = *controls.back();
            BrowseList &list = addDefinedList(*frame, definition.lists[i], control);
            control.rowCount = [&list] { return static_cast<int>(list.rows().size()); };
            control.deliver = [this, &list](ListEvent event) { frame->listEvent(list, event); };
        }
    }
};

// A browse whose children's filters are read as ranges (as declared) or, as a reference, the
// same conditions written so that the view cannot read them as a range ("... OR 0" adds
// nothing): the child then tests every row it passes.
BrowseDefinition withFilters(BrowseDefinition definition, bool ranged)
{
    if (!ranged)
        for (ListDefinition &list : definition.lists)
            if (list.parent >= 0)
                list.link.filterText += " OR 0";
    return definition;
}

std::unique_ptr<LinkedWindow> filesAndFieldsWindow(bool ranged)
{
    return std::make_unique<LinkedWindow>(withFilters(filesAndFields(), ranged), std::vector<int>{6, 13});
}

std::unique_ptr<LinkedWindow> filesAndKeysWindow(bool ranged)
{
    return std::make_unique<LinkedWindow>(withFilters(filesAndKeys(), ranged), std::vector<int>{6, 8, 6});
}

// The file names in name order, and the names of the files with the lowest and highest serial.
struct FileNames {
    std::string first, last, lowestSerial, highestSerial;
};

FileNames fileNames()
{
    FileNames names;
    store::View byName(Files(), *Files().def().key("FIL:FILENAMEKEY"));
    if (byName.open() != 0)
        return names;  // Files is not open: no names, which the caller reports
    byName.setToStart();
    if (byName.next() == 0)
        names.first = FIL.NAME.str();
    byName.setToStart();
    if (byName.previous() == 0)
        names.last = FIL.NAME.str();
    store::View bySerial(Files(), Files().def().primaryKey());
    if (bySerial.open() != 0)
        return names;
    bySerial.setToStart();
    if (bySerial.next() == 0)
        names.lowestSerial = FIL.NAME.str();
    bySerial.setToStart();
    if (bySerial.previous() == 0)
        names.highestSerial = FIL.NAME.str();
    return names;
}

// Moving the files list's highlight onto the file of that name with the mouse, from a row next to
// it: the new selection, the children's reloads and their scroll-to-top steps.
double timeParentMove(LinkedWindow &w, const std::string &name, int repeats)
{
    BrowseList &files = *w.frame->lists().front();
    BenchControl &control = *w.controls.front();
    int target = 0;
    const auto prepare = [&] {
        FIL.NAME = name;
        files.view().forgetCurrent();
        files.locateOnBuffer();
        target = 1;
        while (target <= static_cast<int>(files.rows().size())
               && clipped(files.rows()[target - 1].cells[2]) != name)
            ++target;
        control.highlighted = target == 1 ? 2 : target - 1;
        control.postEvent(ListEvent::NewSelection);
        w.queue.run();
    };
    return medianMicros(
        prepare,
        [&] {
            control.highlighted = target;
            control.postEvent(ListEvent::NewSelection);
            w.queue.run();
        },
        repeats);
}

void printRatio(const char *what, double baseline, double measured, const char *unit = "us")
{
    std::printf("  %-34s %10.1f %s %10.1f %s   ratio %5.2f\n", what, baseline, unit, measured, unit,
                measured / baseline);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: schemix-browse-bench DICTIONARY.txd\n");
        return 2;
    }
    const std::string dictionary = std::filesystem::absolute(argv[1]).string();
    runtime::setHaltHook(&store::closeAllStores);

    std::printf("List engine, page of %d rows, median of %d moves (32,767 records / 100 records):\n",
                kPageSize, kRepeats);
    EngineFigures small{}, large{};
    if (!timeEngine(100, small) || !timeEngine(32767, large)) {
        std::fprintf(stderr, "schemix-browse-bench: the engine's tables could not be built\n");
        return 1;
    }
    printRatio("one row down at the page edge", small.rowDown, large.rowDown);
    printRatio("page down", small.pageDown, large.pageDown);
    printRatio("to the bottom", small.bottom, large.bottom);
    printRatio("to the top", small.top, large.top);
    printRatio("page rebuild", small.rebuild, large.rebuild);

    TemporaryStore store;
    if (!importDictionary(dictionary)) {
        std::fprintf(stderr, "schemix-browse-bench: the import of %s did not complete\n", dictionary.c_str());
        return 1;
    }
    Files().open(store::AccessMode::SharedReadWrite);
    Fields().open(store::AccessMode::SharedReadWrite);
    Keys().open(store::AccessMode::SharedReadWrite);
    KeyFields().open(store::AccessMode::SharedReadWrite);
    std::printf("\nDictionary: %lld files, %lld fields, %lld keys, %lld key fields\n",
                static_cast<long long>(Files().recordCount()), static_cast<long long>(Fields().recordCount()),
                static_cast<long long>(Keys().recordCount()),
                static_cast<long long>(KeyFields().recordCount()));
    const FileNames files = fileNames();
    for (store::Table *table : {&Files(), &Fields(), &Keys(), &KeyFields()})
        table->close();

    std::printf("Parent highlight moved onto a file by a click, median (onto the first / onto the last):\n");
    for (int run = 0; run < 4; ++run) {
        const bool keys = run % 2 == 1, ranged = run < 2;
        auto w = keys ? filesAndKeysWindow(ranged) : filesAndFieldsWindow(ranged);
        w->frame->open();
        w->frame->windowOpened();
        w->queue.run();
        const int repeats = ranged ? 200 : 15;  // the reference is slow enough to need fewer
        const double first = timeParentMove(*w, files.first, repeats);
        const double last = timeParentMove(*w, files.last, repeats);
        const double lowest = timeParentMove(*w, files.lowestSerial, repeats);
        const double highest = timeParentMove(*w, files.highestSerial, repeats);
        std::printf(" %s%s\n", keys ? "Files and Keys" : "Files and Fields",
                    ranged ? "" : ", reference: the filter read row by row");
        printRatio("first and last file by name", first, last);
        printRatio("highest and lowest serial number", highest, lowest);
        w->frame->closing();
    }
    return 0;
}
