// Window geometry is declared in dialog units, which scale with the window's font: a horizontal
// unit is a quarter of the font's average character width, a vertical unit an eighth of its
// height (the average is taken over the 52 letters). Every window converts its declared rectangles through one of these.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace schemix::runtime {

class DialogUnits {
public:
    explicit DialogUnits(const QFont &font);
    explicit DialogUnits(const QWidget *window);  // the window's own font

    int x(int units) const;  // horizontal units to pixels, rounded
    int y(int units) const;  // vertical units to pixels, rounded
    QSize size(int width, int height) const;
    QRect rect(int left, int top, int width, int height) const;

    // The width of the 52 letters divided by 52, in pixels.
    static double averageCharacterWidth(const QFont &font);

    double horizontalUnit() const { return m_horizontal; }  // pixels per unit
    double verticalUnit() const { return m_vertical; }

private:
    double m_horizontal;
    double m_vertical;
};

}  // namespace schemix::runtime
