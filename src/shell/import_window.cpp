/*
 * Lets the user type or choose a TXD file name and passes it on as a fixed 64-byte field. Names
 * reach the entry from the dialog through chooseFile() or from a path given to the program through
 * enterFile(), and acceptName() reads them back through fileName(). Long paths are shortened to
 * the bare name, which works only while the file's directory is the current one, so the
 * process-wide working directory is state that this window depends on.
 */
#include "shell/import_window.h"

#include "platform/qt/open_file_dialog.h"
#include "platform/qt/picture_button.h"
#include "shell/icons.h"
#include "shell/process_txd.h"
#include "store/globals.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace schemix::shell {

namespace {

// Must match the size of FixedText<64>. It limits characters in the entry but UTF-8 bytes in the
// cuts below.
constexpr int kNameLength = 64;

// `bytes` cut to at most `limit` bytes without splitting a UTF-8 sequence.
QByteArray cutAtCharacter(QByteArray bytes, qsizetype limit)
{
    if (bytes.size() <= limit)
        return bytes;
    // `end` steps back from a continuation byte to the lead byte of its character, which is then
    // dropped whole. With a limit of 64 and a two-byte character at bytes 63 and 64, the result
    // has 63 bytes.
    qsizetype end = limit;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

QPushButton *iconButton(QWidget *parent, const char *objectName, const QString &text, const char *picture,
                        const QRect &place)
{
    auto *button = new runtime::PictureButton(pictureIcon(picture), text, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setGeometry(place);
    // The square icon gets the height that the caption's line leaves, less 12 pixels.
    const int side = place.height() - button->fontMetrics().height() - 12;
    button->setIconSize(QSize(side, side));
    return button;
}

}  // namespace

ImportWindow::ImportWindow(QWidget *parent) : ProcedureWindow(174, 68, parent)
{
    setObjectName(QStringLiteral("IMPORTTXD"));
    setWindowTitle(tr("TXD File to Import"));
    setWindowIcon(pictureIcon("FOLDER04"));

    // In declaration order, so that the focus moves through them in that order.
    m_chooseButton = new QPushButton(QStringLiteral("..."), this);
    m_chooseButton->setObjectName(QStringLiteral("chooseFileButton"));
    m_chooseButton->setGeometry(units().rect(156, 6, 12, 12));
    m_chooseButton->setToolTip(tr("Choose a File"));

    m_prompt = new QLabel(tr("TXD:"), this);
    m_prompt->setObjectName(QStringLiteral("txdPrompt"));
    m_prompt->move(units().x(8), units().y(24));
    m_prompt->hide();  // declared hidden

    m_entry = new QLineEdit(QStringLiteral("Test.TXD"), this);
    m_entry->setObjectName(QStringLiteral("fileNameEntry"));
    // Qt counts UTF-16 units here, so 64 accented letters fit the entry yet take 128 bytes;
    // fileName() therefore cuts once more.
    m_entry->setMaxLength(kNameLength);
    m_entry->setGeometry(units().rect(8, 6, 144, 12));

    m_okButton = iconButton(this, "okButton", tr("OK"), "TRFFC10A", units().rect(47, 29, 30, 30));
    m_okButton->setDefault(true);
    m_quitButton = iconButton(this, "quitButton", tr("Quit"), "TRFFC10C", units().rect(95, 29, 30, 30));

    connect(m_chooseButton, &QPushButton::clicked, this, &ImportWindow::chooseFile);
    connect(m_okButton, &QPushButton::clicked, this, &ImportWindow::acceptName);
    connect(m_quitButton, &QPushButton::clicked, this, &ImportWindow::closeWindow);
}

ImportWindow::~ImportWindow() = default;

FixedText<64> ImportWindow::fileName() const
{
    const QByteArray bytes = cutAtCharacter(m_entry->text().toUtf8(), kNameLength);
    FixedText<64> name;
    name = std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return name;
}

QString ImportWindow::entryNameForChosenFile(const QString &fullPath)
{
    QString name = fullPath;
    // Measured in bytes: a path of 60 characters, five of them two bytes long, comes to 65 and is
    // replaced by its bare name.
    if (name.toUtf8().size() > kNameLength)
        name = QFileInfo(fullPath).fileName();
    return QString::fromUtf8(cutAtCharacter(name.toUtf8(), kNameLength));
}

void ImportWindow::enterFile(const QString &path)
{
    const QFileInfo file(path);
    // The directory has to change as well as the text, because the entry may keep only the bare
    // name.
    if (QDir::setCurrent(file.absolutePath()))
        m_entry->setText(entryNameForChosenFile(QDir::toNativeSeparators(file.absoluteFilePath())));
    else
        m_entry->setText(QString::fromUtf8(cutAtCharacter(path.toUtf8(), kNameLength)));
    update();
}

void ImportWindow::windowOpened()
{
    update();
    m_chooseButton->setFocus();
}

void ImportWindow::windowGainedFocus()
{
    m_refreshPending = true;
    update();
}

void ImportWindow::chooseFile()
{
    const FixedText<64> current = fileName();
    // Goes in as the dialog's starting file and comes back as the chosen one. When the dialog
    // returns false, the entry keeps its text.
    QString dialogFile = current.isBlank() ? QString() : QString::fromUtf8(current.str());
    if (!runtime::chooseOpenFile(this, tr("Choose a File"), QStringLiteral("TXD Files|*.TXD"), dialogFile))
        return;
    m_entry->setText(entryNameForChosenFile(dialogFile));
    update();
}

void ImportWindow::acceptName()
{
    if (!PROCESSTXD(fileName()))
        return;  // reported; the name stays in the entry to be corrected
    update();
    closeWindow();
}

void IMPORTTXD(const window::ProcedureContext &context)
{
    window::ProcedureWindow::open(new ImportWindow, context);
}

void importTxdFile(const QString &path, const window::ProcedureContext &context)
{
    auto *window = new ImportWindow;
    // Entered before the window opens; windowOpened() only redraws and moves the focus, so the
    // name stays.
    window->enterFile(path);
    window::ProcedureWindow::open(window, context);
}

bool isTxdFileName(const QString &path)
{
    // Looks at the text alone, and mixed case such as ".Txd" does not match.
    return path.endsWith(QLatin1String(".TXD")) || path.endsWith(QLatin1String(".txd"));
}

}  // namespace schemix::shell
