#pragma once
// Waiting for time to pass, paced by the clock rather than by the processor.
#include <cstdint>

// Waits until the BIOS tick counter changes (about 55 ms).
void tick_wait();
// Waits n hundredths of a second by the DOS time of day; survives midnight.
void delay_hundredths(uint16_t n);
