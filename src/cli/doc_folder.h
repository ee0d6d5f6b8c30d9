// The folder doc writes its pages into, written afresh by every run: a manifest beside the pages
// (kDocManifest, one name a line) lists what the last run wrote, so that this run removes the
// pages that no longer belong once it has written its own. A folder that holds anything else is
// refused before a file in it is touched: files outside the manifest, or, without a manifest,
// anything but pages that carry this program's marker (writers::pageMarker; the pages of a
// version that wrote no manifest) and the diagrams beside such Markdown pages. An empty folder
// or a missing one (made) is fine.
//
// A name goes into the manifest before its file is written, so a run stopped half-way leaves a
// folder the next run still takes for its own.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace schemix::cli {

inline constexpr std::string_view kDocManifest = "schemix-manifest.txt";

class DocFolder {
public:
    // The folder, checked; nullopt with *problem set when it cannot be made or holds files this
    // program did not write (then nothing in it was changed).
    static std::optional<DocFolder> open(const std::filesystem::path &folder, std::string *problem);

    // Writes one page (a plain name, no folder), replacing the last run's. False with *problem set.
    bool write(const std::string &name, const std::string &content, std::string *problem);
    // Removes what the last run wrote and this one did not, and keeps the manifest of this run.
    bool finish(std::string *problem);

    std::size_t written() const { return m_written.size(); }

private:
    explicit DocFolder(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    bool writeManifest(const std::set<std::string> &names, std::string *problem) const;

    std::filesystem::path m_folder;
    std::set<std::string> m_previous;  // what the folder's pages are: the last run's
    std::set<std::string> m_listed;    // what the manifest on disk lists now
    std::set<std::string> m_written;
    bool m_manifestKept = false;  // the folder has a manifest that further names are added to
};

}  // namespace schemix::cli
