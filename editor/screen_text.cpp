#include "editor/screen_text.h"

#include "toolkit/screen.h"

void clear_screen(uint16_t attr) { clear_region(attr, 0, 0, 24, 79); }

void print_centred(uint16_t attr, int row, const char* text) { print_at(attr, row, center_column(text), text); }
