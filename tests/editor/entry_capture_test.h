#pragma once
// A headless backend that records the screen each time the program blocks
// for a key, so that tests can look at screens that are gone by the time the
// program returns (the title window, the menu before a choice).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/platform_headless.h"
#include "toolkit/screen.h"

struct CAPTURED_SCREEN {
    std::vector<std::string> rows;          // characters, code page 437
    std::vector<std::vector<uint8_t>> attrs;
    uint16_t cursor_shape;
    int cursor_row;
    int cursor_col;

    // Row index of the first row containing text, or -1.
    int find(const std::string& text) const {
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].find(text) != std::string::npos) return static_cast<int>(r);
        return -1;
    }
    uint8_t attr_of(const std::string& text) const {
        const int r = find(text);
        return r < 0 ? 0 : attrs[static_cast<size_t>(r)][rows[static_cast<size_t>(r)].find(text)];
    }
};

inline std::vector<CAPTURED_SCREEN> captured_screens;

inline CAPTURED_SCREEN capture_screen() {
    CAPTURED_SCREEN s;
    for (int row = 0; row < 25; ++row) {
        s.rows.push_back(headless_row_text(row));
        std::vector<uint8_t> attrs;
        for (int col = 0; col < 80; ++col) attrs.push_back(headless_attr(row, col));
        s.attrs.push_back(attrs);
    }
    s.cursor_shape = get_cursor_shape();
    s.cursor_row = get_cursor_row();
    s.cursor_col = get_cursor_col();
    return s;
}

inline uint16_t capturing_key_read() {
    captured_screens.push_back(capture_screen());
    return HEADLESS_BACKEND.key_read();
}

// Resets the headless backend and the toolkit's display state, then records
// a screen at every blocking key read.
inline void capture_reset() {
    headless_reset();
    screen_forget();
    captured_screens.clear();
    static PLATFORM_BACKEND capturing;
    capturing = HEADLESS_BACKEND;
    capturing.key_read = capturing_key_read;
    platform_select_backend(&capturing);
}

// Puts the plain headless backend back for the tests that follow.
inline void capture_stop() { platform_select_backend(&HEADLESS_BACKEND); }

// Keys of letters typed at the main menu (US keyboard scan codes).
constexpr uint16_t KEY_LETTER_E = 0x1265;
constexpr uint16_t KEY_LETTER_L = 0x266C;
constexpr uint16_t KEY_LETTER_Q = 0x1071;

// A test whose screens are captured at every key wait.
class CapturedScreenTest : public ::testing::Test {
protected:
    void SetUp() override { capture_reset(); }
    void TearDown() override { capture_stop(); }
};
