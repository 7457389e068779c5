#pragma once
// Helpers for looking at dialogs while they wait for a key.
#include <string>

#include "tests/screen_capture.h"
#include "toolkit/screen.h"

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
