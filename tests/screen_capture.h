#pragma once
// Looks at screens that are gone by the time the code under test returns (a
// dialog waiting for its key, the title window, the menu before a choice): a
// headless backend whose blocking key read first records every row, every
// attribute and the cursor.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/bios_video.h"
#include "platform/platform_headless.h"

struct SCREEN_SNAPSHOT {
    std::vector<std::string> rows;  // characters, code page 437
    std::vector<std::vector<uint8_t>> attrs;
    BIOS_CURSOR cursor;

    const std::string& row(int r) const { return rows[static_cast<size_t>(r)]; }
    uint8_t attr(int r, int c) const { return attrs[static_cast<size_t>(r)][static_cast<size_t>(c)]; }
    bool operator==(const SCREEN_SNAPSHOT& other) const {
        return rows == other.rows && attrs == other.attrs && cursor.row == other.cursor.row &&
               cursor.col == other.cursor.col && cursor.shape == other.cursor.shape;
    }
    // Index of the first row containing text, or -1.
    int find(const std::string& text) const {
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].find(text) != std::string::npos) return static_cast<int>(r);
        return -1;
    }
    // The attribute of the first character of text where it first stands, or 0.
    uint8_t attr_of(const std::string& text) const {
        const int r = find(text);
        return r < 0 ? 0 : attrs[static_cast<size_t>(r)][rows[static_cast<size_t>(r)].find(text)];
    }
};

inline SCREEN_SNAPSHOT screen_snapshot() {
    SCREEN_SNAPSHOT shot;
    for (int r = 0; r < 25; ++r) {
        shot.rows.push_back(headless_row_text(r));
        std::vector<uint8_t> attrs;
        for (size_t c = 0; c < shot.rows.back().size(); ++c) attrs.push_back(headless_attr(r, static_cast<int>(c)));
        shot.attrs.push_back(attrs);
    }
    shot.cursor = bios_get_cursor(bios_get_video_mode().page);
    return shot;
}

// Screens seen at every blocking key read since record_screens, oldest first.
inline std::vector<SCREEN_SNAPSHOT>& recorded_screens() {
    static std::vector<SCREEN_SNAPSHOT> screens;
    return screens;
}

inline uint16_t recording_key_read() {
    recorded_screens().push_back(screen_snapshot());
    return HEADLESS_BACKEND.key_read();
}

// Call after headless_reset().
inline void record_screens() {
    static PLATFORM_BACKEND backend = [] {
        PLATFORM_BACKEND recording = HEADLESS_BACKEND;
        recording.key_read = recording_key_read;
        return recording;
    }();
    recorded_screens().clear();
    platform_select_backend(&backend);
}

// Puts the plain headless backend back for the tests that follow.
inline void stop_recording() { platform_select_backend(&HEADLESS_BACKEND); }
