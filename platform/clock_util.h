#pragma once
// Helpers of the clock shared by the backends.
#include "platform/backend.h"

#include <cstdint>

constexpr uint32_t HUNDREDTHS_PER_DAY = 8640000;

// Hundredths of a second since midnight.
uint32_t clock_hundredths_of_day(const PLATFORM_CLOCK_READING& reading);
// The system clock in local time.
void clock_read_system(PLATFORM_CLOCK_READING* reading);
