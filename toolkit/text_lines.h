#pragma once
// Breaking a short text into the rows of a panel: a line break starts a row,
// and so does every `width`th character of a long line. The notice panel and
// the message box lay their texts out this way.
#include <cstddef>

// Rows the text takes (at least 1).
int text_row_count(const char* text, int width);

// Copies the first row of `text` (at most `width` characters, up to a line
// break) into `row`, which holds width + 1 bytes, NUL-terminated; returns its
// length and leaves *text just past the row and the line break that ends it.
size_t take_text_row(const char** text, int width, char* row);
