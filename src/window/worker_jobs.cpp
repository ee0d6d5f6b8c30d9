#include "window/worker_jobs.h"

#include <QMetaObject>
#include <QWidget>

#include <exception>
#include <new>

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

namespace {

// Runs `job`; what the GUI thread is then to do: deliver its result, or tell why it failed.
std::function<void()> runCaught(const std::function<std::function<void()>()> &job,
                                const WorkerJobs::Failed &failed)
{
    std::string reason;
    try {
        return job();
    } catch (const std::bad_alloc &) {
        reason = "not enough memory";
    } catch (const std::exception &error) {
        reason = error.what();
    } catch (...) {
        reason = "an unknown error";
    }
    return [failed, reason] { failed(reason); };
}

}  // namespace

void WorkerJobs::startJob(QThreadPool &worker, std::function<std::function<void()>()> job, const Failed &failed)
{
    const std::uint64_t serial = ++m_lastStarted;
    if (m_pending++ == 0)
        m_window->setCursor(Qt::BusyCursor);
    worker.start([mailbox = m_mailbox, job = std::move(job), failed, serial] {
        std::function<void()> delivery = runCaught(job, failed);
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
