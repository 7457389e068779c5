#pragma once
// Helpers of the clock shared by the backends.
#include "platform/backend.h"

#include <cstdint>

// Hundredths of a second since midnight.
uint32_t clock_hundredths_of_day(const PLATFORM_CLOCK_READING& reading);
// The system clock in local time.
void clock_read_system(PLATFORM_CLOCK_READING* reading);
