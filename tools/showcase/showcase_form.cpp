/*
 * Shows one form with an edit field, check box, radio group, list, menu, date field and two
 * buttons, then a summary of what was entered. One record holds all the controls, the name buffer,
 * the slot array and the group state. The controls are set up first and entered in the slots; the
 * screen is then drawn and the group code runs the form over those slots. The summary reads the
 * results straight from the control records.
 */
#include "tools/showcase/showcase_form.h"

#include <cstdio>
#include <cstring>

#include "forms/group.h"
#include "toolkit/button.h"
#include "toolkit/check_box.h"
#include "toolkit/control.h"
#include "toolkit/date_field.h"
#include "toolkit/keyboard.h"
#include "toolkit/line_edit.h"
#include "toolkit/list.h"
#include "toolkit/menu.h"
#include "toolkit/radio_group.h"
#include "toolkit/screen.h"

namespace {

constexpr uint16_t SCREEN_ATTR = 0x17;
constexpr uint16_t FIELD_ATTR = 0x1F;
constexpr uint16_t HIGHLIGHT_ATTR = 0x70;

// Rows 8 to 10 lie under the caption on row 7. The null label ends the table, and the summary uses
// the selected index to look up the label here.
const RADIOITEM LEVELS[] = {
    {8, 4, "Easy"},
    {9, 4, "Normal"},
    {10, 4, "Hard"},
    {0, 0, nullptr},
};

const char* const CATEGORIES[] = {"History", "Science", "Sports",     "Music", "Movies", "Geography",
                                  "Literature", "Art",  "Nature",     "Food",  nullptr};

const char* const ACTIONS[] = {"Play", "Scores", "Rules", "Players", "Quit", nullptr};

// Fits the 36 columns right of the left-hand fields.
const char* const HELP[] = {
    "Tab Shift-Tab  next, previous",
    "Arrows         move in a field",
    "Space          toggle the box",
    "PgUp PgDn + -  month and year",
    "Enter on a button ends the form",
    "Esc            leave at once",
    nullptr,
};

// Holds pointers into itself: the edit field points to name and the slots point to the controls.
// Copying or moving it after setup_controls would leave them aimed at the old object.
struct SHOWCASE {
    char name[31];
    EDITCTL name_edit;
    CHECKCTL sound;
    RADIOCTL level;
    LISTCTL category;
    MENUCTL action;
    DATECTL date;
    BUTTONCTL ok;
    BUTTONCTL cancel;
    GROUPSLOT slots[9];
    GROUPSTATE state;
};

void setup_button(BUTTONCTL* b, int left, int right, const char* label) {
    button_proc(MSG_INIT, b);
    b->attr = FIELD_ATTR;
    b->focus_attr = HIGHLIGHT_ATTR;
    b->top = 20;
    b->bottom = 22;
    b->left = static_cast<int16_t>(left);
    b->right = static_cast<int16_t>(right);
    b->label_row = 21;
    // Centres the label between the side columns. For "OK" in columns 44 to 53 that is 44 + 1 + (8
    // - 2) / 2 = 48; "Cancel" in 58 to 69 starts at 61. The label must fit between the sides.
    b->label_col = static_cast<int16_t>(left + 1 + (right - left - 1 - static_cast<int>(std::strlen(label))) / 2);
    b->label = label;
    b->framed = 1;
}

// The list and the menu share the layout of their records' frame and items.
template <typename BOX>
void place_item_box(BOX* box, int left, int right, const char* const* items, const char* title) {
    box->attr = SCREEN_ATTR;
    box->top = 12;
    box->bottom = 18;
    box->left = static_cast<int16_t>(left);
    box->right = static_cast<int16_t>(right);
    box->items = items;
    box->title = title;
    box->title_attr = FIELD_ATTR;
}

// Each control gets its MSG_INIT before its fields are filled in, so the values set here are the
// ones that last. The record must already be zeroed, because the ninth slot is not written.
void setup_controls(SHOWCASE* s) {
    edit_proc(MSG_INIT, &s->name_edit);
    s->name_edit.prompt_attr = SCREEN_ATTR;
    s->name_edit.prompt_row = 3;
    s->name_edit.prompt_col = 2;
    s->name_edit.prompt = "Player name:";
    s->name_edit.attr = HIGHLIGHT_ATTR;
    s->name_edit.row = 3;
    s->name_edit.col = 16;
    s->name_edit.width = 22;
    // Room for 30 characters plus the terminator in name; it follows the array if that is resized.
    s->name_edit.max_len = sizeof s->name - 1;
    s->name_edit.buffer = s->name;

    check_proc(MSG_INIT, &s->sound);
    s->sound.attr = SCREEN_ATTR;
    s->sound.row = 5;
    s->sound.col = 2;
    s->sound.label = "Sound effects";

    radio_proc(MSG_INIT, LEVELS, &s->level);
    s->level.attr = SCREEN_ATTR;
    s->level.caption_row = 7;
    s->level.caption_col = 2;
    s->level.caption = "Difficulty:";
    s->level.selected = 1;

    list_proc(MSG_INIT, &s->category);
    place_item_box(&s->category, 2, 19, CATEGORIES, "Category");
    menu_proc(MSG_INIT, &s->action);
    place_item_box(&s->action, 22, 37, ACTIONS, "Action");

    date_proc(MSG_INIT, &s->date);
    s->date.attr = SCREEN_ATTR;
    s->date.top = 2;
    s->date.left = 44;

    setup_button(&s->ok, 44, 53, "OK");
    setup_button(&s->cancel, 58, 69, "Cancel");

    s->slots[0] = {GROUP_KIND_EDIT, &s->name_edit, nullptr, nullptr};
    s->slots[1] = {GROUP_KIND_CHECK, &s->sound, nullptr, nullptr};
    // The radio slot differs from the rest: the item table takes the first pointer and the control
    // record the second. The cast only fits the slot's non-const pointer.
    s->slots[2] = {GROUP_KIND_RADIO, const_cast<RADIOITEM*>(LEVELS), &s->level, nullptr};
    s->slots[3] = {GROUP_KIND_LIST, &s->category, nullptr, nullptr};
    s->slots[4] = {GROUP_KIND_MENU, &s->action, nullptr, nullptr};
    s->slots[5] = {GROUP_KIND_DATE, &s->date, nullptr, nullptr};
    s->slots[6] = {GROUP_KIND_BUTTON, &s->ok, nullptr, nullptr};
    s->slots[7] = {GROUP_KIND_BUTTON, &s->cancel, nullptr, nullptr};
}

void draw_screen() {
    clear_region(SCREEN_ATTR, 0, 0, 24, 79);
    const char* title = " TRIVIA EDITOR - control showcase ";
    clear_region(HIGHLIGHT_ATTR, 0, 0, 0, 79);
    print_at(HIGHLIGHT_ATTR, 0, center_column(title), title);
    // The six lines fill rows 14 to 19; a seventh would run into the buttons, whose top is row 20.
    for (int i = 0; HELP[i] != nullptr; ++i) print_at(SCREEN_ATTR, 14 + i, 44, HELP[i]);
}

void show_summary(const SHOWCASE* s) {
    clear_region(SCREEN_ATTR, 2, 0, 24, 79);
    // Esc is tested first because it can end the form from any control. Otherwise the current slot
    // is taken to be one of the buttons, so whatever is not OK counts as Cancel.
    const char* ending = s->state.key == KEY_ESC                           ? "Esc"
                         : s->slots[s->state.current].control == &s->ok   ? "the OK button"
                                                                           : "the Cancel button";
    char line[80];
    int row = 4;
    // Each call prints one row and moves down. The seven calls use rows 4 to 10 and leave row at
    // 11, which puts the closing prompt on row 13.
    auto show = [&](const char* label, const char* value) {
        std::snprintf(line, sizeof line, "%-14s%s", label, value);
        print_at(SCREEN_ATTR, row++, 10, line);
    };
    show("Ended with:", ending);
    show("Player name:", s->name);
    show("Sound:", s->sound.checked ? "on" : "off");
    // These three lookups rely on the tables being the same ones given to the controls in
    // setup_controls.
    show("Difficulty:", LEVELS[s->level.selected].label);
    show("Category:", CATEGORIES[s->category.current]);
    show("Action:", ACTIONS[s->action.current]);
    char date[24];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", s->date.year, s->date.month, s->date.day);
    show("Date:", date);
    print_at(FIELD_ATTR, row + 2, 10, "Press any key to leave.");
    cursor_hide();
    wait_key();
}

}  // namespace

void showcase_run() {
    static SHOWCASE s;
    // Clears what an earlier run left, and must come before setup_controls, which stores the
    // pointers.
    s = SHOWCASE{};
    setup_controls(&s);
    // Clears the whole screen, so it has to come before the group calls that show the controls.
    draw_screen();
    group_proc(GROUP_INIT, s.slots, &s.state);
    group_proc(GROUP_START, s.slots, &s.state);
    group_proc(GROUP_RUN, s.slots, &s.state);
    show_summary(&s);
}
