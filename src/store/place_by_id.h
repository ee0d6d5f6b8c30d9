// A place (an index into the caller's own vector) by a record's serial number. The records'
// serial numbers are 16-bit, so a table of the numbers from 0 up costs less than a map node
// each, and a lookup touches one entry; any other number (a dictionary put together by hand)
// goes to a map.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace schemix {

class PlaceById {
public:
    // The first place of a number stays.
    void tryAdd(std::int32_t id, std::size_t place) { put(id, place, false); }
    // The last place of a number stays.
    void assign(std::int32_t id, std::size_t place) { put(id, place, true); }

    std::optional<std::size_t> find(std::int32_t id) const
    {
        if (id >= 0 && id < kDenseIds) {
            const auto at = static_cast<std::size_t>(id);
            if (at < m_dense.size() && m_dense[at] != 0)
                return m_dense[at] - 1;
            if (m_other.empty())
                return std::nullopt;
        }
        const auto found = m_other.find(id);
        return found == m_other.end() ? std::nullopt : std::optional<std::size_t>(found->second);
    }

private:
    static constexpr std::int32_t kDenseIds = 1 << 16;

    void put(std::int32_t id, std::size_t place, bool replace)
    {
        if (!replace && find(id))
            return;
        const bool inRange = id >= 0 && id < kDenseIds;
        const bool dense = inRange && place < UINT32_MAX;
        if (inRange) {
            const auto at = static_cast<std::size_t>(id);
            if (at >= m_dense.size())
                m_dense.resize(std::max<std::size_t>(at + 1, 2 * m_dense.size()), 0);
            m_dense[at] = dense ? static_cast<std::uint32_t>(place + 1) : 0;
        }
        if (!dense)
            m_other.insert_or_assign(id, place);
        else if (!m_other.empty())
            m_other.erase(id);
    }

    std::vector<std::uint32_t> m_dense;  // place + 1 by number; 0: none
    std::unordered_map<std::int32_t, std::size_t> m_other;
};

}  // namespace schemix
