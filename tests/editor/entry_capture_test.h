#pragma once
// Records the screen each time the program blocks for a key, so that tests
// can look at screens that are gone by the time the program returns (the
// title window, the menu before a choice).
#include <gtest/gtest.h>

#include "tests/screen_capture.h"
#include "toolkit/screen.h"

// Resets the headless backend and the toolkit's display state, then records
// a screen at every blocking key read.
inline void capture_reset() {
    headless_reset();
    screen_forget();
    record_screens();
}

// Keys of letters typed at the main menu (US keyboard scan codes).
constexpr uint16_t KEY_LETTER_E = 0x1265;
constexpr uint16_t KEY_LETTER_L = 0x266C;
constexpr uint16_t KEY_LETTER_Q = 0x1071;

// A test whose screens are captured at every key wait.
class CapturedScreenTest : public ::testing::Test {
protected:
    void SetUp() override { capture_reset(); }
    void TearDown() override { stop_recording(); }
};
