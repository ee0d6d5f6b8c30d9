/*
 * Hands out the time through one replaceable pointer that starts at the system clock and is never
 * null, so callers need no check.
 */
#include "platform/qt/clock.h"

#include "platform/qt/date_pictures.h"

namespace schemix::runtime {

namespace {

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

SystemClock systemClock;
Clock *current = &systemClock;

}  // namespace

Clock &clock() { return *current; }
// The clock is not owned here: it must outlive its installation.
void setClock(Clock *clock) { current = clock ? clock : &systemClock; }

int dateNumber(QDate date) { return dateNumber(CivilDate{date.year(), date.month(), date.day()}); }

}  // namespace schemix::runtime
