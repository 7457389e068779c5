#pragma once
// Date arithmetic on day numbers: an unsigned 16-bit count of days in which
// 1 January 1900 is day 1, with Gregorian leap years, valid for the years
// 1900 to 2077 (the last day, 31 December 2077, is day 65014).
#include <array>
#include <cstdint>

constexpr int16_t DATE_FIRST_YEAR = 1900;
constexpr int16_t DATE_LAST_YEAR = 2077;

// One entry of the year table: the days before 1 January of `year`.
struct DATE_YEAR_START {
    uint16_t count;
    uint16_t year;
};

// 178 entries, 1900 (count 0) to 2077 (count 64649), then an entry of two
// zero words.
extern const std::array<DATE_YEAR_START, 179> date_year_table;

// 1 when the year divides by 4 and not by 100, or divides by 400; else 0.
int16_t is_leap_year(int16_t year);

// 31, 30, or for February 28 plus 1 in leap years; 0 for a month outside 1-12.
int16_t days_in_month(int16_t year, int16_t month);

// The day number of the date, or 0 when the date is invalid or outside
// 1900-2077.
uint16_t date_to_day_number(int16_t month, int16_t day, int16_t year);

// The date and weekday (0 Sunday) of day number n. Returns 1, or -1 and
// leaves the outputs untouched when n is 0 or past 31 December 2077.
int16_t day_number_to_date(uint16_t n, int16_t* month, int16_t* day, int16_t* year,
                           int16_t* weekday);

// Today's date as DOS reports it.
struct TODAY_DATE {
    uint16_t weekday;  // 0 Sunday
    uint16_t day;
    uint16_t month;
    uint16_t year;
};

// Reads the DOS date into a static record and returns it; the record is
// overwritten by the next call.
const TODAY_DATE* today_date();
