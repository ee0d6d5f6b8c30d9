/*
 * Turns calendar dates into day counts and back, and writes dates and times as text. Both
 * directions go through days from 1 January 1970, shifted by firstDay to reach the runtime's
 * numbers. Inside, years start on 1 March, which puts the leap day last and keeps month lengths
 * regular.
 */
#include "platform/qt/date_pictures.h"

#include <array>
#include <cstdio>

namespace schemix::runtime {

namespace {

// Days from 1 January 1970 to a Gregorian date (the era-based calendar arithmetic that works
// for every year without tables).
long long daysFromCivil(long long year, unsigned month, unsigned day)
{
    // January and February count as the end of the previous year.
    year -= month <= 2;
    // Rounds down for negative years too: -1 gives era -1 and yearOfEra 399, where plain division
    // would give era 0.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // Five months from March on have 153 days. For 1 April the term is (153 * 1 + 2) / 5 = 31, the
    // days of March.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

CivilDate civilFromDays(long long days)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing. Day 1460, the 29 February that ends the fourth
    // year, gives 1459 / 365 = 3; without the correction it would start year 4.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const long long year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2);
    return {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

const long long firstDay = daysFromCivil(1800, 12, 28);

const std::array<const char *, 12> monthNames = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};

// The remainder takes the sign of the value in C++: -1 % 7 is -1, which becomes 6 here.
int positiveModulo(int value, int divisor) { return ((value % divisor) + divisor) % divisor; }

}  // namespace

int dateNumber(const CivilDate &date)
{
    // Months out of range roll into the neighbouring years; days out of range roll over.
    const int monthIndex = date.month - 1;
    // Month 0 has index -1 and gives (-1 - 11) / 12 = -1, December of the year before; month 13
    // gives January of the next.
    const long long year = date.year + (monthIndex >= 0 ? monthIndex / 12 : (monthIndex - 11) / 12);
    const unsigned month = static_cast<unsigned>(positiveModulo(monthIndex, 12) + 1);
    return static_cast<int>(daysFromCivil(year, month, 1) + (date.day - 1) - firstDay);
}

CivilDate civilDate(int dateNumber) { return civilFromDays(firstDay + dateNumber); }

int dayOfWeek(int dateNumber) { return positiveModulo(dateNumber, 7); }

std::string formatDateD4(int number)
{
    const CivilDate date = civilDate(number);
    char text[40];
    std::snprintf(text, sizeof text, "%s %d, %04d", monthNames[static_cast<std::size_t>(date.month - 1)],
                  date.day, date.year);
    return text;
}

std::string formatTimeT3(int hour, int minute)
{
    hour = positiveModulo(hour, 24);
    // Minutes wrap without a carry: 10:75 shows as 10:15.
    minute = positiveModulo(minute, 60);
    const int shownHour = hour % 12 == 0 ? 12 : hour % 12;
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d%s", shownHour, minute, hour < 12 ? "AM" : "PM");
    return text;
}

}  // namespace schemix::runtime
