// The import's progress on a terminal: one line on standard error, a bar and the same percentage
// text the progress window shows, redrawn in place at most 20 times a second. When standard
// error is not a terminal nothing is drawn, so logs and pipes get only the messages.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace schemix::cli {

class ProgressLine {
public:
    // enabled: draw at all (the caller passes whether `out` is a terminal).
    ProgressLine(std::FILE *out, bool enabled);

    // Shows `percent` (0 to 100) and `text`; skipped when the last drawing is under 50 ms old,
    // unless `force`.
    void show(double percent, std::string_view text, bool force = false);
    // Draws the last state and ends the line, so that later messages start on a line of their own.
    void end(double percent, std::string_view text);

    static std::string render(double percent, std::string_view text);  // the line, without "\r"

private:
    using Clock = std::chrono::steady_clock;
    std::FILE *m_out;
    bool m_enabled;
    bool m_drawn = false;
    Clock::time_point m_lastDrawn;
};

}  // namespace schemix::cli
