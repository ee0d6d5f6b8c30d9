/*
 * Keeps a folder of generated pages so that a run replaces or removes files of earlier runs and
 * refuses a folder holding anything else. open comes first: it sorts what is present into earlier
 * pages and foreign files. write then puts each page's name into the manifest before making the
 * file, and finish, called after the last page, removes the earlier pages not written again and
 * writes the manifest anew. Failures come back as false or an empty optional, with the reason in
 * problem, which must not be null.
 */
#include "cli/doc_folder.h"

#include "writers/doc_scripts.h"
#include "writers/doc_writer.h"

#include <fstream>
#include <system_error>
#include <vector>

namespace schemix::cli {

namespace {

namespace fs = std::filesystem;

// Has to begin with # and stay on one line: open skips such lines and takes any other as a file
// name.
constexpr std::string_view kManifestHead = "# Written by schemix-cli doc: the files it wrote into this folder. "
                                           "Its next run replaces them and removes those it does not write.";
constexpr std::size_t kMarkerReach = 4096;  // a page's marker is in its head, well within this
constexpr std::size_t kNamesShown = 3;

// Used in three places that must agree: where the manifest is written, where open passes over a
// leftover, and where write refuses the name for a page.
std::string manifestTemporary() { return std::string(kDocManifest) + ".new"; }

std::string beginningOf(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text(kMarkerReach, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short file ends the read early, so the text is cut to what arrived. A file that cannot be
    // opened gives an empty text and thus carries no marker.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// A page of ours from a run that kept no manifest: it carries the marker of its kind.
bool carriesMarker(const fs::path &path)
{
    // In HTML the marker may stand anywhere in the part read; in Markdown and scripts it must be
    // the very beginning. The quote after the name is left out of the HTML search so that a
    // version may follow.
    const std::string extension = path.extension().string();
    const std::string head = beginningOf(path);
    const std::string generator = "schemix-cli";
    if (extension == ".html")
        return head.find("<meta name=\"generator\" content=\"" + generator) != std::string::npos;
    if (extension == ".md")
        return head.starts_with("<!-- generator: " + generator);
    if (extension == ".js") {
        std::string marker = writers::scriptMarker(generator);
        marker.pop_back();  // its line's end: a version may follow the name
        return head.starts_with(marker);
    }
    return false;
}

// A name the manifest may hold: a file directly in the folder.
bool plainName(std::string_view name)
{
    // Names from the manifest are later joined to the folder and deleted, so ../x would reach
    // outside it, and an absolute path would replace the folder altogether.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
           && name.find('\0') == std::string_view::npos;
}

// Keeps the error short: five names give a, b, c and 2 more.
std::string namesOf(const std::vector<std::string> &names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i)
        text += (i ? ", " : "") + names[i];
    if (names.size() > kNamesShown)
        text += " and " + std::to_string(names.size() - kNamesShown) + " more";
    return text;
}

}  // namespace

std::optional<DocFolder> DocFolder::open(const fs::path &folder, std::string *problem)
{
    std::error_code error;
    // A folder that exists already is no error here.
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) {
        *problem = "cannot make the folder " + folder.string() + (error ? ": " + error.message() : "");
        return std::nullopt;
    }
    std::vector<std::string> present;
    std::set<std::string> directories;
    // increment with an error code reports a failure instead of throwing. It also ends the loop,
    // and the check below then refuses a half-read folder.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name == manifestTemporary())
            continue;  // left by a run stopped while it kept its manifest
        present.push_back(name);
        // Holds whatever is not a regular file, not just directories; such entries count as
        // foreign below.
        if (!it->is_regular_file(error))
            directories.insert(name);
    }
    if (error) {
        *problem = "cannot read the folder " + folder.string() + ": " + error.message();
        return std::nullopt;
    }
    DocFolder result(folder);
    const fs::path manifest = folder / kDocManifest;
    const bool hasManifest = fs::is_regular_file(manifest, error);
    if (hasManifest) {
        std::ifstream in(manifest, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line.front() == '#')
                continue;
            if (!plainName(line)) {
                *problem = "the folder " + folder.string() + " has a manifest that names " + line
                           + ", which is no page of it; nothing was written or deleted";
                return std::nullopt;
            }
            // A set, so a name listed twice counts once.
            result.m_previous.insert(line);
        }
        // Tests bad and not fail, because reaching the end of the file sets fail as well.
        if (in.bad()) {
            *problem = "cannot read " + manifest.string();
            return std::nullopt;
        }
        // m_listed mirrors the manifest on disk, while m_previous holds what finish may delete.
        // Without a manifest they differ: pages known by their marker enter m_previous alone.
        result.m_listed = result.m_previous;
        result.m_manifestKept = true;
    }
    std::vector<std::string> foreign;
    for (const std::string &name : present) {
        if (hasManifest && name == kDocManifest)
            continue;
        // With a manifest the name decides and the content is not looked at; without one the
        // marker does. So orders.svg is accepted beside a marked orders.md, but notes.txt is
        // foreign.
        bool ours = !directories.count(name);
        if (ours && hasManifest) {
            ours = result.m_previous.count(name) > 0;
        } else if (ours) {
            const fs::path path = folder / name;
            ours = carriesMarker(path);
            if (!ours && path.extension() == ".svg") {  // the diagram of a Markdown page beside it
                const fs::path page = fs::path(path).replace_extension(".md");
                ours = fs::is_regular_file(page, error) && carriesMarker(page);
            }
        }
        if (ours)
            result.m_previous.insert(name);
        else
            foreign.push_back(name);
    }
    if (!foreign.empty()) {
        *problem = "the folder " + folder.string() + " holds files Schemix did not write (" + namesOf(foreign)
                   + "); name an empty folder or one it wrote before. Nothing was written or deleted";
        return std::nullopt;
    }
    return result;
}

// Writes a second file and renames it over the manifest, so a run stopped midway leaves the old
// manifest whole.
bool DocFolder::writeManifest(const std::set<std::string> &names, std::string *problem) const
{
    const fs::path temporary = m_folder / manifestTemporary();
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << kManifestHead << '\n';
        for (const std::string &name : names)
            out << name << '\n';
        // Closed before the test, because buffered text may fail only when it is flushed.
        out.close();
        if (!out) {
            *problem = "cannot write " + temporary.string();
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, m_folder / kDocManifest, error);
    if (error) {
        *problem = "cannot write " + (m_folder / kDocManifest).string() + ": " + error.message();
        return false;
    }
    return true;
}

bool DocFolder::write(const std::string &name, const std::string &content, std::string *problem)
{
    if (!plainName(name) || name == kDocManifest || name == manifestTemporary()) {
        *problem = "cannot write " + name + ": no name for a page";
        return false;
    }
    // Listing comes before the file. Stopped in between, the manifest names a page that is not
    // there, which does no harm; the other way round, the next open would take the page for a
    // foreign file.
    if (!m_listed.count(name)) {
        if (m_manifestKept) {
            std::ofstream out(m_folder / kDocManifest, std::ios::binary | std::ios::app);
            out << name << '\n';
            out.close();
            if (!out) {
                *problem = "cannot write " + (m_folder / kDocManifest).string();
                return false;
            }
        } else {
            // A copy gets the name, so m_listed stays as it was if the manifest cannot be written.
            std::set<std::string> listed = m_listed;
            listed.insert(name);
            if (!writeManifest(listed, problem))
                return false;
            m_manifestKept = true;
        }
        m_listed.insert(name);
    }
    std::ofstream file(m_folder / name, std::ios::binary | std::ios::trunc);
    file << content;
    file.close();
    if (!file) {
        *problem = "cannot write " + (m_folder / name).string();
        return false;
    }
    // Reached after a complete write, so finish lists no page that failed.
    m_written.insert(name);
    return true;
}

bool DocFolder::finish(std::string *problem)
{
    // With index.html and old.html from before and index.html and new.html written now, old.html
    // goes.
    for (const std::string &name : m_previous) {
        if (m_written.count(name))
            continue;
        std::error_code error;
        // A page already gone is no error, so names without a file are passed over.
        fs::remove(m_folder / name, error);
        if (error) {
            *problem = "cannot remove " + (m_folder / name).string() + ": " + error.message();
            return false;
        }
    }
    // Comes after the removals: written earlier, it would no longer name a page that could not be
    // removed, and the next open would refuse the folder.
    return writeManifest(m_written, problem);
}

}  // namespace schemix::cli
