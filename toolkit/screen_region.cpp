// Clearing, saving and restoring rectangles of the screen.
#include <cstddef>

#include "toolkit/screen.h"
#include "toolkit/screen_video.h"

void clear_region(uint16_t attr, int top, int left, int bottom, int right) {
    if (bottom < top || right < left) return;
    const uint16_t blank = cell_word(attr, ' ');
    for (int row = top; row <= bottom; ++row) store_words(cell_address(row, left), blank, right - left + 1);
}

// The state byte selects the operation: 1 and 0xFF restore (and count down);
// any other value saves (and counts up), clearing unless it reaches 0xFF.
void region_save_restore(uint16_t attr, int top, int left, int bottom, int right, uint8_t* state,
                         uint8_t* buffer) {
    const bool restore = *state == REGION_SAVED_CLEARED || *state == REGION_SAVED_ONLY;
    if (bottom < top || right < left) {
        *state = static_cast<uint8_t>(restore ? *state - 1 : *state + 1);
        return;
    }
    const int width = right - left + 1;
    const size_t row_bytes = static_cast<size_t>(width) * 2;
    if (restore) {
        --*state;
        for (int row = top; row <= bottom; ++row)
            store_cells(cell_address(row, left), buffer + row_bytes * static_cast<size_t>(row - top), width);
        return;
    }
    for (int row = top; row <= bottom; ++row)
        load_cells(cell_address(row, left), buffer + row_bytes * static_cast<size_t>(row - top), width);
    ++*state;
    if (*state != REGION_SAVED_ONLY) clear_region(attr, top, left, bottom, right);
}
