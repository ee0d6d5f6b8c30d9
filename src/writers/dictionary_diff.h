// What changed between two dictionaries, matched by label and never by serial number: files,
// their fields (type, picture, message, help) and keys (kind, components in order, flags), and
// relations. Labels match as the dictionary compares them (case ignored); a field or key label
// matches with or without its file's prefix. A file whose label changed is one removed and one
// added. A relation is known by its parent file, child file and both keys; the same four with
// other rules is a changed relation, anything else removed and added.
#pragma once

#include "model/dictionary.h"

#include <ostream>
#include <string>
#include <vector>

namespace schemix::writers {

struct Difference {
    std::string property;  // "type", "components", "update rule" ...
    std::string before;
    std::string after;
};

struct Change {
    enum class Kind { Added, Removed, Changed };
    Kind kind = Kind::Changed;
    std::string subject;  // "file", "field", "key" or "relation"
    std::string file;     // the file it belongs to; for a relation its parent file
    std::string name;     // the field's or key's label, or the relation as "Parent(key) -> Child(key)"
    std::vector<Difference> differences;  // for Changed
};

// In order: each file of `before` (its own change, then its fields', then its keys'), the files
// only `after` has, then the relations.
std::vector<Change> compareDictionaries(const model::Dictionary &before, const model::Dictionary &after);

enum class DiffFormat { Text, Markdown, Json };
// Text: one line per change, nothing when there is none. Markdown: a list, or "No differences.".
// JSON: one object {"equal": ..., "changes": [...]}.
void writeDiff(std::ostream &out, const std::vector<Change> &changes, DiffFormat format);

} // namespace schemix::writers
