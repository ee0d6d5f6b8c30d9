#include "support/held_worker.h"

namespace schemix::test {

HeldWorker::HeldWorker(SetHook setHook) : m_setHook(setHook)
{
    m_setHook([this] {
        m_entered.release();
        m_released.acquire();
    });
}

HeldWorker::~HeldWorker()
{
    m_setHook({});
    m_released.release(1000);  // every job still at the hook goes on
}

bool HeldWorker::held() { return m_entered.tryAcquire(1, 10000); }

void HeldWorker::release()
{
    m_setHook({});
    m_released.release();
}

}  // namespace schemix::test
