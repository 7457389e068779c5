#pragma once
// The data-entry form: a static table of FORMFIELD rows turned into a group
// of line editors and run under the focus group until the save key or Esc.
// The values are edited in the callers' buffers in place. Forms do not nest.
#include <cstdint>

#include "forms/group.h"

struct FORMFIELD {
    int16_t label_row;
    int16_t label_col;
    const char* label;
    int16_t field_row;
    int16_t field_col;
    char* buffer;      // the value, at least width + 1 bytes
    uint16_t width;    // width of the input area and maximum length of the value
    uint16_t char_class;
    // Called when the help key is pressed in the field; the result is not used.
    int16_t (*help)(FORMFIELD* row);
    // Called when the field is left (except by Esc) and when the save key is
    // pressed in it: non-zero accepts, 0 keeps the focus in the field.
    int16_t (*validate)(FORMFIELD* row);
    // What the help hook shows, for hooks that show a text of the row's own.
    const char* help_text = nullptr;
    // Text typed or pasted past the end of this row goes on in the next row,
    // broken between words (forms/word_flow.h): the lines of one text.
    bool flows = false;
};

// The check of a whole form when the save key is pressed: the index of the
// first row whose value is refused, after the operator has been told why, or
// -1 when the form may be saved. context is the one given to form_run.
using FORM_CHECK = int16_t (*)(FORMFIELD* table, int16_t row_count, const void* context);

// Valid while a form runs; they keep their last values afterwards.
extern uint16_t form_save_key;
extern uint16_t form_help_key;
extern FORMFIELD* form_table;
extern FORM_CHECK form_check;
extern const void* form_check_context;

// Runs the form of row_count rows; every field starts in overwrite mode and
// Ins switches the mode of all fields at once. No field takes a control
// character (codes below 0x20 and 0x7F): such a key is ignored. Returns 1
// when the save key ended the form, -1 when Esc did or when there was no
// memory for the form. With a check, the save key ends the form only when
// the check accepts it; when it refuses a row, the form stays open with the
// focus on that row.
int form_run(uint16_t label_attr, uint16_t field_attr, int row_count, FORMFIELD* table, uint16_t save_key,
             uint16_t help_key, FORM_CHECK check = nullptr, const void* check_context = nullptr);

// The focus filter of every form field: carries text on into the next row
// of a flow, validates on leaving, calls the help hook on the help key, ends
// the form on the save key. A form with a check
// runs it on the save key in place of the field's validate hook, because the
// check covers every row, the one with the focus too.
int16_t form_filter(GROUPSTATE* state);
