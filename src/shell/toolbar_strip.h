// The frame's toolbar: a strip 22 dialog units high with icon-only buttons of 18 x 18 units, each
// at its declared left edge, so the gaps between groups of buttons are kept exactly.
#pragma once

#include <QWidget>

class QAction;
class QToolButton;

namespace schemix::shell {

class ToolbarStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 22, kButtonSize = 18, kButtonTop = 2;

    explicit ToolbarStrip(QWidget *parent = nullptr);

    // Adds a button for `action` (icon, tip and help message from the action) at `left` units.
    QToolButton *addButton(QAction *action, int left);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int m_rightmost = 0;  // pixels
};

}  // namespace schemix::shell
