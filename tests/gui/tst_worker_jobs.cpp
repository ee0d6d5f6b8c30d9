// A window's jobs on a worker: the busy cursor while any is pending, only the latest job's result
// delivered, and nothing delivered to a window that has gone.
#include "support/test_support.h"
#include "window/worker_jobs.h"

#include <QPointer>
#include <QSemaphore>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <vector>

using namespace schemix;

namespace {

// Lets a job held on `release` go on when the test ends, however it ends, before the worker
// waits for its jobs.
struct HeldUntilTheEnd {
    QSemaphore &release;
    ~HeldUntilTheEnd() { release.release(100); }
};

}  // namespace

class tst_WorkerJobs : public QObject {
    Q_OBJECT
private slots:
    void init() { test::failOnUnexpectedWarnings(); }
    void onlyTheLatestResultIsDelivered();
    void windowThatWentGetsNothing();
};

// The first job is held on the worker while a second is started: the first's result comes back
// first and is dropped; the cursor stays busy until both are back.
void tst_WorkerJobs::onlyTheLatestResultIsDelivered()
{
    QSemaphore release;
    std::vector<int> delivered;
    window::SingleWorker worker;
    const HeldUntilTheEnd held{release};
    QWidget window;
    window::WorkerJobs jobs(&window);
    jobs.start(
        worker,
        [&release] {
            release.acquire();
            return 1;
        },
        [&](int result) { delivered.push_back(result); });
    jobs.start(
        worker, [] { return 2; }, [&](int result) { delivered.push_back(result); });
    QVERIFY(jobs.pending());
    QCOMPARE(window.cursor().shape(), Qt::BusyCursor);

    release.release();
    QTRY_VERIFY(!jobs.pending());
    QCOMPARE(delivered, std::vector<int>{2});
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
}

void tst_WorkerJobs::windowThatWentGetsNothing()
{
    struct Window : QWidget {
        window::WorkerJobs jobs{this};
    };
    QSemaphore release;
    bool delivered = false;
    window::SingleWorker worker;
    const HeldUntilTheEnd held{release};
    auto window = std::make_unique<Window>();
    window->jobs.start(
        worker,
        [&release] {
            release.acquire();
            return 1;
        },
        [&](int) { delivered = true; });
    window.reset();
    release.release();
    QVERIFY(worker.waitForDone(10000));
    QCoreApplication::processEvents();
    QVERIFY(!delivered);
}

QTEST_MAIN(tst_WorkerJobs)
#include "tst_worker_jobs.moc"
