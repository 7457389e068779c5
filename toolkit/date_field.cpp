/*
 * Runs the calendar date field: date_proc hands messages to helpers that work on the caller's
 * DATECTL record. A record must be initialised before it is drawn, and drawn before it is run,
 * because a run repaints the month name, year and days but not the frame or weekday header. One
 * run takes one key, so the caller repeats it until an exit key comes back. The day cells come
 * from date_grid, a single cache shared between date fields.
 */
#include "toolkit/date_field.h"

#include <cstdio>

#include "toolkit/calendar_names.h"
#include "toolkit/control.h"
#include "toolkit/date_grid.h"
#include "toolkit/date_math.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

const uint16_t DATE_DEFAULT_EXIT_KEYS[] = {KEY_ENTER, KEY_PAD_ENTER, KEY_ESC, KEY_TAB, KEY_SHIFT_TAB, 0};

int16_t date_shadow = 0;

namespace {

constexpr uint8_t ARROW_UP = 0x1E;
constexpr uint8_t ARROW_DOWN = 0x1F;

// What a navigation key changes, and by how much.
struct DATE_STEP {
    uint16_t key;
    int16_t years;
    int16_t months;
    int16_t days;
};

// The cursor keys are listed twice because find_step compares the whole key word, and the separate
// cursor block differs in the low byte.
constexpr DATE_STEP DATE_STEPS[] = {
    {KEY_MINUS, -1, 0, 0},
    {KEY_PAD_MINUS, -1, 0, 0},
    {KEY_PLUS, 1, 0, 0},
    {KEY_PAD_PLUS, 1, 0, 0},
    {KEY_LEFT, 0, 0, -1},
    {key_enhanced(KEY_LEFT), 0, 0, -1},
    {KEY_RIGHT, 0, 0, 1},
    {key_enhanced(KEY_RIGHT), 0, 0, 1},
    {KEY_UP, 0, 0, -7},
    {key_enhanced(KEY_UP), 0, 0, -7},
    {KEY_DOWN, 0, 0, 7},
    {key_enhanced(KEY_DOWN), 0, 0, 7},
    {KEY_PGUP, 0, -1, 0},
    {key_enhanced(KEY_PGUP), 0, -1, 0},
    {KEY_PGDN, 0, 1, 0},
    {key_enhanced(KEY_PGDN), 0, 1, 0},
};

const DATE_STEP* find_step(uint16_t key) {
    for (const DATE_STEP& step : DATE_STEPS)
        if (step.key == key) return &step;
    return nullptr;
}

int16_t bottom(const DATECTL* c) { return static_cast<int16_t>(c->top + 11); }
int16_t right(const DATECTL* c) { return static_cast<int16_t>(c->left + 31); }

// Wipes the whole record, so a caller's own exit keys, language, style or position must be set
// after it.
void date_init(DATECTL* c) {
    *c = DATECTL{};
    c->attr = static_cast<int16_t>(default_attr_normal);
    c->sel_attr = static_cast<int16_t>(default_attr_highlight);
    c->top = 5;
    c->left = screen_init()->columns == 80 ? 24 : 12;
}

// Keeps the language, the position and any exit keys the caller installed, but moves the date back
// to today.
void date_reset(DATECTL* c) {
    date_set_today(c);
    if (c->exit_keys == nullptr) c->exit_keys = DATE_DEFAULT_EXIT_KEYS;
}

// Month name, year and day cells; with place_cursor the hardware cursor
// ends on the selected day. The grid comes first: it brings a month or year
// out of range back to today, so the name is never looked up for a month
// outside 1-12.
void draw_variable_part(DATECTL* c, bool place_cursor) {
    date_grid_compute(c);
    print_field(c->attr, c->top + 1, c->left + 4, 20, calendar_month_name(c->language, c->month));
    char year[8];
    std::snprintf(year, sizeof year, "%d", c->year);
    print_field(c->attr, c->top + 1, c->left + 24, 7, year);
    for (const DATE_CELL& cell : date_grid.cells) {
        // Empty cells are blanked too, or days of the month shown before would remain.
        if (cell.day == 0) {
            clear_region(c->attr, cell.row, cell.col, cell.row, cell.col + 2);
            continue;
        }
        char text[3] = {static_cast<char>(cell.day < 10 ? ' ' : '0' + cell.day / 10),
                        static_cast<char>('0' + cell.day % 10), 0};
        bool selected = cell.day == c->day;
        print_at(selected ? c->sel_attr : c->attr, cell.row, cell.col, text);
        if (selected && place_cursor) set_cursor_pos(cell.row, cell.col);
    }
}

void date_draw(DATECTL* c) {
    draw_box(c->attr, c->style, c->top, c->left, bottom(c), right(c));
    clear_region(c->attr, c->top + 1, c->left + 1, c->top + 10, c->left + 30);
    if (date_shadow) draw_shadow(0, c->top, c->left, bottom(c), right(c));
    draw_divider(c->attr, c->style, c->top + 2, c->left, c->top + 2, right(c));
    print_at(c->attr, c->top + 3, c->left + 1, calendar_header(c->language));
    // The arrows overwrite cells of the frame and the divider, so they are drawn after both.
    repeat_char(c->attr, c->top, c->left + 4, 1, ARROW_UP);
    repeat_char(c->attr, c->top, c->left + 24, 1, ARROW_UP);
    repeat_char(c->attr, c->top + 2, c->left + 4, 1, ARROW_DOWN);
    repeat_char(c->attr, c->top + 2, c->left + 24, 1, ARROW_DOWN);
    draw_variable_part(c, false);
}

// Months wrap within the year; days wrap within the (new) month; the year
// is held within the range the field can show.
void apply_step(DATECTL* c, const DATE_STEP& step) {
    c->year = static_cast<int16_t>(c->year + step.years);
    c->month = static_cast<int16_t>(c->month + step.months);
    c->day = static_cast<int16_t>(c->day + step.days);
    // The month is wrapped first because days_in_month gives 0 outside 1-12. From 31 January, Page
    // Down asks for 31 February and lands on 1 February; from 28 March, Down gives day 35 and
    // lands on 1 March, not 4 April.
    if (c->month > 12) c->month = 1;
    if (c->month < 1) c->month = 12;
    if (c->day < 1) c->day = days_in_month(c->year, c->month);
    if (c->day > days_in_month(c->year, c->month)) c->day = 1;
    // Clamping after the day checks cannot leave 29 February in a common year: February has 28
    // days in 1899, 1900, 2077 and 2078 alike.
    if (c->year < DATE_FIRST_YEAR) c->year = DATE_FIRST_YEAR;
    if (c->year > DATE_LAST_YEAR) c->year = DATE_LAST_YEAR;
}

int16_t date_run(DATECTL* c) {
    draw_variable_part(c, true);
    uint16_t key = key_next();
    // Exit keys are tested first, so a navigation key put in the list ends the run instead of
    // moving the date.
    if (key_in_list(c->exit_keys, key)) {
        c->last_key = static_cast<int16_t>(key);
        return RESULT_EXIT_KEY;
    }
    const DATE_STEP* step = find_step(key);
    if (step == nullptr) {
        c->last_key = static_cast<int16_t>(key);
        return RESULT_UNHANDLED;
    }
    apply_step(c, *step);
    draw_variable_part(c, true);
    return RESULT_MOVED;
}

}  // namespace

void date_set_today(DATECTL* c) {
    const TODAY_DATE* t = today_date();
    int16_t year = static_cast<int16_t>(t->year), month = static_cast<int16_t>(t->month),
            day = static_cast<int16_t>(t->day);
    // Month and day are replaced along with the year: 29 February 2080 becomes 31 December 2077,
    // since 2077 has no 29 February.
    if (year < DATE_FIRST_YEAR) {
        year = DATE_FIRST_YEAR, month = 1, day = 1;
    } else if (year > DATE_LAST_YEAR) {
        year = DATE_LAST_YEAR, month = 12, day = 31;
    }
    c->month = month;
    c->day = day;
    c->year = year;
}

int16_t date_proc(uint16_t message, DATECTL* c) {
    switch (message) {
    case MSG_INIT:
        date_init(c);
        date_reset(c);
        return 0;
    case MSG_DRAW:
        date_draw(c);
        return 0;
    case MSG_RUN:
        return date_run(c);
    // Only the flag changes here; a box gains its shadow at its next MSG_DRAW.
    case MSG_DATE_SHADOW_ON:
        date_shadow = 1;
        return 0;
    case MSG_DATE_SHADOW_OFF:
        date_shadow = 0;
        return 0;
    case MSG_RESET:
        date_reset(c);
        return 0;
    default:
        return 0;
    }
}
