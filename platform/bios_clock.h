#pragma once
// The clock as DOS and the BIOS show it: the tick counter, the time of day and
// today's date, all taken from the system clock (or the virtual clock of the
// headless backend).
#include <cstdint>

// The word at 0000:046C: timer ticks since midnight (about 18.2 a second), low 16 bits.
uint16_t bios_tick_word();

struct DOS_TIME {
    uint8_t hours;
    uint8_t minutes;
    uint8_t seconds;
    uint8_t hundredths;
};
// DOS service 2Ch.
DOS_TIME dos_get_time();

struct DOS_DATE {
    uint16_t year;
    uint8_t month;    // 1-12
    uint8_t day;      // 1-31
    uint8_t weekday;  // 0 = Sunday
};
// DOS service 2Ah.
DOS_DATE dos_get_date();

// Called on every turn of a loop that waits for time to pass (tick waits,
// delays, polling for a key): presents the screen, then lets a little time
// pass (a millisecond of real time on a terminal; one hundredth of virtual
// time in the headless backend, so such loops end without real waiting).
void platform_idle();
