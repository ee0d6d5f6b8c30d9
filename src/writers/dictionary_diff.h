// What changed between two dictionaries, matched by label and never by serial number: files,
// their fields (type, picture, message, help) and keys (kind, components in order, flags), and
// relations. Labels match as the dictionary compares them (case ignored); a field or key label
// matches with or without its file's prefix. A file whose label changed is one removed and one
// added. A field removed and one added at the same position of the file's field list, with the same
// type and picture, are one field renamed (probably). The fields that both versions of a file
// have, in another order, are a change of the record layout: the fields outside the longest run
// kept in order are the ones that moved. A relation is known by its parent file, child file and both keys; the same four with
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
    // Renamed: a field whose label changed, probably (its differences start with the label).
    // Moved: the fields of `file` that changed their place among the fields both versions have.
    enum class Kind { Added, Removed, Changed, Renamed, Moved };
    Kind kind = Kind::Changed;
    std::string subject;  // "file", "field", "fields" (for Moved), "key" or "relation"
    std::string file;     // the file it belongs to; for a relation its parent file
    std::string name;     // the field's or key's label, or the relation as "Parent(key) -> Child(key)"
    std::vector<Difference> differences;  // for Changed and Renamed; for Moved the "field order"
    std::vector<std::string> moved;       // for Moved: the labels of the fields that moved, in the new order
};

// In order: each file of `before` (its own change, then its fields', its field order, then its keys'), the files
// only `after` has, then the relations.
std::vector<Change> compareDictionaries(const model::Dictionary &before, const model::Dictionary &after);

enum class DiffFormat { Text, Markdown, Json };
// Text: one line per change, nothing when there is none. Markdown: a list, or "No differences.".
// JSON: one object {"equal": ..., "changes": [...]}.
void writeDiff(std::ostream &out, const std::vector<Change> &changes, DiffFormat format);

}  // namespace schemix::writers
