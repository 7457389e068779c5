/*
 * Exercises a virtual clock that advances by one hundredth of a second for each platform_idle
 * call, so the expected values are exact. Each test starts with headless_reset, because the clock
 * is state shared by these calls, and may then set a date and time. The same clock is read back
 * through the DOS date and time, the elapsed count and the BIOS tick word.
 */
#include "platform/bios_clock.h"
#include "platform/platform_headless.h"

#include <gtest/gtest.h>

// The virtual clock reads the given date and time.
static void expect_clock(uint16_t year, uint8_t month, uint8_t day, uint8_t hours, uint8_t minutes, uint8_t seconds,
                         uint8_t hundredths) {
    DOS_DATE date = dos_get_date();
    DOS_TIME time = dos_get_time();
    EXPECT_EQ(date.year, year);
    EXPECT_EQ(date.month, month);
    EXPECT_EQ(date.day, day);
    EXPECT_EQ(time.hours, hours);
    EXPECT_EQ(time.minutes, minutes);
    EXPECT_EQ(time.seconds, seconds);
    EXPECT_EQ(time.hundredths, hundredths);
}

TEST(HeadlessClock, ResetStartsAtNoonOfTheFixedDate) {
    headless_reset();
    expect_clock(2026, 12, 18, 12, 0, 0, 0);
    EXPECT_EQ(dos_get_date().weekday, 5);  // a Friday
    EXPECT_EQ(headless_elapsed_hundredths(), 0u);
}

TEST(HeadlessClock, IdleAdvancesOneHundredth) {
    headless_reset();
    for (int i = 0; i < 150; ++i) platform_idle();
    expect_clock(2026, 12, 18, 12, 0, 1, 50);
    EXPECT_EQ(headless_elapsed_hundredths(), 150u);
}

TEST(HeadlessClock, MidnightRollsTheDateOver) {
    headless_reset();
    headless_set_clock(2026, 12, 31, 23, 59, 59, 50);
    // 200 hundredths are 2.00 s, so 23:59:59.50 becomes 00:00:01.50. The new date is 14 days after
    // the reset date, hence weekday 5 again.
    for (int i = 0; i < 200; ++i) platform_idle();
    expect_clock(2027, 1, 1, 0, 0, 1, 50);
    EXPECT_EQ(dos_get_date().weekday, 5);
    // The elapsed time counts from the reset, not from the setting.
    EXPECT_EQ(headless_elapsed_hundredths(), 200u);
}

TEST(HeadlessClock, TickWordFollowsVirtualTimeOfDay) {
    struct Case {
        uint8_t hours, minutes, seconds, hundredths;
        uint32_t ticks;
    };
    // ticks = hundredths since midnight * 1193180 / 65536 / 100, low 16 bits.
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {0, 0, 0, 5, 0},
        {0, 0, 0, 6, 1},
        {0, 0, 1, 0, 18},
        {1, 0, 0, 0, 65543},
        {12, 0, 0, 0, 786520},
    };
    for (const Case& c : cases) {
        headless_reset();
        headless_set_clock(2026, 1, 1, c.hours, c.minutes, c.seconds, c.hundredths);
        // The cast keeps the low 16 bits: one hour is 65543 ticks and reads as 7.
        EXPECT_EQ(bios_tick_word(), static_cast<uint16_t>(c.ticks))
            << int(c.hours) << ":" << int(c.minutes) << ":" << int(c.seconds) << "." << int(c.hundredths);
    }
}

TEST(HeadlessClock, TickChangesAboutEighteenTimesASecond) {
    headless_reset();
    headless_set_clock(2026, 1, 1, 0, 0, 0, 0);
    int changes = 0;
    uint16_t last = bios_tick_word();
    for (int i = 0; i < 1000; ++i) {
        platform_idle();
        uint16_t now = bios_tick_word();
        if (now != last) ++changes;
        last = now;
    }
    // Ten seconds hold 10 * 18.2065 = 182.06 ticks. One idle is about 0.18 tick, so no change is
    // missed between two reads.
    EXPECT_EQ(changes, 182);
}
