// Aligned text printers: left, right and centred fields.
//
// A field shows a text longer than its width by the first width characters.
// The caller's text is never written to: the cut is made on a copy, so
// string literals and shared buffers can be printed too.
#include <algorithm>
#include <cstring>
#include <string>

#include "toolkit/screen.h"
#include "toolkit/screen_video.h"

namespace {

int text_length(const char* text) { return static_cast<int>(std::strlen(text)); }

using PRINTER = void (*)(uint16_t attr, int row, int col, const char* text);

// Prints the first width characters of a text longer than width; false,
// printing nothing, for a text that fits.
bool print_cut(PRINTER printer, uint16_t attr, int row, int col, int width, const char* text) {
    if (text_length(text) <= width) return false;
    printer(attr, row, col, std::string(text, static_cast<size_t>(width)).c_str());
    return true;
}

}  // namespace

void print_field(uint16_t attr, int row, int col, int width, const char* text) {
    put_fixed(attr, cell_offset(row, col), width, text);
}

void print_right(uint16_t attr, int row, int col, const char* text) {
    int offset = cell_offset(row, col);
    for (int i = text_length(text) - 1; i >= 0; --i, offset -= 2)
        put_cell(attr, offset, static_cast<uint8_t>(text[i]));
}

// The blanks left of a short text run from the field's first column (not
// before column 0) up to the cell before the text, so they never cover it.
void print_right_field(uint16_t attr, int row, int col, int width, const char* text) {
    if (width <= 0 || print_cut(print_right, attr, row, col, width, text)) return;
    const int length = text_length(text);
    print_right(attr, row, col, text);
    const int start = std::max(0, col - width + 1);
    repeat_char(attr, row, start, col - length - start + 1, ' ');
}

void print_centered(uint16_t attr, int row, int centre, const char* text) {
    print_at(attr, row, std::max(0, centre - text_length(text) / 2), text);
}

// A short text is blanked around within the field start .. start + width - 1,
// where start = centre - width / 2 (not before column 0); the blanks end
// where the text begins and resume after it.
void print_centered_field(uint16_t attr, int row, int centre, int width, const char* text) {
    if (width <= 0 || print_cut(print_centered, attr, row, centre, width, text)) return;
    const int length = text_length(text);
    print_centered(attr, row, centre, text);
    const int field_start = std::max(0, centre - width / 2);
    const int text_start = std::max(0, centre - length / 2);
    repeat_char(attr, row, field_start, text_start - field_start, ' ');
    repeat_char(attr, row, text_start + length, field_start + width - (text_start + length), ' ');
}
