// The hardware cursor: shapes, position and a stack of saved cursor states.
#include "platform/bios_video.h"
#include "toolkit/screen.h"
#include "toolkit/screen_video.h"

namespace {

struct CURSOR_STATE {
    uint16_t row;
    uint16_t col;
    uint16_t shape;
};

CURSOR_STATE cursor_stack[CURSOR_STACK_SIZE];
// Number of saved states, and also the index of the next free slot.
uint8_t cursor_count = 0;

uint8_t active_page() { return static_cast<uint8_t>(screen_init()->page); }

bool monochrome() { return screen_segment() == VIDEO_SEGMENT_MONO; }

}  // namespace

void cursor_stack_clear() { cursor_count = 0; }

// The high byte of a shape is the first scan line and the low byte the last; monochrome character
// cells are taller, hence the separate values.
void cursor_normal() { set_cursor_shape(monochrome() ? 0x0B0C : 0x0607); }

void cursor_block() { set_cursor_shape(screen_segment() == VIDEO_SEGMENT_COLOR ? 0x0107 : 0x010C); }

void cursor_hide() { set_cursor_shape(CURSOR_HIDDEN); }

void set_cursor_shape(uint16_t shape) {
    screen_init();
    bios_set_cursor_shape(shape);
}

uint16_t get_cursor_shape() { return bios_get_cursor(active_page()).shape; }

void set_cursor_pos(int row, int col) {
    // Each coordinate is cut to eight bits, so it must lie in 0 to 255; 256 would arrive as 0.
    bios_set_cursor_position(active_page(), static_cast<uint8_t>(row), static_cast<uint8_t>(col));
}

int get_cursor_row() { return bios_get_cursor(active_page()).row; }

int get_cursor_col() { return bios_get_cursor(active_page()).col; }

int cursor_push() {
    // Checked before the BIOS is asked, so a full stack keeps its saved states.
    if (cursor_count >= CURSOR_STACK_SIZE) return -1;
    const BIOS_CURSOR c = bios_get_cursor(active_page());
    cursor_stack[cursor_count++] = {c.row, c.col, c.shape};
    return 0;
}

int cursor_pop() {
    if (cursor_count == 0) return -1;
    // The reference stays valid after the count drops, because a slot is only overwritten by a
    // later push.
    const CURSOR_STATE& c = cursor_stack[--cursor_count];
    set_cursor_shape(c.shape);
    set_cursor_pos(c.row, c.col);
    return 0;
}
