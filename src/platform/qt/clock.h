// Today's date and the time of day, behind a seam so that tests can pin the clock.
#pragma once

#include <QDateTime>

namespace schemix::runtime {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;  // local date and time
};

// The clock in use: the system's local time until a test installs its own.
Clock &clock();
void setClock(Clock *clock);  // nullptr restores the system clock

// A clock that always tells the same moment.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime moment) : m_moment(std::move(moment)) {}
    QDateTime now() const override { return m_moment; }
    void set(QDateTime moment) { m_moment = std::move(moment); }

private:
    QDateTime m_moment;
};

// The runtime's date number of a calendar date (date_pictures.h).
int dateNumber(QDate date);

}  // namespace schemix::runtime
