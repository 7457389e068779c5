#pragma once
// The list control: texts one per row inside a frame, a highlight moved item
// by item and page by page, every item scrolled sideways character by
// character when items are wider than the frame, a vertical scroll bar in the
// right frame column and a horizontal one in the bottom frame row.
// Protocol and results: toolkit/control.h.
#include <cstdint>

#include "toolkit/control.h"

struct LISTCTL {
    uint16_t attr;             // items, frame and interior
    uint16_t sel_attr;         // the current item
    int16_t top;               // frame rectangle
    int16_t left;
    int16_t bottom;
    int16_t right;
    int16_t style;             // frame style; negative = no frame
    int16_t scroll;            // non-zero: scroll bars when the items do not fit
    uint16_t scroll_attr;
    const char* const* items;  // NULL-terminated item texts
    uint8_t* marks;            // optional, one byte per item; 1 = marked
    uint16_t mark_attr;
    const char* title;         // optional, centred in the top frame row
    uint16_t title_attr;
    const uint16_t* exit_keys; // zero-terminated exit key list
    int16_t count;             // computed: number of items
    int16_t longest;           // computed: length of the longest item
    int16_t first;             // item shown on the first row
    int16_t current;           // selected item
    int16_t hscroll;           // characters hidden at the left of every item
    int16_t vthumb;            // row of the drawn vertical thumb, -1 when none
    int16_t hthumb;            // column of the drawn horizontal thumb, -1 when none
    int16_t rows;              // computed: visible rows
    int16_t width;             // computed: visible width
    int16_t vbar;              // 1 once the vertical scroll bar was drawn
    int16_t hbar;              // 1 once the horizontal scroll bar was drawn
    uint16_t last_key;         // key that ended the last run
};

// Messages of the list beyond the common ones.
constexpr uint16_t MSG_LIST_RECOUNT = 16;  // recount items and sizes, then redraw the items
constexpr uint16_t MSG_PAGE_UP = 101;
constexpr uint16_t MSG_PAGE_DOWN = 102;

// Shift-Tab, Tab, keypad Enter, Enter, Esc.
extern const uint16_t LIST_DEFAULT_EXIT_KEYS[];

// MSG_SELECT takes the item index in a; MSG_SCROLL_CHARS takes the track
// character in a and the thumb character in b (shared by every list).
int16_t list_proc(uint16_t message, LISTCTL* l, int32_t a = 0, int32_t b = 0);
// After run returned RESULT_UNHANDLED: moves the highlight by the typed
// letter, as the menu does. 0 when it moved, -1 otherwise.
int list_hot_letter(LISTCTL* l);
