/*
 * Converts dates to day numbers and back through a table, built at compile time, of the days that
 * come before each year. Both directions take the year's start from the table and then walk month
 * by month. Invalid input is rejected before the table or the month lengths are indexed.
 */
#include "toolkit/date_math.h"

#include "platform/bios_clock.h"

namespace {

constexpr bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr int month_length(int year, int month) {
    constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1-12, since it indexes the array directly.
    return month == 2 && leap(year) ? 29 : lengths[month - 1];
}

constexpr int YEAR_COUNT = DATE_LAST_YEAR - DATE_FIRST_YEAR + 1;

constexpr std::array<DATE_YEAR_START, YEAR_COUNT + 1> build_year_table() {
    std::array<DATE_YEAR_START, YEAR_COUNT + 1> table{};
    int count = 0;
    for (int i = 0; i < YEAR_COUNT; ++i) {
        int year = DATE_FIRST_YEAR + i;
        // The count is stored before this year's days are added, so 1900 gets 0 and 1901 gets 365,
        // 1900 being a common year.
        table[i] = {static_cast<uint16_t>(count), static_cast<uint16_t>(year)};
        count += leap(year) ? 366 : 365;
    }
    table[YEAR_COUNT] = {0, 0};
    return table;
}

constexpr auto year_table = build_year_table();
static_assert(year_table.size() == 179);
static_assert(year_table[YEAR_COUNT - 1].count == 64649 && year_table[YEAR_COUNT - 1].year == 2077);

// 31 December 2077.
constexpr uint16_t LAST_DAY_NUMBER = 64649 + 365;

TODAY_DATE today;

}  // namespace

const std::array<DATE_YEAR_START, 179> date_year_table = year_table;

int16_t is_leap_year(int16_t year) { return leap(year) ? 1 : 0; }

int16_t days_in_month(int16_t year, int16_t month) {
    if (month < 1 || month > 12) return 0;
    return static_cast<int16_t>(month_length(year, month));
}

uint16_t date_to_day_number(int16_t month, int16_t day, int16_t year) {
    if (year < DATE_FIRST_YEAR || year > DATE_LAST_YEAR || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(year, month))
        return 0;
    int n = year_table[year - DATE_FIRST_YEAR].count;
    // 1 March 1900 gives 0 + 31 + 28 + 1 = 60.
    for (int m = 1; m < month; ++m) n += month_length(year, m);
    return static_cast<uint16_t>(n + day);
}

int16_t day_number_to_date(uint16_t n, int16_t* month, int16_t* day, int16_t* year,
                           int16_t* weekday) {
    if (n == 0 || n > LAST_DAY_NUMBER) return -1;
    // The strict comparison keeps the last day of a year in that year: day 365 stays in 1900 as 31
    // December, while day 366 moves on with r = 1, which is 1 January 1901.
    int i = 0;
    while (i + 1 < YEAR_COUNT && year_table[i + 1].count < n) ++i;
    int y = year_table[i].year;
    int r = n - year_table[i].count;
    int m = 1;
    while (r > month_length(y, m)) {
        r -= month_length(y, m);
        ++m;
    }
    *weekday = static_cast<int16_t>(n % 7);
    *year = static_cast<int16_t>(y);
    *month = static_cast<int16_t>(m);
    *day = static_cast<int16_t>(r);
    return 1;
}

const TODAY_DATE* today_date() {
    DOS_DATE d = dos_get_date();
    today = {d.weekday, d.day, d.month, d.year};
    return &today;
}
