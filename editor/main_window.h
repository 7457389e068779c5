#pragma once
// The editor's main window: the framed window in the middle of the screen
// that the title, the product catalogue, the initialisation and the "not
// available" notice open.
#include <cstdint>

#include "toolkit/window.h"

// Defines w as the main window in attr, with title in title_attr: rows 3 to
// 19, columns 10 to 73, frame style 3, saved beneath, exploding at open,
// imploding at close, with a shadow.
void define_main_window(WINDOW* w, uint16_t attr, uint16_t title_attr, const char* title);
// Prints text centred on row of the window's interior.
void print_centred_in(WINDOW* w, int row, const char* text);
