#pragma once
// The one place where the platform decides between the headless test backend
// and the real terminal. Everything that differs between the two goes through
// this table; the services themselves (video memory, ports, DOS files) are
// shared and know nothing of it.
#include <cstdint>

struct PLATFORM_CLOCK_READING {
    uint16_t year;
    uint8_t month;    // 1-12
    uint8_t day;      // 1-31
    uint8_t weekday;  // 0 = Sunday
    uint8_t hours;
    uint8_t minutes;
    uint8_t seconds;
    uint8_t hundredths;
};

struct PLATFORM_BACKEND {
    bool (*key_status)(uint16_t* key);
    uint16_t (*key_read)();
    // One turn of a waiting loop; see platform_idle.
    void (*idle)(uint32_t most_hundredths);
    void (*clock_now)(PLATFORM_CLOCK_READING* reading);
    // The speaker's sounding state or channel 2 divisor has just changed.
    void (*speaker_changed)(bool sounding, uint16_t divisor);
};

extern const PLATFORM_BACKEND HEADLESS_BACKEND;

// The backend in use: the headless one until terminal_start selects the
// terminal's (headless_reset selects the headless one again).
const PLATFORM_BACKEND* platform_backend();
void platform_select_backend(const PLATFORM_BACKEND* backend);
