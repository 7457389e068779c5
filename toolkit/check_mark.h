#pragma once
// The mark of a check box or a radio option: "( )", with the check character
// 0xFB inside the parentheses when the box is checked or the option chosen.
// The label starts CHECK_LABEL_OFFSET columns right of the mark.
#include <cstdint>

#include "toolkit/screen.h"

constexpr int CHECK_LABEL_OFFSET = 4;

inline void draw_check_mark(uint16_t attr, int row, int col, bool on) {
    print_at(attr, row, col, on ? "(\xFB)" : "( )");
}
