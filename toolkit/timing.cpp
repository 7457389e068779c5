// Clock-paced waits. Every turn of a waiting loop lets the platform run
// (present the screen, let time pass), telling it how long is left, so that
// on a terminal the program sleeps until then instead of spinning.
#include "toolkit/timing.h"

#include "platform/bios_clock.h"

namespace {

constexpr uint32_t HUNDREDTHS_PER_DAY = 8640000;

uint32_t hundredths_since_midnight() {
    const DOS_TIME t = dos_get_time();
    return t.hours * 360000u + t.minutes * 6000u + t.seconds * 100u + t.hundredths;
}

}  // namespace

void tick_wait() {
    const uint16_t start = bios_tick_word();
    while (bios_tick_word() == start) platform_idle(bios_hundredths_until_tick_leaves(start));
}

void delay_hundredths(uint16_t n) {
    const uint32_t start = hundredths_since_midnight();
    for (;;) {
        uint32_t now = hundredths_since_midnight();
        if (now < start) now += HUNDREDTHS_PER_DAY;
        if (now >= start + n) return;
        platform_idle(start + n - now);
    }
}
