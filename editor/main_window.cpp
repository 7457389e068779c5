/*
 * Gives several screens one window shape, so that callers choose only colours and title, and
 * centres lines in it.
 */
#include "editor/main_window.h"

namespace {

constexpr uint16_t MAIN_WINDOW_FLAGS = WINDOW_SAVE | WINDOW_FRAME | WINDOW_EXPLODE | WINDOW_IMPLODE | WINDOW_SHADOW;
constexpr int MAIN_WINDOW_STYLE = 3;  // single sides, double top and bottom

}  // namespace

void define_main_window(WINDOW* w, uint16_t attr, uint16_t title_attr, const char* title) {
    window_define(w, attr, MAIN_WINDOW_FLAGS, 3, 10, 19, 73, MAIN_WINDOW_STYLE, title_attr, title);
}

// Takes centre and width from w, which callers define and open first.
void print_centred_in(WINDOW* w, int row, const char* text) {
    window_print(w, row, w->half_width, w->inner_width, ALIGN_CENTER, text);
}
