// PROGRESSWINDOW, the window of a running import: a caption, a red bar over a grey box that fills
// as the bytes of the TXD file are read, the percentage and Cancel. A plain top-level window,
// not inside the frame, so the frame and its browses stay usable meanwhile.
//
// A timer ticks every 10 ms; each tick runs slices of the import (about 1000 bytes each) for as
// long as the tick has spent less than 10 ms, then shows the numbers. Cancel, redraws and other
// windows are served between ticks, and a large file is read at full speed.
#pragma once

#include "import/import_process.h"

#include <QDialog>
#include <QTimer>

#include <memory>

class QLabel;
class QPushButton;

namespace schemix::shell {

class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTickMs = 10;

    // `process` has been started. The window deletes itself when it closes. At the end of the
    // file it paints 100% and "Process Completed" at once, then runs the import's end steps
    // (flush, key rebuild, commit) under the busy cursor; a failing step turns the text into
    // "Import Failed" and a message box names the failure. Cancel, Escape and the close box end
    // the import the same way, keeping what was read.
    explicit ProgressWindow(std::unique_ptr<import::ImportProcess> process);
    ~ProgressWindow() override;

    const import::ImportProcess &process() const { return *m_process; }

signals:
    // After every tick, once the bar and the percentage show the new numbers.
    void progressShown(double percentage);
    // Just before the import's end steps, under the busy cursor: its result (1 completed, 2
    // otherwise) and the texts the window has painted.
    void importEnding(int result, const QString &caption, const QString &percentText);
    // After the end steps: the import's result and, when it failed, its problem.
    void importEnded(int result, const QString &problem);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;  // Escape and the close box cancel, as Cancel does

private:
    void windowOpened();
    void tick();
    void cancel();
    void showProgress();
    void stopped();
    void endImport();
    void closeSoon();

    std::unique_ptr<import::ImportProcess> m_process;
    QLabel *m_caption;
    QWidget *m_bar;
    QLabel *m_percent;
    QPushButton *m_cancel;
    int m_fullBarWidth;
    QTimer m_timer;
    bool m_opened = false;
    bool m_ended = false;
};

}  // namespace schemix::shell
