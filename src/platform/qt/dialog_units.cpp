#include "platform/qt/dialog_units.h"

#include <QFontMetrics>
#include <QWidget>

#include <cmath>

namespace schemix::runtime {

// The average character width is that of the 52 letters, as the window system measures it for
// dialog units; the font's own "average width" figure is often much narrower than its text, and
// texts would not fit the controls declared for them.
DialogUnits::DialogUnits(const QFont &font)
{
    m_horizontal = averageCharacterWidth(font) / 4.0;
    m_vertical = QFontMetrics(font).height() / 8.0;
}

double DialogUnits::averageCharacterWidth(const QFont &font)
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QFontMetricsF(font).horizontalAdvance(letters) / letters.size();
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

}  // namespace schemix::runtime
