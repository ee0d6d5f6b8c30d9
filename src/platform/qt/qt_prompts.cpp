/*
 * Translates the runtime's button bits into Qt's standard buttons, runs the box in a nested event
 * loop and translates the answer back. The halt path shares only the choice of parent and does not
 * return.
 */
#include "platform/qt/qt_prompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <cstdlib>

namespace schemix::runtime {

namespace {

QMessageBox::StandardButton qtButton(int button)
{
    switch (button) {
    case Button::Yes: return QMessageBox::Yes;
    case Button::No: return QMessageBox::No;
    default: return QMessageBox::Ok;
    }
}

int runtimeButton(int qtButtonPressed)
{
    switch (qtButtonPressed) {
    case QMessageBox::Yes: return Button::Yes;
    case QMessageBox::No: return Button::No;
    default: return Button::Ok;
    }
}

// An open modal dialog comes first, so that the box lies over the window that holds the input.
// With no active window the result is null and the box has no parent.
QWidget *boxParent()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

}  // namespace

int QtPrompts::message(const MessageBox &box)
{
    QMessageBox dialog(box.icon == Icon::Exclamation ? QMessageBox::Warning : QMessageBox::Information,
                       QString::fromStdString(box.caption), QString::fromStdString(box.text),
                       QMessageBox::NoButton, boxParent());
    QMessageBox::StandardButtons buttons;
    for (int button : {Button::Ok, Button::Yes, Button::No})
        if (box.buttons & button)
            buttons |= qtButton(button);
    // A box without a known button bit still gets OK, so the user can answer it.
    if (!buttons)
        buttons = QMessageBox::Ok;
    dialog.setStandardButtons(buttons);
    // A default that is not among the offered buttons is ignored.
    if (box.buttons & box.defaultButton)
        dialog.setDefaultButton(qtButton(box.defaultButton));
    dialog.exec();
    QAbstractButton *clicked = dialog.clickedButton();
    // Without a clicked button, No wins over the default: a Yes/No box with Yes as default still
    // answers No.
    if (!clicked)
        return box.buttons & Button::No ? Button::No : box.defaultButton;
    return runtimeButton(dialog.standardButton(clicked));
}

void QtPrompts::haltProgram(const std::string &exitMessage)
{
    // Blocks until the user dismisses the message; the hook and the exit come after it.
    QMessageBox::critical(boxParent(), QApplication::applicationName(), QString::fromStdString(exitMessage));
    // Hidden rather than closed: a close would run the windows' own end steps (an import's flush,
    // for one) on a program that is failing.
    for (QWidget *window : QApplication::topLevelWidgets())
        window->hide();
    // Must come before _Exit, which runs no destructors and no atexit handlers.
    runHaltHook();
    std::_Exit(3);
}

}  // namespace schemix::runtime
