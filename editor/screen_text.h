#pragma once
// Headings of the editor's screens.
#include <cstdint>

// Fills the whole 80x25 screen with blanks in attr.
void clear_screen(uint16_t attr);
// Prints text centred on the screen's width on row.
void print_centred(uint16_t attr, int row, const char* text);

// The screen behind a record form: cleared in COLOUR_FORM_SCREEN, with title
// on row 2, the key hints on rows 4 and 5 and the ownership notice on row 24.
void draw_form_screen(const char* title);
