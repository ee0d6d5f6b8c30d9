// A push button that shows its picture above its text, for the square buttons the windows
// declare with both (OK and Quit with their traffic lights). Otherwise a plain QPushButton: it can
// be the default button and reacts to its mnemonic.
#pragma once

#include <QPushButton>

namespace schemix::runtime {

class PictureButton : public QPushButton {
    Q_OBJECT
public:
    PictureButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

}  // namespace schemix::runtime
