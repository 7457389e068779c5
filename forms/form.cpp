// The data-entry form driver: one line editor per table row, run under the
// focus group with form_filter in every slot.
#include "forms/form.h"

#include <memory>
#include <new>

#include "forms/form_status.h"
#include "toolkit/keyboard.h"
#include "toolkit/line_edit.h"
#include "toolkit/screen.h"

uint16_t form_save_key = 0;
uint16_t form_help_key = 0;
FORMFIELD* form_table = nullptr;
FORM_CHECK form_check = nullptr;
const void* form_check_context = nullptr;

namespace {

void set_up_editor(EDITCTL* editor, const FORMFIELD* row, uint16_t label_attr, uint16_t field_attr) {
    edit_proc(MSG_INIT, editor);
    editor->prompt_attr = label_attr;
    editor->prompt_row = row->label_row;
    editor->prompt_col = row->label_col;
    editor->prompt = row->label;
    editor->attr = field_attr;
    editor->row = row->field_row;
    editor->col = row->field_col;
    editor->width = row->width;
    editor->max_len = row->width;
    editor->char_class = row->char_class;
    editor->buffer = row->buffer;
    editor->insert = 0;
    editor->extra_chars = EDIT_CONTROL_CHARACTERS;
    editor->extra_exits = 1;
}

}  // namespace

int form_run(uint16_t label_attr, uint16_t field_attr, int row_count, FORMFIELD* table, uint16_t save_key,
             uint16_t help_key, FORM_CHECK check, const void* check_context) {
    if (row_count < 0) return -1;
    size_t rows = static_cast<size_t>(row_count);
    // The slot array has one zeroed slot more than rows: its end marker.
    std::unique_ptr<GROUPSLOT[]> slots(new (std::nothrow) GROUPSLOT[rows + 1]());
    std::unique_ptr<EDITCTL[]> editors(new (std::nothrow) EDITCTL[rows]);
    if (slots == nullptr || editors == nullptr) return -1;

    cursor_push();
    GROUPSTATE state;
    group_proc(GROUP_INIT, slots.get(), &state);
    form_save_key = save_key;
    form_help_key = help_key;
    form_table = table;
    form_check = check;
    form_check_context = check_context;
    for (size_t i = 0; i < rows; ++i) {
        set_up_editor(&editors[i], &table[i], label_attr, field_attr);
        slots[i] = GROUPSLOT{GROUP_KIND_EDIT, &editors[i], nullptr, form_filter};
    }
    group_proc(GROUP_START, slots.get(), &state);
    // Every key the form reads reaches one of its fields: the first one
    // takes a refusal off the status row.
    const KEY_OBSERVER observer = key_set_observer(form_status_clear);
    group_proc(GROUP_RUN, slots.get(), &state);
    key_set_observer(observer);
    form_status_clear();
    cursor_pop();
    return state.key == KEY_ESC ? -1 : 1;
}

int16_t form_filter(GROUPSTATE* state) {
    int16_t result = group_default_filter(state);
    FORMFIELD* row = &form_table[state->current];
    if (row->validate != nullptr && result != FOCUS_STAY && state->key != KEY_ESC)
        return row->validate(row) == 0 ? FOCUS_STAY : result;
    if (state->code != RESULT_UNHANDLED) return result;
    if (row->help != nullptr && state->key == form_help_key) {
        row->help(row);
        return FOCUS_STAY;
    }
    if (state->key == form_save_key) {
        if (form_check != nullptr) {
            int16_t refused = form_check(form_table, state->count, form_check_context);
            if (refused < 0) return FOCUS_END;
            if (refused < state->count) state->current = refused;
            return FOCUS_STAY;
        }
        if (row->validate != nullptr && row->validate(row) == 0) return FOCUS_STAY;
        return FOCUS_END;
    }
    return FOCUS_STAY;
}
