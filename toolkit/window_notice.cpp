// The notice panel: a double-framed box of rows 6-12 that shows a short help
// text over the screen and puts the screen back when closed.

#include "toolkit/screen.h"
#include "toolkit/text_lines.h"
#include "toolkit/window.h"

namespace {

constexpr int PANEL_TOP = 6;
constexpr int PANEL_BOTTOM = 12;
constexpr int PANEL_WIDE = 42;  // on an 80-column screen
constexpr int LINE_CHARS = 40;

uint8_t panel_saved[688];
uint8_t panel_state = REGION_SAVE_CLEAR;  // REGION_SAVED_CLEARED while showing

struct PANEL_COLUMNS {
    int left;
    int right;
};

PANEL_COLUMNS panel_columns() {
    if (screen_init()->columns == 80) return {19, 19 + PANEL_WIDE - 1};
    return {1, 38};
}

int first_text_row(int lines) {
    if (lines == 1) return 9;
    if (lines == 2) return 8;
    return 7;
}

}  // namespace

void notice_show(uint16_t attr, const char* text) {
    const PANEL_COLUMNS panel = panel_columns();
    if (panel_state == REGION_SAVE_CLEAR) {
        region_save_restore(attr, PANEL_TOP, panel.left, PANEL_BOTTOM, panel.right, &panel_state, panel_saved);
        draw_box(attr, FRAME_DOUBLE, PANEL_TOP, panel.left, PANEL_BOTTOM, panel.right);
    } else {
        clear_region(attr, PANEL_TOP + 1, panel.left + 1, PANEL_BOTTOM - 1, panel.right - 1);
    }
    const int lines = text_row_count(text, LINE_CHARS);
    const int row_step = lines < 4 ? 2 : 1;
    for (int row = first_text_row(lines); *text != '\0' && row < PANEL_BOTTOM; row += row_step) {
        char line[LINE_CHARS + 1];
        const size_t length = take_text_row(&text, LINE_CHARS, line);
        print_at(attr, row, panel.left + (PANEL_WIDE - static_cast<int>(length)) / 2, line);
    }
}

// Nothing is restored when the panel is not showing.
void notice_close() {
    if (panel_state != REGION_SAVED_CLEARED) return;
    const PANEL_COLUMNS panel = panel_columns();
    region_save_restore(0, PANEL_TOP, panel.left, PANEL_BOTTOM, panel.right, &panel_state, panel_saved);
}
