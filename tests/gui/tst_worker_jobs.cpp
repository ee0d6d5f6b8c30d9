// A window's jobs on a worker: the busy cursor while any is pending, only the latest job's result
// delivered, nothing delivered to a window that has gone, and a job that throws told as a failure.
#include "support/test_support.h"
#include "window/worker_jobs.h"

#include <QPointer>
#include <QSemaphore>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

using namespace schemix;

namespace {

// Lets a job held on `release` go on when the test ends, however it ends, before the worker
// waits for its jobs.
struct HeldUntilTheEnd {
    QSemaphore &release;
    ~HeldUntilTheEnd() { release.release(100); }
};

// For jobs that are not meant to fail.
void noFailure(const std::string &reason) { QFAIL(("a job failed: " + reason).c_str()); }

}  // namespace

class tst_WorkerJobs : public QObject {
    Q_OBJECT
private slots:
    void init() { test::failOnUnexpectedWarnings(); }
    void onlyTheLatestResultIsDelivered();
    void windowThatWentGetsNothing();
    void jobThatThrowsIsToldAsFailure_data();
    void jobThatThrowsIsToldAsFailure();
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
        [&](int result) { delivered.push_back(result); }, noFailure);
    jobs.start(
        worker, [] { return 2; }, [&](int result) { delivered.push_back(result); }, noFailure);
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
        [&](int) { delivered = true; }, noFailure);
    window.reset();
    release.release();
    QVERIFY(worker.waitForDone(10000));
    QCoreApplication::processEvents();
    QVERIFY(!delivered);
}

void tst_WorkerJobs::jobThatThrowsIsToldAsFailure_data()
{
    QTest::addColumn<int>("thrown");
    QTest::addColumn<QString>("reason");
    QTest::newRow("memory ran out") << 0 << "not enough memory";
    QTest::newRow("an error with its text") << 1 << "the layout gave up";
    QTest::newRow("something else") << 2 << "an unknown error";
}

// The program goes on: the window hears why, on its own thread, and its cursor is back.
void tst_WorkerJobs::jobThatThrowsIsToldAsFailure()
{
    QFETCH(int, thrown);
    QFETCH(QString, reason);
    window::SingleWorker worker;
    QWidget window;
    window::WorkerJobs jobs(&window);
    bool delivered = false;
    std::vector<std::string> failures;
    jobs.start(
        worker,
        [thrown] {
            if (thrown == 0)
                throw std::bad_alloc();
            if (thrown == 1)
                throw std::runtime_error("the layout gave up");
            throw 42;
            return 1;
        },
        [&](int) { delivered = true; },
        [&](const std::string &why) {
            QCOMPARE(QThread::currentThread(), window.thread());
            failures.push_back(why);
        });
    QTRY_VERIFY(!jobs.pending());
    QVERIFY(!delivered);
    QCOMPARE(failures, std::vector<std::string>{reason.toStdString()});
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
}

QTEST_MAIN(tst_WorkerJobs)
#include "tst_worker_jobs.moc"
