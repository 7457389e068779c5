#include "platform/bios_clock.h"
#include "platform/backend.h"
#include "platform/clock_util.h"

#include <algorithm>
#include <ctime>

uint32_t clock_hundredths_of_day(const PLATFORM_CLOCK_READING& r) {
    return r.hours * 360000u + r.minutes * 6000u + r.seconds * 100u + r.hundredths;
}

// The PC timer runs at 1193180 Hz and ticks once per 65536 counts.
constexpr uint64_t TIMER_COUNTS_PER_SECOND = 1193180;
constexpr uint64_t TIMER_COUNTS_PER_TICK = 65536;

// Whole ticks since midnight at `hundredths` since midnight.
static uint64_t ticks_at(uint64_t hundredths) {
    return hundredths * TIMER_COUNTS_PER_SECOND / (TIMER_COUNTS_PER_TICK * 100);
}

static uint32_t hundredths_now() {
    PLATFORM_CLOCK_READING now;
    platform_backend()->clock_now(&now);
    return clock_hundredths_of_day(now);
}

uint16_t bios_tick_word() { return static_cast<uint16_t>(ticks_at(hundredths_now())); }

// The count restarts at midnight, so the last tick of a day ends there.
uint32_t bios_hundredths_until_tick_leaves(uint16_t tick) {
    const uint32_t now = hundredths_now();
    const uint64_t ticks = ticks_at(now);
    if (static_cast<uint16_t>(ticks) != tick) return 0;
    const uint64_t per_tick = TIMER_COUNTS_PER_TICK * 100;
    const uint64_t next_tick = ((ticks + 1) * per_tick + TIMER_COUNTS_PER_SECOND - 1) / TIMER_COUNTS_PER_SECOND;
    return static_cast<uint32_t>(std::min<uint64_t>(next_tick, HUNDREDTHS_PER_DAY) - now);
}

DOS_TIME dos_get_time() {
    PLATFORM_CLOCK_READING now;
    platform_backend()->clock_now(&now);
    return DOS_TIME{now.hours, now.minutes, now.seconds, now.hundredths};
}

DOS_DATE dos_get_date() {
    PLATFORM_CLOCK_READING now;
    platform_backend()->clock_now(&now);
    return DOS_DATE{now.year, now.month, now.day, now.weekday};
}

void clock_read_system(PLATFORM_CLOCK_READING* reading) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    reading->year = static_cast<uint16_t>(local.tm_year + 1900);
    reading->month = static_cast<uint8_t>(local.tm_mon + 1);
    reading->day = static_cast<uint8_t>(local.tm_mday);
    reading->weekday = static_cast<uint8_t>(local.tm_wday);
    reading->hours = static_cast<uint8_t>(local.tm_hour);
    reading->minutes = static_cast<uint8_t>(local.tm_min);
    // A leap second reads as the last second of the minute.
    reading->seconds = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    reading->hundredths = static_cast<uint8_t>(now.tv_nsec / 10000000);
}
