// A hashed table of names, each under a scope (a number of the caller's: the file a field
// belongs to, or 0 for one name space) and with a value, names comparing as the dictionary
// compares them (ascii_case.h). The names' bytes lie side by side in one buffer, and the table is
// one array at most half full that holds each name's hash, scope and value: a lookup mostly
// touches one slot and the name's bytes, where a map of nodes touches a bucket, a node or more
// and a string each, every one a cache miss once a dictionary has tens of thousands of names.
// Names are never removed.
#pragma once

#include "store/ascii_case.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace schemix {

class NameTable {
public:
    // Room for `names` names of `bytes` bytes in all, so that nothing is rebuilt as it fills.
    void reserve(std::size_t names, std::size_t bytes = 0)
    {
        m_bytes.reserve(bytes);
        if (2 * names > m_slots.size())
            rebuild(std::bit_ceil(std::max<std::size_t>(2 * names, 16)));
    }

    // Adds `name` under `scope` with `value` unless it is there already: the value it has, and
    // whether it was added now.
    std::pair<std::uint32_t, bool> tryAdd(std::uint32_t scope, std::string_view name, std::uint32_t value)
    {
        if (2 * (m_size + 1) > m_slots.size())
            rebuild(std::max<std::size_t>(2 * m_slots.size(), 16));
        const std::uint64_t hash = hashOf(scope, name);
        Slot &slot = m_slots[placeOf(hash, scope, name)];
        if (slot.hash != 0)
            return {slot.value, false};
        slot = {hash, scope, value, static_cast<std::uint32_t>(m_bytes.size()),
                static_cast<std::uint32_t>(name.size())};
        m_bytes.append(name);
        ++m_size;
        return {value, true};
    }

    std::optional<std::uint32_t> find(std::uint32_t scope, std::string_view name) const
    {
        if (m_slots.empty())
            return std::nullopt;
        const Slot &slot = m_slots[placeOf(hashOf(scope, name), scope, name)];
        if (slot.hash == 0)
            return std::nullopt;
        return slot.value;
    }

    std::size_t size() const { return m_size; }

private:
    struct Slot {
        std::uint64_t hash = 0;  // 0: free
        std::uint32_t scope = 0;
        std::uint32_t value = 0;
        std::uint32_t offset = 0;  // of the name's bytes in m_bytes
        std::uint32_t length = 0;
    };

    static std::uint64_t hashOf(std::uint32_t scope, std::string_view name)
    {
        std::uint64_t hash = AsciiCaseHash()(name) ^ ((std::uint64_t{scope} + 1) * 0x9E3779B97F4A7C15ull);
        hash ^= hash >> 29;
        return hash == 0 ? 1 : hash;
    }

    // The slot that holds the name, or the free one where it would go (there always is one).
    std::size_t placeOf(std::uint64_t hash, std::uint32_t scope, std::string_view name) const
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = (hash * 0x9E3779B97F4A7C15ull) >> 32 & mask;; at = (at + 1) & mask) {
            const Slot &slot = m_slots[at];
            if (slot.hash == 0
                || (slot.hash == hash && slot.scope == scope && slot.length == name.size()
                    && equalsIgnoringCase(std::string_view(m_bytes).substr(slot.offset, slot.length), name)))
                return at;
        }
    }

    void rebuild(std::size_t size)
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(size, Slot{});
        const std::size_t mask = size - 1;
        for (const Slot &slot : old)
            if (slot.hash != 0) {
                std::size_t at = (slot.hash * 0x9E3779B97F4A7C15ull) >> 32 & mask;
                while (m_slots[at].hash != 0)
                    at = (at + 1) & mask;
                m_slots[at] = slot;
            }
    }

    std::vector<Slot> m_slots;  // a power of two of them
    std::string m_bytes;        // every name's bytes, one after the other
    std::size_t m_size = 0;
};

}  // namespace schemix
