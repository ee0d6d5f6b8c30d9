// What the benchmarks that drive the real windows share: a working directory of their own for
// each dictionary, a whole import, the posted events delivered, and the program's frame started
// offscreen as the user sees it.
#pragma once

#include "import/import_to_end.h"
#include "shell/app_frame.h"
#include "shell/procedure_table.h"
#include "store/globals.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>

namespace schemix::bench {

// A fresh working directory, left again (with its store closed and removed) at the end.
class TemporaryDirectory {
public:
    explicit TemporaryDirectory(const std::string &prefix) : m_previous(std::filesystem::current_path())
    {
        m_path = std::filesystem::temp_directory_path()
                 / (prefix + "-" + std::to_string(QCoreApplication::applicationPid()) + "-"
                    + std::to_string(++s_count));
        std::filesystem::create_directories(m_path);
        std::filesystem::current_path(m_path);
    }
    ~TemporaryDirectory()
    {
        store::closeAllStores();
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory &) = delete;
    TemporaryDirectory &operator=(const TemporaryDirectory &) = delete;

private:
    static inline int s_count = 0;
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

struct Imported {
    bool completed = false;
    std::int32_t files = 0, fields = 0, keys = 0;
};

// The whole dictionary into the store of the current directory, slice after slice.
inline Imported importDictionary(const std::string &path)
{
    import::ImportProcess process({path, import::Layout::Auto});
    if (import::importToEnd(process) != import::ImportEnd::Completed)
        return {};
    return {process.isCompleted(), process.count(DictTable::Files), process.count(DictTable::Fields),
            process.count(DictTable::Keys)};
}

// Delivers every event the last one posted, and the events those post, as the event loop would.
inline void settle()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::sendPostedEvents();
}

// The command line of a window benchmark: a small dictionary (the baseline) and a large one, as
// absolute paths. Prints the usage and returns false when they are not given. Called before the
// QApplication is made, it also picks the offscreen platform unless another is named.
inline bool readDictionaries(int argc, char **argv, const char *program, std::string &small, std::string &large)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SMALL.txd LARGE.txd\n", program);
        return false;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    small = std::filesystem::absolute(argv[1]).string();
    large = std::filesystem::absolute(argv[2]).string();
    return true;
}

// The program's globals and procedures, and its frame shown at a size that holds the windows.
class BenchFrame {
public:
    BenchFrame()
    {
        initialiseGlobals();
        shell::registerProcedures();
        m_frame.resize(900, 700);
        m_frame.show();
    }
    shell::AppFrame &frame() { return m_frame; }

private:
    shell::AppFrame m_frame;
};

}  // namespace schemix::bench
