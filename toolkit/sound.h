#pragma once
// The PC speaker on the timer's channel 2.
#include <cstdint>

void speaker_on();
void speaker_off();
// Below 19 Hz nothing is changed (the divisor would not fit in 16 bits).
void speaker_tone(uint16_t frequency);
// Sounds frequency for duration hundredths of a second.
void beep(uint16_t frequency, uint16_t duration);
