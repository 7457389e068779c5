#pragma once
// The line editor's text operations, shared by its message handler. Each
// takes a record whose buffer is NUL-terminated at or before max_len (see
// edit_terminate) and keeps pos within 0 .. max_len - 1.
#include <cstdint>
#include <string>

#include "toolkit/line_edit.h"

// Stores a NUL at buffer[max_len] and zeroes every byte between the text's
// end and it, so that the text can grow by overwriting its NUL.
void edit_terminate(EDITCTL* e);
bool edit_is_literal(const EDITCTL* e, int index);
// scroll := 0 when pos fits in the first field width, else pos - width + 1.
void edit_adjust_scroll(EDITCTL* e);

int16_t edit_right(EDITCTL* e);  // 0, or RESULT_AT_END
int16_t edit_left(EDITCTL* e);   // 0, or RESULT_AT_START
void edit_end(EDITCTL* e);
void edit_word_right(EDITCTL* e);
void edit_word_left(EDITCTL* e);
int16_t edit_set_pos(EDITCTL* e, int32_t position);  // 1-based; 0, or RESULT_OUT_OF_RANGE

int16_t edit_open_gap(EDITCTL* e);   // 0, or RESULT_FULL
int16_t edit_delete(EDITCTL* e);     // 0, or RESULT_DELETE_AT_END
int16_t edit_insert_char(EDITCTL* e, uint16_t key);
// The character key types into the field (after the Alt-letter table, the
// extra characters and the class filter), or 0 when it types none: a key of
// the cursor block, an Alt key without a letter, an extra character that
// ends the run, a character the class refuses.
uint8_t edit_typed_char(const EDITCTL* e, uint16_t key);
// Empties the text; the cursor goes to its start.
void edit_clear(EDITCTL* e);
// Types the characters of a paste as edit_insert_char does, passing over
// those the field refuses, and stops where typing on would leave the field
// or lose text: once the last position is filled, or once the text is full
// in insert mode. The paste's line ends part its lines with one space.
// 0 when the whole paste went in; RESULT_FULL, with the rest kept for
// edit_paste_rest, when it stopped. A paste never moves the focus on.
int16_t edit_paste(EDITCTL* e, const std::string& text);
