// The status row of a running form: one saved screen row under a refusal.
#include "forms/form_status.h"

#include <algorithm>
#include <string>

#include "toolkit/screen.h"

namespace {

constexpr int MAX_COLUMNS = 255;  // the BIOS reports the screen width in one byte

uint8_t saved_row[MAX_COLUMNS * 2];
uint8_t region_state = REGION_SAVE_ONLY;  // REGION_SAVED_ONLY while a text is shown
int shown_row = 0;

int row_columns() { return std::min<int>(screen_init()->columns, MAX_COLUMNS); }

}  // namespace

void form_status_show(uint16_t attr, int row, const char* text) {
    form_status_clear();
    const int right = row_columns() - 1;
    shown_row = row;
    region_save_restore(attr, row, 0, row, right, &region_state, saved_row);
    // A blank on either side sets the text off from what the row holds.
    std::string shown = " ";
    shown.append(text).append(" ");
    print_at(attr, row, center_column(shown.c_str()), shown.c_str());
}

void form_status_clear() {
    if (region_state != REGION_SAVED_ONLY) return;
    region_save_restore(0, shown_row, 0, shown_row, row_columns() - 1, &region_state, saved_row);
}
