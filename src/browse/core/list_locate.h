// Positions a list on the first record whose name matches a text, through the list's own
// LocateOnBuffer, so that the page, its highlight and every scroll afterwards are the engine's.
// The text goes into the name field of the list's sort key; the key components before the name
// keep the highlighted row's values (the keys of one file, the fields of the parent's file) and
// those after it are set lowest. A key without a text component (a key's components, ordered by
// number) is read through its group instead, from the group's first record.
//
// The list moves only when a record matches: a first read through the list's view (its filter
// and RecordFilter included) tells whether one does; otherwise the page and its highlight stay.
// Names compare as the keys order them: ignoring the case of ASCII letters and trailing blanks.
#pragma once

#include "browse/core/browse_list.h"
#include "store/ascii_case.h"
#include "store/fixed_text.h"

#include <string>
#include <string_view>
#include <vector>

namespace schemix::browse {

struct LocatePlan {
    std::vector<int> group;  // key components kept from the highlighted row (column indexes)
    int name = -1;           // the column the text is matched against
    bool nameInKey = true;   // false: the name is no component; the group is read through
    std::vector<int> after;  // key components set lowest
};

// The plan for `key` of `table`: its first text component is the name unless `nameColumn`
// ("KFI:FIELDNAME") names one. Throws std::invalid_argument when there is no name at all.
LocatePlan locatePlanFor(const TableDef &table, const KeyDef &key, std::string_view nameColumn = {});

enum class NameMatch { Prefix, Whole };

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

// Highlights the first record of the list's group whose name matches `text`; true when it did.
// An empty list, an empty text or no match leave the list as it was (its record buffer holds
// the highlighted row again). The lists a child list hangs from must have their highlighted rows
// in the record buffers, as after every new selection.
bool locateName(BrowseList &list, const LocatePlan &plan, std::string_view text, NameMatch match);

// Locates by the prefix the user typed (UTF-8). Names keep their file's bytes, UTF-8 or
// Windows-1252, so a text with other letters than ASCII that finds nothing as UTF-8 is tried
// again as Windows-1252 when that code page can spell it.
bool locateTypedPrefix(BrowseList &list, const LocatePlan &plan, std::string_view typed);

}  // namespace schemix::browse
