#include "window/worker_jobs.h"

#include <QMetaObject>
#include <QWidget>

namespace schemix::window {

SingleWorker::SingleWorker(bool keepThread)
{
    setMaxThreadCount(1);
    if (keepThread)
        setExpiryTimeout(-1);
}

void WorkerHook::set(std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

void WorkerHook::run() const
{
    std::function<void()> hook;
    {
        std::lock_guard lock(m_mutex);
        hook = m_hook;
    }
    if (hook)
        hook();
}

// Shared by the jobs and the window: a job that ends finds here whether the window still lives.
struct WorkerJobs::Mailbox {
    std::mutex mutex;
    WorkerJobs *jobs = nullptr;  // nullptr once the window is gone
};

WorkerJobs::WorkerJobs(QWidget *window) : m_window(window), m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->jobs = this;
}

WorkerJobs::~WorkerJobs()
{
    std::lock_guard lock(m_mailbox->mutex);
    m_mailbox->jobs = nullptr;
}

void WorkerJobs::startJob(QThreadPool &worker, std::function<std::function<void()>()> job)
{
    const std::uint64_t serial = ++m_lastStarted;
    if (m_pending++ == 0)
        m_window->setCursor(Qt::BusyCursor);
    worker.start([mailbox = m_mailbox, job = std::move(job), serial] {
        std::function<void()> delivery = job();
        std::lock_guard lock(mailbox->mutex);
        WorkerJobs *jobs = mailbox->jobs;
        if (!jobs)
            return;
        // Posted to the window's thread; a window destroyed before it runs drops it unseen.
        QMetaObject::invokeMethod(
            jobs->m_window,
            [jobs, serial, delivery = std::move(delivery)] { jobs->finished(serial, delivery); },
            Qt::QueuedConnection);
    });
}

void WorkerJobs::finished(std::uint64_t serial, const std::function<void()> &delivery)
{
    if (--m_pending == 0)
        m_window->unsetCursor();
    if (serial == m_lastStarted)
        delivery();
}

}  // namespace schemix::window
