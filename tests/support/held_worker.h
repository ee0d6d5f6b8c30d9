// Holds a worker thread at the hook it calls before each job ("set before ... for testing"), so
// that a test can look at the window while the job is slow. The worker stops at the hook until
// release(); whatever the test does, the hook goes and the worker is let go when this ends.
#pragma once

#include <QSemaphore>

#include <functional>

namespace schemix::test {

class HeldWorker {
public:
    using SetHook = void (*)(std::function<void()> hook);
    explicit HeldWorker(SetHook setHook);
    ~HeldWorker();
    HeldWorker(const HeldWorker &) = delete;
    HeldWorker &operator=(const HeldWorker &) = delete;

    // True once a job has reached the hook (within ten seconds) and is held there.
    bool held();
    // Removes the hook, so later jobs run straight through, and lets the held job go on.
    void release();

private:
    SetHook m_setHook;
    QSemaphore m_entered;
    QSemaphore m_released;
};

}  // namespace schemix::test
