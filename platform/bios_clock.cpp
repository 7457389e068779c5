#include "platform/bios_clock.h"
#include "platform/backend.h"
#include "platform/clock_util.h"

#include <ctime>

uint32_t clock_hundredths_of_day(const PLATFORM_CLOCK_READING& r) {
    return r.hours * 360000u + r.minutes * 6000u + r.seconds * 100u + r.hundredths;
}

// The PC timer runs at 1193180 Hz and ticks once per 65536 counts.
uint16_t bios_tick_word() {
    PLATFORM_CLOCK_READING now;
    platform_backend()->clock_now(&now);
    uint64_t ticks = uint64_t{clock_hundredths_of_day(now)} * 1193180 / 65536 / 100;
    return static_cast<uint16_t>(ticks);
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
