// The busy cursor for as long as the object lives: work that keeps the event loop waiting
// (a pass over a whole file, the end steps of an import) shows that the program is at it.
#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace schemix::runtime {

class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

}  // namespace schemix::runtime
