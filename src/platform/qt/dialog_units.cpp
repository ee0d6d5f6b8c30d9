#include "platform/qt/dialog_units.h"

#include <QFontMetrics>
#include <QWidget>

#include <cmath>

namespace schemix::runtime {

DialogUnits::DialogUnits(const QFont &font)
{
    const QFontMetrics metrics(font);
    m_horizontal = metrics.averageCharWidth() / 4.0;
    m_vertical = metrics.height() / 8.0;
}

DialogUnits::DialogUnits(const QWidget *window) : DialogUnits(window->font()) {}

int DialogUnits::x(int units) const { return static_cast<int>(std::lround(units * m_horizontal)); }

int DialogUnits::y(int units) const { return static_cast<int>(std::lround(units * m_vertical)); }

QSize DialogUnits::size(int width, int height) const { return {x(width), y(height)}; }

// The edges are converted, not the width and height, so that neighbouring controls declared edge
// to edge stay edge to edge in pixels.
QRect DialogUnits::rect(int left, int top, int width, int height) const
{
    return QRect(QPoint(x(left), y(top)), QPoint(x(left + width) - 1, y(top + height) - 1));
}

} // namespace schemix::runtime
