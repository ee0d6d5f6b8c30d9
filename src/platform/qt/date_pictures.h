// The runtime's date numbers and its "D4" and "T3" pictures. A date number counts days from
// 28 December 1800, a Sunday, so number 0 is a Sunday and number mod 7 is the day of the week
// (0 Sunday to 6 Saturday). Plain functions: no window and no clock needed.
#pragma once

#include <string>

namespace schemix::runtime {

struct CivilDate {
    int year = 1800;
    int month = 12;  // 1 to 12
    int day = 28;    // 1 to 31
};

// The date number of a date of the proleptic Gregorian calendar; dates before the start are
// negative. The date is not checked: 31 February is 3 March.
int dateNumber(const CivilDate &date);
CivilDate civilDate(int dateNumber);

// 0 Sunday to 6 Saturday, also for negative date numbers.
int dayOfWeek(int dateNumber);

// "D4": the month's name, the day without a leading zero, a comma and the four-digit year,
// for example "December 21, 2026".
std::string formatDateD4(int dateNumber);

// "T3": hours 1 to 12 without a leading zero, two-digit minutes and AM or PM, for example
// "5:30PM"; midnight is "12:00AM" and noon "12:00PM". Hours and minutes out of range are
// taken modulo 24 and 60.
std::string formatTimeT3(int hour, int minute);

}  // namespace schemix::runtime
