// What the frame's clock shows: the day's name and long date in status zone 3, the time in zone 4.
#pragma once

#include <QDateTime>
#include <QString>

#include <string_view>

namespace schemix::shell {

// The seven day names, each left-aligned in a slot of nine characters, Sunday first.
inline constexpr std::string_view kDayNameTable = "Sunday   Monday   Tuesday  WednesdayThursday Friday   Saturday ";
static_assert(kDayNameTable.size() == 63);

// The name of day `dayOfWeek` (0 Sunday to 6 Saturday): its slot of `table`, characters
// 9 * d + 1 to 9 * d + 9, without trailing blanks. Blank for a day out of range.
std::string_view dayName(std::string_view table, int dayOfWeek);

// Zone 3: the day's name, ", " and the date in picture "D4", e.g. "Monday, December 21, 2026".
QString frameDateText(std::string_view dayNameTable, QDate date);
// Zone 4: the time in picture "T3", e.g. "5:30PM".
QString frameTimeText(QTime time);

}  // namespace schemix::shell
