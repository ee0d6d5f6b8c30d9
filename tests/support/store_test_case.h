// The base of a test class whose every test function runs in a store session of its own
// (StoreSession: the globals initialised, a fresh scratch directory, scripted prompts, every
// store closed afterwards) and fails on an unexpected Qt warning. A class that needs more before
// each test function declares its own init() and calls StoreTestCase::init() first.
#pragma once

#include "support/store_probe.h"

#include <QObject>

#include <memory>

namespace schemix::test {

class StoreTestCase : public QObject {
    Q_OBJECT

protected:
    StoreSession &session() { return *m_session; }

protected slots:
    void init();
    void cleanup();

private:
    std::unique_ptr<StoreSession> m_session;
};

}  // namespace schemix::test
