/*
 * Draws a progress bar by rewriting one terminal line; show drops calls that come too soon, and
 * end forces a last drawing before the newline.
 */
#include "cli/cli_progress.h"

#include <algorithm>

namespace schemix::cli {

namespace {
constexpr int kBarWidth = 40;
constexpr auto kRedrawInterval = std::chrono::milliseconds(50);
}  // namespace

ProgressLine::ProgressLine(std::FILE *out, bool enabled) : m_out(out), m_enabled(enabled) {}

std::string ProgressLine::render(double percent, std::string_view text)
{
    // 99 percent gives 39.6, cut to 39 of 40 cells; the clamp keeps both append counts from going
    // negative.
    const int filled = std::clamp(static_cast<int>(percent * kBarWidth / 100.0), 0, kBarWidth);
    std::string line = "[";
    line.append(filled, '#');
    line.append(kBarWidth - filled, '.');
    line += "] ";
    line += text;
    return line;
}

void ProgressLine::show(double percent, std::string_view text, bool force)
{
    if (!m_enabled)
        return;
    const auto now = Clock::now();
    // m_drawn lets the first call through, as m_lastDrawn holds no drawing time yet.
    if (m_drawn && !force && now - m_lastDrawn < kRedrawInterval)
        return;
    // "\033[K" clears what a longer earlier text left to the right.
    std::fprintf(m_out, "\r%s\033[K", render(percent, text).c_str());
    std::fflush(m_out);
    m_drawn = true;
    m_lastDrawn = now;
}

void ProgressLine::end(double percent, std::string_view text)
{
    if (!m_enabled)
        return;
    show(percent, text, true);
    std::fputc('\n', m_out);
    std::fflush(m_out);
}

}  // namespace schemix::cli
