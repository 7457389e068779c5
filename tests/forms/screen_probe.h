#pragma once
// Looks at the screen while a modal dialog waits for its key: a headless
// backend whose key read first records every row, attribute and the cursor.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/bios_video.h"
#include "platform/platform_headless.h"
#include "toolkit/screen.h"

struct SCREEN_SNAPSHOT {
    std::vector<std::string> rows;
    std::vector<std::vector<uint8_t>> attrs;
    BIOS_CURSOR cursor;

    const std::string& row(int r) const { return rows[static_cast<size_t>(r)]; }
    uint8_t attr(int r, int c) const { return attrs[static_cast<size_t>(r)][static_cast<size_t>(c)]; }
    bool operator==(const SCREEN_SNAPSHOT& other) const {
        return rows == other.rows && attrs == other.attrs && cursor.row == other.cursor.row &&
               cursor.col == other.cursor.col && cursor.shape == other.cursor.shape;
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
    shot.cursor = bios_get_cursor(0);
    return shot;
}

// Screens seen at every key read since probe_install, oldest first.
inline std::vector<SCREEN_SNAPSHOT>& probe_snapshots() {
    static std::vector<SCREEN_SNAPSHOT> snapshots;
    return snapshots;
}

inline uint16_t probe_key_read() {
    probe_snapshots().push_back(screen_snapshot());
    return HEADLESS_BACKEND.key_read();
}

// Call after headless_reset().
inline void probe_install() {
    static PLATFORM_BACKEND backend = [] {
        PLATFORM_BACKEND probe = HEADLESS_BACKEND;
        probe.key_read = probe_key_read;
        return probe;
    }();
    probe_snapshots().clear();
    platform_select_backend(&backend);
}

// The text of row r from column c, n characters.
inline std::string cells(const SCREEN_SNAPSHOT& shot, int r, int c, int n) {
    return shot.row(r).substr(static_cast<size_t>(c), static_cast<size_t>(n));
}

// Fills the screen with a pattern that no dialog draws, so that a restore
// can be told from a clear, and puts the cursor somewhere unusual.
inline void fill_pattern() {
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            put_cell(static_cast<uint16_t>(0x10 + (r + c) % 0x60), (r * 80 + c) * 2, static_cast<uint8_t>('a' + (r * 7 + c) % 26));
    set_cursor_shape(0x0305);
    set_cursor_pos(3, 4);
}
