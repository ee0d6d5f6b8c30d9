/*
 * Runs one open-file dialog on behalf of a window without size. The constructor queues a click on
 * the only button, which reaches chooseDirectory once events are served; that keeps a confirmed
 * name in m_fileName and closes the window whatever the answer was.
 */
#include "shell/change_directory_window.h"

#include "platform/qt/open_file_dialog.h"

#include <QPushButton>

namespace schemix::shell {

namespace {

// The same length as FixedText<64> of m_fileName; the two have to change together.
constexpr std::size_t kNameLength = 64;

// `bytes` cut to at most `limit` bytes without splitting a UTF-8 sequence.
std::string_view cutAtCharacter(std::string_view bytes, std::size_t limit)
{
    // Also guards the loop below: bytes[limit] exists only when the text is longer than the limit.
    if (bytes.size() <= limit)
        return bytes;
    std::size_t end = limit;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to where one starts.
    // With 63 ASCII bytes and then a two-byte letter, bytes[64] is its second byte: the end steps
    // to 63 and the letter is dropped whole.
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    return bytes.substr(0, end);
}

}  // namespace

ChangeDirectoryWindow::ChangeDirectoryWindow(QWidget *dialogParent)
    : ProcedureWindow(0, 0), m_dialogParent(dialogParent)
{
    setObjectName(QStringLiteral("CHANGEDIRECTORY"));
    setWindowTitle(tr("Change Directory"));
    m_fileName = "Test.TXD";

    m_chooseButton = new QPushButton(QStringLiteral("..."), this);
    m_chooseButton->setObjectName(QStringLiteral("chooseFileButton"));
    m_chooseButton->setGeometry(units().rect(-1, 0, 12, 12));
    connect(m_chooseButton, &QPushButton::clicked, this, &ChangeDirectoryWindow::chooseDirectory);

    // Posted before the window opens, so that pressing the button is the first thing it does.
    QMetaObject::invokeMethod(m_chooseButton, &QPushButton::click, Qt::QueuedConnection);
}

ChangeDirectoryWindow::~ChangeDirectoryWindow() = default;

void ChangeDirectoryWindow::windowOpened()
{
    update();
    m_chooseButton->setFocus();
}

void ChangeDirectoryWindow::windowGainedFocus()
{
    m_refreshPending = true;
    update();
}

void ChangeDirectoryWindow::chooseDirectory()
{
    QString dialogFile = m_fileName.isBlank() ? QString() : QString::fromUtf8(m_fileName.str());
    // Confirming a file makes its directory the current one; cancelling leaves everything.
    if (runtime::chooseOpenFile(m_dialogParent, tr("Change Directory"), QStringLiteral("TXD Files|*.TXD"),
                                dialogFile)) {
        // A named local, because cutAtCharacter returns a view into these bytes, which must live
        // until the assignment is done.
        const QByteArray chosen = dialogFile.toUtf8();
        m_fileName = cutAtCharacter(std::string_view(chosen.constData(),
                                                     static_cast<std::size_t>(chosen.size())),
                                    kNameLength);
        update();
    }
    // Outside the condition, so that cancelling ends the window too. The click is queued only
    // once, and a window of no size offers the user nothing to close.
    closeWindow();
}

void CHANGEDIRECTORY(const window::ProcedureContext &context)
{
    window::ProcedureWindow::runModal(new ChangeDirectoryWindow(context.frame), context.frame);
}

}  // namespace schemix::shell
