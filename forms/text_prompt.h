#pragma once
// The text prompt: a small framed box in the middle of the screen (rows 11 to
// 13) with a label on its top line and one input line below it, edited in
// place until Enter, keypad Enter or Esc. The screen and the cursor are put
// back exactly as they were. Modal and not re-entrant.
#include <cstdint>

// Edits buffer (width + 1 bytes; its content is the initial value) starting
// in overwrite mode. The initial value is selected: a first key that types
// a character (or a paste) replaces it whole, a first key that moves or
// edits keeps it (keys the field ignores do neither). Control characters
// are never typed. Returns -1 when Esc
// ended the prompt, otherwise the length of the text; the edited text stays
// in buffer in both cases.
int text_prompt(uint16_t box_attr, const char* label, uint16_t field_attr, uint16_t width, uint16_t char_class,
                char* buffer);
