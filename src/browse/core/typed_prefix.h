// The letters typed into a list one after another: each key adds to the text, and a pause
// longer than the timeout (about a second, as list boxes everywhere do it) starts a new one.
// The caller passes the time of every key, so the buffer needs no clock of its own.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace schemix::browse {

class TypedPrefix {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kDefaultPause{1000};

    explicit TypedPrefix(std::chrono::milliseconds pause = kDefaultPause) : m_pause(pause) {}

    // Adds `text` typed at `now` and returns the whole text typed so far.
    const std::string &type(std::string_view text, Clock::time_point now);
    void clear() { m_text.clear(); }
    const std::string &text() const { return m_text; }

private:
    std::chrono::milliseconds m_pause;
    std::string m_text;
    Clock::time_point m_last{};
};

}  // namespace schemix::browse
