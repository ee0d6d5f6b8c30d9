/*
 * Places icon buttons by hand, without a layout, at positions converted from dialog units to
 * pixels. Each added button may push out the remembered right edge, from which the preferred width
 * follows.
 */
#include "shell/toolbar_strip.h"

#include "platform/qt/dialog_units.h"

#include <QAction>
#include <QToolButton>

namespace schemix::shell {

ToolbarStrip::ToolbarStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("toolbarStrip"));
    setFixedHeight(runtime::DialogUnits(this).y(kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QToolButton *ToolbarStrip::addButton(QAction *action, int left)
{
    const runtime::DialogUnits units(this);
    auto *button = new QToolButton(this);
    button->setObjectName(action->objectName() + QStringLiteral("Button"));
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    const QRect place = units.rect(left, kButtonTop, kButtonSize, kButtonSize);
    button->setGeometry(place);
    // The shorter side counts, so the icon stays square where horizontal and vertical units
    // differ: a 30 x 28 place gives 22.
    const int side = std::min(place.width(), place.height()) - 6;
    button->setIconSize(QSize(side, side));
    // QRect::right() is left + width - 1, hence the + 1.
    m_rightmost = std::max(m_rightmost, place.right() + 1);
    return button;
}

QSize ToolbarStrip::sizeHint() const { return {m_rightmost + runtime::DialogUnits(this).x(4), height()}; }

QSize ToolbarStrip::minimumSizeHint() const { return {0, height()}; }

}  // namespace schemix::shell
