// A fixed-length text as the records hold it: exactly N bytes, left-aligned, blank-padded, no
// terminator. Assigning a longer value cuts it at N; trailing blanks never matter when texts are
// compared or shown.
#pragma once

#include "store/text.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace schemix {

template <std::size_t N>
struct FixedText {
    char bytes[N];

    static constexpr std::size_t size() { return N; }

    void clear() { std::memset(bytes, ' ', N); }
    void assign(std::string_view value)
    {
        const std::size_t n = std::min(value.size(), N);
        if (n > 0)  // an empty view may have no data pointer
            std::memcpy(bytes, value.data(), n);
        std::memset(bytes + n, ' ', N - n);
    }
    FixedText &operator=(std::string_view value)
    {
        assign(value);
        return *this;
    }

    std::string_view view() const { return {bytes, N}; }
    std::string_view text() const { return clipped(view()); }  // without trailing blanks
    std::string str() const { return std::string(text()); }
    bool isBlank() const { return text().empty(); }

    friend bool operator==(const FixedText &a, const FixedText &b) { return a.text() == b.text(); }
    friend bool operator==(const FixedText &a, std::string_view b) { return a.text() == clipped(b); }
};

}  // namespace schemix
