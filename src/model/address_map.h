// A hashed map from the address of a record of a dictionary (a field, a key, a relation) to a
// small value, for what the checks and the writers look up record by record. Open addressing in
// one array that is at most half full: a lookup mostly touches one cache line, where a map of
// nodes touches its bucket and one node or more, each a miss once a dictionary has tens of
// thousands of records.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace schemix::model {

template <typename Value>
class AddressMap {
public:
    // Room for `count` entries, so that the array is not rebuilt as it fills.
    void reserve(std::size_t count)
    {
        if (2 * count > m_slots.size())
            rebuild(std::bit_ceil(std::max<std::size_t>(2 * count, 16)));
    }

    // The value of `key` (never nullptr), and whether it was added now with `value`.
    std::pair<Value *, bool> tryEmplace(const void *key, Value value)
    {
        if (2 * (m_size + 1) > m_slots.size())
            rebuild(std::max<std::size_t>(2 * m_slots.size(), 16));
        Slot &slot = m_slots[placeOf(key)];
        if (slot.key == key)
            return {&slot.value, false};
        slot = {key, std::move(value)};
        ++m_size;
        return {&slot.value, true};
    }
    // The value of `key`, added as Value() when it had none.
    Value &operator[](const void *key) { return *tryEmplace(key, Value()).first; }

    const Value *find(const void *key) const
    {
        if (m_slots.empty())
            return nullptr;
        const Slot &slot = m_slots[placeOf(key)];
        return slot.key == key ? &slot.value : nullptr;
    }
    Value *find(const void *key) { return const_cast<Value *>(std::as_const(*this).find(key)); }

    std::size_t size() const { return m_size; }

private:
    struct Slot {
        const void *key = nullptr;  // nullptr: free (no record lives at address 0)
        Value value{};
    };

    // The slot that holds `key`, or the free one where it would go (there always is one).
    std::size_t placeOf(const void *key) const
    {
        const std::size_t mask = m_slots.size() - 1;
        // Records lie a few dozen bytes apart: multiplying spreads the address's middle bits.
        std::size_t at = static_cast<std::size_t>(
                             (reinterpret_cast<std::uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> 20)
                         & mask;
        while (m_slots[at].key != nullptr && m_slots[at].key != key)
            at = (at + 1) & mask;
        return at;
    }

    void rebuild(std::size_t size)
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(size, Slot{});
        for (Slot &slot : old)
            if (slot.key != nullptr)
                m_slots[placeOf(slot.key)] = std::move(slot);
    }

    std::vector<Slot> m_slots;  // a power of two of them
    std::size_t m_size = 0;
};

}  // namespace schemix::model
