// A text for the status line of the main window a widget lies in.
#pragma once

class QString;
class QWidget;

namespace schemix::runtime {

// Sends `text` as a status tip to the nearest main window above `widget`: a status tip stops at
// a window's edge, so a list in a dialog or a document window would otherwise say nothing.
// Nothing happens when there is no main window above it.
void showOnFrameStatus(QWidget *widget, const QString &text);

}  // namespace schemix::runtime
