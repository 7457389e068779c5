// The data-entry form driver: one line editor per table row, run under the
// focus group with form_filter in every slot.
#include "forms/form.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "forms/form_status.h"
#include "forms/word_flow.h"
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

EDITCTL* editor_of(const GROUPSTATE* state, int16_t slot) { return static_cast<EDITCTL*>(state->slots[slot].control); }

// Writes the flow's lines back into their rows from `first` on, each editor
// redrawn with its cursor inside its text.
void store_flow(const GROUPSTATE* state, int16_t first, const WORD_FLOW& flow) {
    for (size_t i = 0; i < flow.lines.size(); ++i) {
        const int16_t slot = static_cast<int16_t>(first + static_cast<int16_t>(i));
        const std::string& line = flow.lines[i];
        EDITCTL* editor = editor_of(state, slot);
        std::memcpy(form_table[slot].buffer, line.c_str(), line.size() + 1);
        editor->pos = static_cast<uint16_t>(std::min(static_cast<size_t>(editor->pos), line.size()));
        if (i == flow.cursor_line) editor->pos = static_cast<uint16_t>(flow.cursor_pos);
        editor->scroll = 0;
        editor->modified = 1;
        edit_proc(MSG_REDRAW, editor);
    }
}

// Text typed or pasted past the end of a row that flows goes on in the rows
// after it. True when it did: the focus is on the row where the cursor
// ended (the row left was validated first; when it refuses, the focus stays
// there). False when nothing ran over, or when it would not fit: then the
// typed key moves on as in any field and the paste stays cut.
bool flow_on(GROUPSTATE* state) {
    const int16_t current = state->current;
    if (!form_table[current].flows) return false;
    EDITCTL* editor = editor_of(state, current);
    const bool typed_past = state->code == RESULT_AT_END && edit_key_types(editor, state->key);
    const bool pasted_past = state->code == RESULT_FULL && state->key == KEY_WORD_PASTE;
    if (!typed_past && !pasted_past) return false;
    WORD_FLOW flow;
    for (int16_t row = current; row < state->count; ++row) {
        flow.lines.emplace_back(form_table[row].buffer);
        flow.widths.push_back(form_table[row].width);
        if (!form_table[row].flows) break;
    }
    const size_t length = flow.lines[0].size();
    // Insert mode leaves the text after the cursor to follow the paste.
    const size_t split = pasted_past && editor->insert == 1 ? std::min<size_t>(editor->pos, length) : length;
    const std::string rest = typed_past ? "" : edit_paste_rest();
    const auto flows_with = [&](size_t count, WORD_FLOW* result) {
        *result = flow;
        return flow_words(result, split, rest.substr(0, count));
    };
    WORD_FLOW flowed;
    if (!flows_with(rest.size(), &flowed)) {
        // As much of the paste as the lines take, ending with a whole word.
        if (typed_past || !flows_with(1, &flowed)) return false;
        size_t fits = 1, too_many = rest.size();
        while (too_many - fits > 1) {
            const size_t count = fits + (too_many - fits) / 2;
            WORD_FLOW tried;
            if (flows_with(count, &tried))
                fits = count;
            else
                too_many = count;
        }
        size_t whole = rest[fits] == ' ' ? fits : rest.rfind(' ', fits);
        while (whole != std::string::npos && whole > 0 && rest[whole - 1] == ' ') --whole;
        if (whole == std::string::npos || whole == 0 || !flows_with(whole, &flowed)) flows_with(fits, &flowed);
    }
    store_flow(state, current, flowed);
    FORMFIELD* row = &form_table[current];
    if (flowed.cursor_line > 0 && row->validate != nullptr && row->validate(row) == 0) return true;
    state->current = static_cast<int16_t>(current + static_cast<int16_t>(flowed.cursor_line));
    return true;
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
    if (flow_on(state)) return FOCUS_STAY;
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
