/*
 * Reads Relations once from its start in primary-key order and collects the opposite end of each
 * relation that names the given file. The place history is separate: one vector of places and an
 * index on the current one. A move cuts off whatever lay ahead, while going back or forward shifts
 * the index and keeps the rest.
 */
#include "browse/core/related_files.h"

#include "browse/core/list_locate.h"
#include "store/dict_tables.h"
#include "store/globals.h"
#include "store/view.h"

#include <array>
#include <cstring>

namespace schemix::browse {

std::vector<RelatedFile> relatedFiles(std::string_view file, RelatedEnd end)
{
    std::vector<RelatedFile> related;
    file = trimmed(file);
    // A blank name would otherwise match relations whose own side is blank.
    if (file.empty())
        return related;
    static constexpr std::array<DictTable, 1> relationsOnly = {DictTable::Relations};
    TableUse use(relationsOnly, TableUse::Access::Shared);
    store::Table &table = Relations();
    RelationsRecord saved;
    // The scan below overwrites REL with each record it reads, so the caller's record is kept here
    // and copied back at the end.
    std::memcpy(&saved, &REL, sizeof saved);
    {
        store::View view(table, table.def().primaryKey());
        view.setToStart();
        if (view.open() == 0) {
            while (view.next() == 0) {
                const std::string_view own = trimmed(end == RelatedEnd::Parent ? REL.CHILDFILE.text()
                                                                               : REL.PARENTFILE.text());
                const std::string_view other = trimmed(end == RelatedEnd::Parent ? REL.PARENTFILE.text()
                                                                                 : REL.CHILDFILE.text());
                if (!equalsIgnoringCase(own, file) || other.empty())
                    continue;
                bool known = false;
                for (const RelatedFile &seen : related)
                    known = known || equalsIgnoringCase(seen.file, other);
                if (!known)
                    related.push_back({std::string(other),
                                       std::string(trimmed(end == RelatedEnd::Parent ? REL.PARENTKEY.text()
                                                                                     : REL.CHILDKEY.text()))});
            }
        }
        view.close();
    }
    std::memcpy(&REL, &saved, sizeof saved);
    return related;
}

void PlaceHistory::moved(std::string from, std::string to)
{
    if (m_places.empty())
        m_places.push_back(std::move(from));
    else {
        // With places A, B, C and the index on B, a move from B2 to D leaves A, B2, D and the
        // index at 2; C can no longer be reached.
        m_places.resize(m_index + 1);
        m_places[m_index] = std::move(from);
    }
    m_places.push_back(std::move(to));
    m_index = m_places.size() - 1;
}

std::optional<std::string> PlaceHistory::back(std::string current)
{
    // At the first place `current` is dropped and the history stays unchanged.
    if (!canGoBack())
        return std::nullopt;
    m_places[m_index] = std::move(current);
    return m_places[--m_index];
}

std::optional<std::string> PlaceHistory::forward(std::string current)
{
    if (!canGoForward())
        return std::nullopt;
    m_places[m_index] = std::move(current);
    return m_places[++m_index];
}

}  // namespace schemix::browse
