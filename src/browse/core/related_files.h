// The files a relation ties a file to, for "Go to Parent File" and "Go to Child File", and the
// path a window's list of files took through them, for Back and Forward.
//
// A relation names its files as texts; they match the Files records trimmed and without regard
// to case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace schemix::browse {

enum class RelatedEnd { Parent, Child };

struct RelatedFile {
    std::string file;  // as the relation names it, trimmed
    std::string key;   // the key on that file's side, trimmed; the first relation's when several
};

// The parents or the children of `file`, each file once, in the order of the relations' serial
// numbers. Reads the Relations table (opened and closed again through its open count); the
// Relations record buffer is left as it was.
std::vector<RelatedFile> relatedFiles(std::string_view file, RelatedEnd end);

// Back and Forward along the places one list has been sent to. A move records where it left
// from and where it went; going back or forward first records where the list is now, so a
// place the user scrolled to by hand is where Forward or Back returns.
class PlaceHistory {
public:
    void moved(std::string from, std::string to);
    std::optional<std::string> back(std::string current);
    std::optional<std::string> forward(std::string current);
    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index + 1 < m_places.size(); }

private:
    std::vector<std::string> m_places;
    std::size_t m_index = 0;
};

}  // namespace schemix::browse
