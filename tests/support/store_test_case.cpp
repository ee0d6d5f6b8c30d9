/*
 * Gives each test function a StoreSession, made in init() and destroyed in cleanup(); session()
 * may be used only between the two.
 */
#include "support/store_test_case.h"

#include "support/test_support.h"

namespace schemix::test {

void StoreTestCase::init()
{
    failOnUnexpectedWarnings();
    m_session = std::make_unique<StoreSession>();
}

void StoreTestCase::cleanup() { m_session.reset(); }

}  // namespace schemix::test
