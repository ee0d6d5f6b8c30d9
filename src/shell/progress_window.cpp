#include "shell/progress_window.h"

#include "platform/core/runtime.h"
#include "platform/qt/busy_cursor.h"
#include "platform/qt/dialog_units.h"
#include "store/globals.h"
#include "store/text_codec.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <cmath>

namespace schemix::shell {

namespace {

// A box of one colour, as the window declares its bar and the boxes behind it.
class FilledBox : public QWidget {
public:
    FilledBox(QColor colour, const QRect &place, QWidget *parent) : QWidget(parent), m_colour(colour)
    {
        setGeometry(place);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

QLabel *centredText(QWidget *parent, const char *objectName, const QRect &place)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(objectName));
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    return label;
}

}  // namespace

ProgressWindow::ProgressWindow(std::unique_ptr<import::ImportProcess> process)
    : QDialog(nullptr), m_process(std::move(process))
{
    setObjectName(QStringLiteral("PROGRESSWINDOW"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Progress..."));
    const runtime::DialogUnits units(this);
    setFixedSize(units.size(142, 59));

    m_caption = centredText(this, "captionText", units.rect(0, 3, 141, 10));
    auto *frameBox = new FilledBox(Qt::white, units.rect(15, 15, 111, 12), this);
    frameBox->setObjectName(QStringLiteral("barFrame"));
    const QRect barPlace = units.rect(21, 18, 100, 6);
    auto *emptyBar = new FilledBox(QColor(192, 192, 192), barPlace, this);
    emptyBar->setObjectName(QStringLiteral("emptyBar"));
    m_bar = new FilledBox(QColor(255, 0, 0), barPlace, this);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_fullBarWidth = barPlace.width();
    m_percent = centredText(this, "percentText", units.rect(0, 30, 141, 10));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setGeometry(units.rect(45, 42, 50, 15));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressWindow::cancel);

    // The window opens: its title, an empty bar and the first texts.
    setWindowTitle(tr("Processing Records"));
    m_bar->resize(0, m_bar->height());
    m_percent->setText(QString::fromStdString(m_process->percentageText()));
    m_caption->setText(tr("Reading TXD ..."));

    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &ProgressWindow::tick);
}

// A window destroyed without being closed takes its import with it: the process abandons an
// import that did not finish, keeping nothing.
ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    QMetaObject::invokeMethod(
        this, [this] { windowOpened(); }, Qt::QueuedConnection);
}

// The first line is read as soon as the window is open; the ticks handle it and the rest.
void ProgressWindow::windowOpened()
{
    if (m_ended)
        return;
    if (!m_process->readFirstLine()) {
        endImport();  // the file was cut short or could not be read: "Import Failed"
        return;
    }
    showProgress();
    m_timer.start();
}

void ProgressWindow::tick()
{
    QElapsedTimer spent;
    spent.start();
    import::SliceOutcome outcome;
    do {
        outcome = m_process->runSlice();
    } while (outcome == import::SliceOutcome::Running && spent.elapsed() < kTickMs);
    showProgress();
    emit progressShown(m_process->percentage());
    if (outcome == import::SliceOutcome::Running)
        return;
    m_timer.stop();
    if (outcome == import::SliceOutcome::Stopped)
        stopped();
    endImport();
}

// The end steps run while the window shows how the reading ended: painted now, not at the next
// turn of the event loop, which comes only after the steps.
void ProgressWindow::endImport()
{
    if (m_ended)
        return;
    m_ended = true;
    m_cancel->setEnabled(false);  // the end steps run to their end
    showProgress();
    repaint();
    {
        const runtime::BusyCursor busy;
        emit importEnding(m_process->result(), m_caption->text(), m_percent->text());
        m_process->finish();
    }
    if (m_process->hasFailed() || m_process->outcomeUnknown() || m_process->committedWithError()) {
        showProgress();  // "Import Failed", or "Process Completed" for a commit that was kept
        repaint();
        runtime::MessageBox box;
        box.caption = m_process->committedWithError() ? "Store Error" : "Import Failed";
        box.icon = runtime::Icon::Exclamation;
        box.text = m_process->problem();
        runtime::prompts().message(box);
    }
    emit importEnded(m_process->result(), QString::fromStdString(m_process->problem()));
    closeSoon();
}

void ProgressWindow::showProgress()
{
    const double share = std::clamp(m_process->percentage(), 0.0, 100.0) / 100.0;
    const int width = static_cast<int>(std::lround(share * m_fullBarWidth));
    if (m_bar->width() != width)
        m_bar->resize(width, m_bar->height());
    const QString text = QString::fromStdString(m_process->percentageText());
    if (m_percent->text() != text)
        m_percent->setText(text);
}

// A serial number ran out: the window says which table, and a box says what it means.
void ProgressWindow::stopped()
{
    const auto table = m_process->overflow();
    if (!table)
        return;
    const std::string_view name = tableName(*table);
    m_caption->setText(tr("Stopped: too many %1").arg(QString::fromLatin1(name.data(), name.size())));
    m_caption->repaint();
    runtime::MessageBox box;
    box.caption = "Import Stopped";
    box.icon = runtime::Icon::Exclamation;
    box.text = m_process->overflowMessage();
    runtime::prompts().message(box);
}

void ProgressWindow::cancel()
{
    if (m_ended)
        return;
    m_timer.stop();
    m_process->cancel();
    endImport();
}

void ProgressWindow::reject() { cancel(); }

void ProgressWindow::closeSoon() { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); }

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    m_timer.stop();
    // Closed by the program rather than by the user (it ends, and has abandoned the import
    // already, or the window-opened step found nothing to read): nothing more to show.
    if (!m_ended && !m_process->isFinished()) {
        if (!m_process->isCompleted())
            m_process->cancel();
        endImport();
    }
    m_ended = true;
    // Not QDialog's own handling: it would reject(), which cancels and closes again later.
    event->accept();
}

}  // namespace schemix::shell
