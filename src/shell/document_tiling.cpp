#include "shell/document_tiling.h"

#include <algorithm>
#include <cmath>

namespace schemix::shell {

namespace {

// Splits `length` into `parts` edges that differ by at most one pixel and add up to it.
int edge(int length, int parts, int index) { return static_cast<int>(std::int64_t(length) * index / parts); }

// The cells of `count` windows in `columns` columns; a last row with fewer windows shares the
// whole width between them, so that no corner of the area is left empty.
std::vector<QRect> cells(QSize area, std::size_t count, std::size_t columns)
{
    const std::size_t rows = (count + columns - 1) / columns;
    std::vector<QRect> made;
    made.reserve(count);
    for (std::size_t row = 0; row < rows; ++row) {
        const std::size_t inRow = std::min(columns, count - row * columns);
        const int top = edge(area.height(), int(rows), int(row));
        const int bottom = edge(area.height(), int(rows), int(row + 1));
        for (std::size_t column = 0; column < inRow; ++column) {
            const int left = edge(area.width(), int(inRow), int(column));
            const int right = edge(area.width(), int(inRow), int(column + 1));
            made.emplace_back(left, top, right - left, bottom - top);
        }
    }
    return made;
}

// Each window in its cell, at least its minimum size, moved back inside the area as far as the
// area is large enough for it.
std::vector<QRect> placed(QSize area, std::vector<QRect> grid, const std::vector<TiledWindow> &windows)
{
    for (std::size_t i = 0; i < windows.size(); ++i) {
        QRect &place = grid[i];
        const QSize minimum = windows[i].minimum;
        place.setSize(windows[i].fixed ? minimum : place.size().expandedTo(minimum));
        place.moveLeft(std::max(0, std::min(place.left(), area.width() - place.width())));
        place.moveTop(std::max(0, std::min(place.top(), area.height() - place.height())));
    }
    return grid;
}

// How much of the windows lies over others: none where every window has room in its cell.
std::int64_t overlap(const std::vector<QRect> &places)
{
    std::int64_t covered = 0;
    for (std::size_t i = 0; i < places.size(); ++i)
        for (std::size_t j = i + 1; j < places.size(); ++j) {
            const QRect both = places[i].intersected(places[j]);
            covered += std::int64_t(both.width()) * both.height();
        }
    return covered;
}

}  // namespace

std::vector<QRect> tileGeometry(QSize area, const std::vector<TiledWindow> &windows)
{
    const std::size_t count = windows.size();
    if (count == 0)
        return {};
    // The most even grid first (as many columns as rows, or one more), then the ones beside it.
    const auto even = static_cast<std::size_t>(std::ceil(std::sqrt(double(count))));
    std::vector<std::size_t> choices{even};
    for (std::size_t step = 1; choices.size() < count; ++step) {
        if (even + step <= count)
            choices.push_back(even + step);
        if (step < even)
            choices.push_back(even - step);
    }
    std::vector<QRect> best;
    std::int64_t bestOverlap = 0;
    for (const std::size_t columns : choices) {
        std::vector<QRect> places = placed(area, cells(area, count, columns), windows);
        const std::int64_t covered = overlap(places);
        if (best.empty() || covered < bestOverlap) {
            best = std::move(places);
            bestOverlap = covered;
        }
        if (bestOverlap == 0)
            break;
    }
    return best;
}

}  // namespace schemix::shell
