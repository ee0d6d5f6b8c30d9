// Window > Tile for the document area. Qt's own tiling cuts the area into equal cells whatever
// the windows' minimum sizes: a browse, which cannot be made smaller than it opens, then reaches
// past its cell and the area shows scroll bars (a thumb of a few pixels when it is only just too
// small). Here the windows are laid out in the grid of rows and columns in which each keeps at
// least its minimum size, filling the area; where no grid has room for them all, each window takes
// the larger of its cell and its minimum size and is moved back inside the area, over part of its
// neighbour (in the grid where the least is covered), so that none reaches past the area while
// the area can hold it.
#pragma once

#include <QRect>
#include <QSize>

#include <vector>

namespace schemix::shell {

struct TiledWindow {
    QSize minimum;       // the smallest size it can take
    bool fixed = false;  // it keeps `minimum` (its fixed size) whatever the cell
};

// The geometry of each window, in order, row by row from the top left, in an area of `area`.
std::vector<QRect> tileGeometry(QSize area, const std::vector<TiledWindow> &windows);

}  // namespace schemix::shell
