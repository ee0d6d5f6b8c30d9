// Names for SQL: identifiers quoted for either dialect, and a set that hands out names not
// taken yet (SQLite compares identifiers without regard to case, so the set does too).
#pragma once

#include "store/name_table.h"

#include <string>
#include <string_view>

namespace schemix::writers {

std::string sqlIdentifier(std::string_view name);  // "name", inner quotes doubled
// One line of an SQL comment: line ends inside the text become blanks.
std::string sqlCommentText(std::string_view text);

// Names are cut to 63 bytes (at a character's start), the most PostgreSQL keeps of an
// identifier: a longer name would be cut by the server and could then clash with another.
class UniqueNames {
public:
    static constexpr std::size_t kMaxBytes = 63;

    // `wanted` when it is free, else the first free of the `fallbacks` tried in order, else
    // "<wanted>_2", "<wanted>_3" ...; the name returned is taken.
    std::string claim(std::string_view wanted, std::initializer_list<std::string_view> fallbacks = {});
    bool taken(std::string_view name) const;
    // Room for that many names, so that the set is not rebuilt as it fills.
    void reserve(std::size_t names);

private:
    NameTable m_taken;  // in one scope, no values
};

}  // namespace schemix::writers
