#pragma once
// The clock as DOS and the BIOS show it: the tick counter, the time of day and
// today's date, all taken from the system clock (or the virtual clock of the
// headless backend).
#include <cstdint>

// The word at 0000:046C: timer ticks since midnight (about 18.2 a second), low 16 bits.
uint16_t bios_tick_word();
// Hundredths of a second from now until the tick word reads other than
// `tick`: 0 when it already does, else 1 to 6. How long a tick wait may
// sleep.
uint32_t bios_hundredths_until_tick_leaves(uint16_t tick);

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
// delays, polling for a key): presents the screen, then lets time pass. On a
// terminal the program sleeps until input arrives, a signal comes, the
// terminal's own timeouts fall due (an escape sequence left incomplete, a
// paste whose end has not come) or `most_hundredths` have passed, whichever
// is first, so that a screen waiting for the operator wakes only when there
// is something to do. The headless backend lets one hundredth of virtual time
// pass whatever the limit, so such loops end without real waiting and the
// clock reads every hundredth they ask for.
constexpr uint32_t PLATFORM_IDLE_UNTIL_INPUT = UINT32_MAX;  // no limit of the caller's
void platform_idle(uint32_t most_hundredths = 1);
