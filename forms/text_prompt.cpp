// The text prompt: a three-row single-line box centred on the screen with
// the label on its top line and a line editor on the middle one.
#include "forms/text_prompt.h"

#include <algorithm>
#include <cstring>

#include "toolkit/keyboard.h"
#include "toolkit/line_edit.h"
#include "toolkit/screen.h"

namespace {

constexpr int BOX_TOP = 11;
constexpr int BOX_BOTTOM = 13;
constexpr int MAX_COLUMNS = 255;  // the BIOS reports the screen width in one byte

const uint16_t prompt_exit_keys[] = {KEY_PAD_ENTER, KEY_ENTER, KEY_ESC, 0};
uint8_t save_buffer[(BOX_BOTTOM - BOX_TOP + 1) * MAX_COLUMNS * 2];
uint8_t region_state = 0;

}  // namespace

int text_prompt(uint16_t box_attr, const char* label, uint16_t field_attr, uint16_t width, uint16_t char_class,
                char* buffer) {
    int columns = std::min<int>(screen_init()->columns, MAX_COLUMNS);
    int label_length = static_cast<int>(std::strlen(label));
    int inner = std::max(label_length, static_cast<int>(width));
    // A box wider than the screen is cut to the screen, so that everything
    // drawn stays inside the saved rectangle.
    inner = std::min(inner, columns - 2);
    int left = (columns - (inner + 2)) / 2;
    int right = left + inner + 1;

    char shown_label[MAX_COLUMNS + 1] = {};
    std::memcpy(shown_label, label, static_cast<size_t>(std::min(label_length, inner)));

    region_save_restore(box_attr, BOX_TOP, left, BOX_BOTTOM, right, &region_state, save_buffer);
    draw_box(box_attr, FRAME_SINGLE, BOX_TOP, left, BOX_BOTTOM, right);
    cursor_push();

    EDITCTL editor;
    edit_proc(MSG_INIT, &editor);
    editor.prompt_attr = box_attr;
    editor.prompt_row = BOX_TOP;
    editor.prompt_col = static_cast<int16_t>(left + 1);
    editor.prompt = shown_label;
    editor.attr = field_attr;
    editor.row = BOX_TOP + 1;
    editor.col = static_cast<int16_t>(left + 1);
    editor.width = static_cast<uint16_t>(std::min<int>(width, inner));
    editor.max_len = width;
    editor.char_class = char_class;
    editor.buffer = buffer;
    editor.insert = 0;
    editor.exit_keys = prompt_exit_keys;
    editor.extra_chars = EDIT_CONTROL_CHARACTERS;
    editor.extra_exits = 1;
    edit_proc(MSG_DRAW, &editor);
    // The value the prompt starts with is selected: typed over, it goes
    // whole ("5" over "00000000" is 5); a key that moves or edits first
    // keeps it, and a key the field ignores leaves it selected.
    bool selected = true;
    int16_t result = RESULT_NONE;
    while (result != RESULT_EXIT_KEY) {
        if (!selected) {
            result = edit_proc(MSG_RUN, &editor);
            continue;
        }
        const uint16_t key = edit_next_key(&editor);
        if (edit_key_types(&editor, key)) edit_proc(MSG_EDIT_ERASE, &editor);
        result = edit_proc(MSG_EDIT_KEY, &editor, key);
        selected = result == RESULT_UNHANDLED;
    }

    cursor_pop();
    region_save_restore(box_attr, BOX_TOP, left, BOX_BOTTOM, right, &region_state, save_buffer);
    return editor.last_key == KEY_ESC ? -1 : static_cast<int>(std::strlen(buffer));
}
