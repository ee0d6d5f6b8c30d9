// The slow work of a window (reading a store, laying out a graph) run off the GUI thread, and its
// results brought back to the window. A window keeps one WorkerJobs; each job runs on a worker
// of one thread, after the jobs queued before it, so the GUI thread keeps repainting and taking
// input meanwhile. The window shows the busy cursor while any of its jobs is pending and takes
// the result of its latest job only; a result that arrives once the window has gone is dropped
// unseen. A job that throws (memory running out while a large store is read) is told to the
// window as a failure instead of ending the program.
#pragma once

#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

class QWidget;

namespace schemix::window {

// A worker of one thread: its jobs run one after the other. `keepThread`: the thread stays for
// the program's life instead of ending after a while idle.
class SingleWorker : public QThreadPool {
public:
    explicit SingleWorker(bool keepThread = false);
};

// A function tests set to hold or slow a worker at one point of its jobs; set from any thread.
class WorkerHook {
public:
    void set(std::function<void()> hook);
    void run() const;  // calls the hook, when one is set, outside the lock

private:
    mutable std::mutex m_mutex;
    std::function<void()> m_hook;
};

class WorkerJobs {
public:
    explicit WorkerJobs(QWidget *window);
    ~WorkerJobs();  // results still to come are dropped
    WorkerJobs(const WorkerJobs &) = delete;
    WorkerJobs &operator=(const WorkerJobs &) = delete;

    // Some job started is not back yet.
    bool pending() const { return m_pending > 0; }

    // What a job that threw gives the window, on the GUI thread: the reason in a few words ("not
    // enough memory").
    using Failed = std::function<void(const std::string &reason)>;

    // Runs `job` on `worker`; `deliver` then gets what it made, on the GUI thread, unless a later
    // job was started meanwhile or the window has gone; `failed` gets the reason instead when
    // `job` threw. `job` may touch nothing of the window.
    template <typename Job, typename Deliver>
    void start(QThreadPool &worker, Job job, Deliver deliver, const Failed &failed)
    {
        startJob(
            worker,
            [job = std::move(job), deliver = std::move(deliver)]() mutable {
                auto result = std::make_shared<decltype(job())>(job());
                return std::function<void()>(
                    [deliver = std::move(deliver), result] { deliver(std::move(*result)); });
            },
            failed);
    }

private:
    struct Mailbox;
    // `job` runs on the worker and gives back what is to be done with its result on the GUI thread.
    void startJob(QThreadPool &worker, std::function<std::function<void()>()> job, const Failed &failed);
    void finished(std::uint64_t serial, const std::function<void()> &delivery);

    QWidget *m_window;
    std::shared_ptr<Mailbox> m_mailbox;
    std::uint64_t m_lastStarted = 0;  // the serial of the latest job: results of earlier ones are dropped
    int m_pending = 0;
};

}  // namespace schemix::window
