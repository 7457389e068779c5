#include "toolkit/text_lines.h"

#include <cstring>

int text_row_count(const char* text, int width) {
    int rows = 1;
    int column = 0;
    for (; *text != '\0'; ++text) {
        if (*text == '\n') {
            ++rows;
            column = 0;
        }
        if (column > width - 1) {
            ++rows;
            column = 0;
        }
        ++column;
    }
    return rows;
}

// A row of exactly `width` characters ends at its line break, like a shorter one.
size_t take_text_row(const char** text, int width, char* row) {
    const char* at = *text;
    size_t length = 0;
    while (length < static_cast<size_t>(width) && at[length] != '\0' && at[length] != '\n') ++length;
    std::memcpy(row, at, length);
    row[length] = '\0';
    at += length;
    if (*at == '\n') ++at;
    *text = at;
    return length;
}
