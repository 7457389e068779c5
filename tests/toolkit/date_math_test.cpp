/*
 * Checks the conversion between calendar dates and day numbers, where 1 January 1900 is day 1 and
 * 31 December 2077 is day 65014. One test walks the full range against the C library; the others
 * pin known values, rejected input, leap years and the year table behind the counts. The last test
 * reads today's date from the headless clock.
 */
#include "toolkit/date_math.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/platform_headless.h"

namespace {

// Seconds since 1970 of midnight UTC on 1 January 1900.
time_t epoch_1900() {
    // tm_year counts from 1900 and tm_mon from 0, so zeros mean January 1900. timegm reads the
    // fields as UTC, which keeps the local time zone and daylight saving out of the result.
    std::tm t{};
    t.tm_year = 0;
    t.tm_mon = 0;
    t.tm_mday = 1;
    return timegm(&t);
}

TEST(DateMath, EveryDayMatchesTheCLibraryCalendar) {
    const time_t start = epoch_1900();
    const uint16_t last = date_to_day_number(12, 31, 2077);
    ASSERT_EQ(last, 65014);
    // The counter is wider than the 16-bit day number it is cast to; the last value, 65014, still
    // fits in 16 bits.
    for (uint32_t n = 1; n <= last; ++n) {
        // Day number 1 is the start itself, hence n - 1. UTC days here have exactly 86400 seconds.
        time_t at = start + static_cast<time_t>(n - 1) * 86400;
        std::tm t{};
        gmtime_r(&at, &t);
        int16_t month = 0, day = 0, year = 0, weekday = 0;
        // ASSERT ends the test at the first wrong day, so one error does not produce thousands of
        // failures.
        ASSERT_EQ(day_number_to_date(static_cast<uint16_t>(n), &month, &day, &year, &weekday), 1) << n;
        ASSERT_EQ(year, t.tm_year + 1900) << "day number " << n;
        ASSERT_EQ(month, t.tm_mon + 1) << "day number " << n;
        ASSERT_EQ(day, t.tm_mday) << "day number " << n;
        ASSERT_EQ(weekday, t.tm_wday) << "day number " << n;
        // The way back must give the same number, so the two conversions are checked as inverses.
        ASSERT_EQ(date_to_day_number(month, day, year), n);
        ASSERT_EQ(days_in_month(year, month) >= day, true);
    }
}

TEST(DateMath, KnownDayNumbers) {
    struct Case {
        int16_t month, day, year;
        uint16_t n;
        int16_t weekday;
    };
    // Day numbers count from 1 and weekdays from Sunday as 0. 1900 has 365 days, so 1 January 1901
    // is day 366. 1 January 2077 is 64649 + 1 = 64650, and 364 days later the range ends at 65014.
    const Case cases[] = {
        {1, 1, 1900, 1, 1},        // a Monday
        {1, 1, 1901, 366, 2},
        {2, 29, 2000, 36584, 2},
        {1, 1, 2077, 64650, 5},
        {12, 31, 2077, 65014, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(date_to_day_number(c.month, c.day, c.year), c.n) << c.year << "-" << c.month << "-" << c.day;
        int16_t month, day, year, weekday;
        ASSERT_EQ(day_number_to_date(c.n, &month, &day, &year, &weekday), 1);
        EXPECT_EQ(weekday, c.weekday) << c.n;
    }
}

TEST(DateMath, InvalidDatesHaveNoDayNumber) {
    struct Case {
        int16_t month, day, year;
    };
    // Dates just outside the years, days missing from their month and months outside 1 to 12.
    // Numbering starts at 1, so 0 is free to mean an invalid date.
    const Case cases[] = {
        {12, 31, 1899}, {1, 1, 2078}, {2, 29, 1900}, {2, 30, 2000}, {4, 31, 2020},
        {0, 1, 2000},   {13, 1, 2000}, {1, 0, 2000},  {1, 32, 2000}, {-1, -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(date_to_day_number(c.month, c.day, c.year), 0) << c.year << "-" << c.month << "-" << c.day;
}

TEST(DateMath, DayNumbersOutsideTheRangeLeaveTheOutputs) {
    for (uint16_t n : {uint16_t{0}, uint16_t{65015}, uint16_t{65535}}) {
        // The four sevens add up to 28, which catches an output written before the number is
        // rejected.
        int16_t month = 7, day = 7, year = 7, weekday = 7;
        EXPECT_EQ(day_number_to_date(n, &month, &day, &year, &weekday), -1) << n;
        EXPECT_EQ(month + day + year + weekday, 28) << n;
    }
}

TEST(DateMath, LeapYearsAndMonthLengths) {
    struct Case {
        int16_t year, month, length;
    };
    // Month lengths are not tied to the day number range: 2100 works and has no leap day. Months 0
    // and 13 give length 0.
    const Case cases[] = {
        {2000, 2, 29}, {1900, 2, 28}, {2100, 2, 28}, {2024, 2, 29}, {2023, 2, 28},
        {2023, 1, 31}, {2023, 4, 30}, {2023, 12, 31}, {2023, 0, 0},  {2023, 13, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(days_in_month(c.year, c.month), c.length) << c.year << "/" << c.month;
    EXPECT_EQ(is_leap_year(2000), 1);
    EXPECT_EQ(is_leap_year(1900), 0);
    EXPECT_EQ(is_leap_year(1996), 1);
    EXPECT_EQ(is_leap_year(1997), 0);
}

TEST(DateMath, YearTableRunsFrom1900To2077AndEndsWithZeros) {
    EXPECT_EQ(date_year_table[0].count, 0);
    EXPECT_EQ(date_year_table[0].year, 1900);
    // An entry counts the days before its 1 January. Up to 2077 that is 177 * 365 = 64605 plus 44
    // leap days, 64649.
    EXPECT_EQ(date_year_table[177].count, 64649);
    EXPECT_EQ(date_year_table[177].year, 2077);
    EXPECT_EQ(date_year_table[178].count, 0);
    EXPECT_EQ(date_year_table[178].year, 0);
    for (size_t i = 1; i < 178; ++i) {
        const int16_t previous = date_year_table[i - 1].year;
        // Neighbouring entries differ by the length of the earlier year: 365 from 1900 to 1901,
        // but 366 from 1904 to 1905.
        EXPECT_EQ(date_year_table[i].count - date_year_table[i - 1].count, 365 + is_leap_year(previous));
    }
}

TEST(DateMath, TodayComesFromTheClock) {
    headless_reset();
    headless_set_clock(2031, 3, 14, 9, 0, 0, 0);
    const TODAY_DATE* t = today_date();
    EXPECT_EQ(t->year, 2031);
    EXPECT_EQ(t->month, 3);
    EXPECT_EQ(t->day, 14);
    // The clock is set without a weekday, so this value has to be derived from the date.
    EXPECT_EQ(t->weekday, 5);  // a Friday
}

}  // namespace
