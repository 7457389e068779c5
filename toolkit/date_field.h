#pragma once
// The date field: a control that shows one month as a calendar in a framed
// box (rows top to top + 11, columns left to left + 31) and lets the user
// pick a day: arrows move by a day or a week, Page Up and Page Down change
// the month, plus and minus change the year. It starts on today's date.
//
// Box layout, relative to (top, left):
//   top          frame, up arrows at left + 4 and left + 24
//   top + 1      month name (20 cells from left + 4), year (7 cells from left + 24)
//   top + 2      divider, down arrows at left + 4 and left + 24
//   top + 3      weekday header from left + 1
//   top + 5..10  six week rows, weekday k (0 Sunday) at left + 3 + 4k
//   top + 11     frame
#include <cstdint>

struct DATECTL {
    int16_t attr;                // frame, texts and days
    int16_t sel_attr;            // the selected day
    int16_t top;                 // top row of the box
    int16_t left;                // left column of the box
    int16_t style;               // frame style
    const uint16_t* exit_keys;   // zero-terminated exit key list
    int16_t language;            // 0 English, 1 Spanish, other: custom names
    int16_t month;               // 1-12
    int16_t day;                 // 1 to the length of the month
    int16_t year;                // 1900-2077
    int16_t last_key;            // the key that ended the last run
};

// Messages of date_proc besides the common ones.
constexpr uint16_t MSG_DATE_SHADOW_ON = 20;
constexpr uint16_t MSG_DATE_SHADOW_OFF = 21;

// Enter, keypad Enter, Esc, Tab, Shift-Tab.
extern const uint16_t DATE_DEFAULT_EXIT_KEYS[];

// Whether date boxes get a shadow (0 or 1); shared by all date fields.
extern int16_t date_shadow;

// Messages: 0 init, 1 draw, 3 run (one key; returns 1 exit key, 5 key not
// handled, 8 date changed), 20 shadow on, 21 shadow off, 100 reset. Every
// other message is ignored; all but run return 0.
int16_t date_proc(uint16_t message, DATECTL* c);

// Sets the field to today's date, clamped to 1 January 1900 or 31 December
// 2077 when the system date lies outside the years the field can show.
void date_set_today(DATECTL* c);
