// Cursor movement of the line editor: characters, ends, words and positions,
// with the horizontal scroll that keeps the cursor inside the field.
#include <cstring>

#include "toolkit/line_edit_ops.h"

namespace {

// Space and # $ % ^ & * ( ) - _ + = | \ { [ } ] : ; " ' < , > . ? /
const char WORD_DELIMITERS[] = " #$%^&*()-_+=|\\{[}]:;\"'<,>.?/";

bool is_delimiter(char c) { return c != 0 && std::strchr(WORD_DELIMITERS, c) != nullptr; }

// A walk that stops on buffer[max_len] (always the NUL) steps back onto the
// last position the cursor may take.
int clamp_walk(const EDITCTL* e, int p) { return (p == e->max_len && p > 0) ? p - 1 : p; }

// Literals can make a single step skip past the field's edge; bring the
// cursor back into view.
void keep_in_view(EDITCTL* e) {
    if (e->pos < e->scroll) e->scroll = e->pos;
    else if (e->width > 0 && e->pos >= e->scroll + e->width) e->scroll = static_cast<uint16_t>(e->pos - e->width + 1);
}

int16_t step_right(EDITCTL* e) {
    int visible = e->pos - e->scroll + 1;
    if (e->pos + 1 >= e->max_len || e->buffer[e->pos] == 0) return RESULT_AT_END;
    ++e->pos;
    if (edit_is_literal(e, e->pos)) return step_right(e);
    if (visible >= e->width) ++e->scroll;
    return RESULT_NONE;
}

int16_t step_left(EDITCTL* e) {
    int visible = e->pos - e->scroll + 1;
    if (e->pos == 0) return RESULT_AT_START;
    --e->pos;
    if (edit_is_literal(e, e->pos)) return step_left(e);
    if (visible == 1) --e->scroll;
    return RESULT_NONE;
}

}  // namespace

bool edit_is_literal(const EDITCTL* e, int index) {
    char c = e->buffer[index];
    return c != 0 && e->literals != nullptr && std::strchr(e->literals, c) != nullptr;
}

void edit_adjust_scroll(EDITCTL* e) { e->scroll = e->pos < e->width ? 0 : static_cast<uint16_t>(e->pos - e->width + 1); }

int16_t edit_right(EDITCTL* e) {
    int16_t result = step_right(e);
    keep_in_view(e);
    return result;
}

int16_t edit_left(EDITCTL* e) {
    int16_t result = step_left(e);
    keep_in_view(e);
    return result;
}

void edit_end(EDITCTL* e) {
    size_t length = std::strlen(e->buffer);
    e->pos = static_cast<uint16_t>(length + 1 > e->max_len ? (e->max_len > 0 ? e->max_len - 1 : 0) : length);
    edit_adjust_scroll(e);
}

void edit_word_right(EDITCTL* e) {
    int p = e->pos;
    while (e->buffer[p] != 0 && !is_delimiter(e->buffer[p])) ++p;
    p = clamp_walk(e, p);
    while (e->buffer[p] != 0 && is_delimiter(e->buffer[p])) ++p;
    e->pos = static_cast<uint16_t>(clamp_walk(e, p));
    edit_adjust_scroll(e);
}

void edit_word_left(EDITCTL* e) {
    const char* b = e->buffer;
    int start = e->pos;
    int p = start;
    while (p > 0 && is_delimiter(b[p])) --p;
    int q = p;
    while (q > 0 && !is_delimiter(b[q])) --q;
    if (q + 1 == start) {
        while (q > 0 && is_delimiter(b[q])) --q;
        while (q > 0 && !is_delimiter(b[q])) --q;
    }
    while (b[q] != 0 && is_delimiter(b[q])) ++q;
    e->pos = static_cast<uint16_t>(clamp_walk(e, q));
    edit_adjust_scroll(e);
}

int16_t edit_set_pos(EDITCTL* e, int32_t position) {
    int32_t a = position > 0 ? position - 1 : 0;
    // A position at max_len would put the cursor on the terminating NUL of a
    // full text, where a typed character could not be kept.
    if (a < 0 || a >= e->max_len) return RESULT_OUT_OF_RANGE;
    if (a > 0 && e->buffer[a - 1] == 0) return RESULT_OUT_OF_RANGE;
    if (edit_is_literal(e, a)) return RESULT_OUT_OF_RANGE;
    e->pos = static_cast<uint16_t>(a);
    edit_adjust_scroll(e);
    return RESULT_NONE;
}
