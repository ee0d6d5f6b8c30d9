/*
 * Turns a date and a time into the clock's texts, cutting the day's name out of a fixed-width
 * table.
 */
#include "shell/frame_clock.h"

#include "platform/qt/clock.h"
#include "platform/qt/date_pictures.h"
#include "store/fixed_text.h"

namespace schemix::shell {

std::string_view dayName(std::string_view table, int dayOfWeek)
{
    // Wednesday, day 3, starts at 27, and day 7 would start at 63, the size of the full table, so
    // it yields an empty name. A negative day wraps to a huge offset here but is rejected before
    // use.
    const std::size_t start = 9 * static_cast<std::size_t>(dayOfWeek);
    if (dayOfWeek < 0 || start >= table.size())
        return {};
    return clipped(table.substr(start, 9));
}

QString frameDateText(std::string_view dayNameTable, QDate date)
{
    const int number = runtime::dateNumber(date);
    const std::string_view name = dayName(dayNameTable, runtime::dayOfWeek(number));
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) + QStringLiteral(", ")
           + QString::fromStdString(runtime::formatDateD4(number));
}

QString frameTimeText(QTime time)
{
    return QString::fromStdString(runtime::formatTimeT3(time.hour(), time.minute()));
}

}  // namespace schemix::shell
