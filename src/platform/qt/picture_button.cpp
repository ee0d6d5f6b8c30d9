/*
 * Lets the style draw the button's bevel and focus frame, and places the picture and the label
 * itself, stacked and centred as one block. The size hint reserves room for the same stack, so the
 * two must change together.
 */
#include "platform/qt/picture_button.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace schemix::runtime {

namespace {

constexpr int kGap = 2;  // pixels between picture and text

}  // namespace

PictureButton::PictureButton(const QIcon &icon, const QString &text, QWidget *parent)
    : QPushButton(icon, text, parent)
{
}

QSize PictureButton::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int width = std::max(iconSize().width(), metrics.horizontalAdvance(text())) + 12;
    return {width, iconSize().height() + kGap + metrics.height() + 10};
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The label is kept for later and the option emptied, so that the style cannot draw text and
    // icon in its own arrangement.
    const QString label = option.text;
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int textHeight = fontMetrics().height();
    // The picture gives way first: its box shrinks to what the text line and gap leave.
    const QSize picture = iconSize().boundedTo(QSize(contents.width(), contents.height() - textHeight - kGap));
    // With contents 60 high, a picture of 32 and text of 16, the margin above is (60 - 32 - 2 -
    // 16) / 2 = 5.
    const int top = contents.top() + (contents.height() - picture.height() - kGap - textHeight) / 2;
    const QRect pictureRect(contents.left() + (contents.width() - picture.width()) / 2, top, picture.width(),
                            picture.height());
    icon().paint(&painter, pictureRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    // QRect::bottom() is the last row inside the rectangle, hence the 1 before the gap.
    const QRect textRect(contents.left(), pictureRect.bottom() + 1 + kGap, contents.width(), textHeight);
    painter.drawItemText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, palette(),
                         isEnabled(), label, QPalette::ButtonText);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

}  // namespace schemix::runtime
