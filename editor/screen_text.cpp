#include "editor/screen_text.h"

#include "editor/colours.h"
#include "editor/notices.h"
#include "toolkit/screen.h"

// Both corners are inclusive: rows 0 to 24, columns 0 to 79.
void clear_screen(uint16_t attr) { clear_region(attr, 0, 0, 24, 79); }

void print_centred(uint16_t attr, int row, const char* text) { print_at(attr, row, center_column(text), text); }

void draw_form_screen(const char* title) {
    clear_screen(COLOUR_FORM_SCREEN);
    print_centred(COLOUR_HEADING, 2, title);
    print_centred(COLOUR_HEADING, 4, "F1 = Help   ESC = Exit");
    print_centred(COLOUR_HEADING, 5, "F10 = Save & Exit");
    print_centred(COLOUR_HEADING, 24, ownership_notice);
}
