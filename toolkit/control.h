#pragma once
// The message protocol shared by every control kind (menu, list, line editor,
// push button, check box, radio group, date field). Each kind is one control
// procedure, proc(message, record, [argument]) -> result, over a record the
// caller owns; the procedure keeps no state of its own outside the record.
#include <cstdint>

// Any control record; its layout belongs to its kind.
using CONTROL = void;

// Messages. A kind ignores a message it does not handle and returns 0.
constexpr uint16_t MSG_INIT = 0;          // clear the record, fill in defaults; no drawing
constexpr uint16_t MSG_DRAW = 1;          // draw the whole control
constexpr uint16_t MSG_REDRAW = 2;        // redraw the content only
constexpr uint16_t MSG_RUN = 3;           // one step of user interaction; returns a result
constexpr uint16_t MSG_DRAW_FRAME = 5;    // frame, scroll bars and title only
constexpr uint16_t MSG_FIRST = 6;         // first item / start of text
constexpr uint16_t MSG_LAST = 7;          // last item / end of text
constexpr uint16_t MSG_PREVIOUS = 8;      // menu, list: item up; line editor: character right
constexpr uint16_t MSG_NEXT = 9;          // menu, list: item down; line editor: character left
constexpr uint16_t MSG_SELECT = 10;       // argument: item index or 1-based cursor position
constexpr uint16_t MSG_CLEAR = 11;        // menu, list: clear the interior; line editor: open a gap
constexpr uint16_t MSG_RESET = 100;       // clear the run-time fields of a record used again
constexpr uint16_t MSG_SCROLL_CHARS = 104;  // arguments: track character, thumb character

// Results of run and of the movement messages.
constexpr int16_t RESULT_NONE = 0;
constexpr int16_t RESULT_EXIT_KEY = 1;         // the key is in the record's last-key field
constexpr int16_t RESULT_AT_END = 3;           // cannot move further forward
constexpr int16_t RESULT_AT_START = 4;         // cannot move further back
constexpr int16_t RESULT_UNHANDLED = 5;        // the key is in the record's last-key field
constexpr int16_t RESULT_FULL = 6;             // line editor: the text is full
constexpr int16_t RESULT_OUT_OF_RANGE = 7;     // select: index or position out of range
constexpr int16_t RESULT_MOVED = 8;            // selection or cursor moved, or value changed
constexpr int16_t RESULT_DELETE_AT_END = 18;   // line editor: Delete at the end of the text
constexpr int16_t RESULT_NO_ITEMS = -2;        // menu or list without an item array

// Attributes every control takes at init.
inline uint16_t default_attr_normal = 0x07;
inline uint16_t default_attr_highlight = 0x70;

// Default scroll-bar characters of the menu and the list.
constexpr uint8_t SCROLL_TRACK_CHAR = 0xB0;
constexpr uint8_t SCROLL_THUMB_CHAR = 0xDB;
constexpr uint8_t ARROW_LEFT_CHAR = 0x1B;
constexpr uint8_t ARROW_RIGHT_CHAR = 0x1A;
constexpr uint8_t ARROW_UP_CHAR = 0x18;
constexpr uint8_t ARROW_DOWN_CHAR = 0x19;

// True when key is in the zero-terminated exit key list (a null list holds nothing).
inline bool key_in_list(const uint16_t* keys, uint16_t key) {
    if (keys == nullptr) return false;
    for (; *keys != 0; ++keys)
        if (*keys == key) return true;
    return false;
}

// The hot-letter step of the menu and the list over `count` items with
// `current` highlighted, for the character `typed`: HOT_LETTER_NEXT when the
// current item and the one after it both begin with it, HOT_LETTER_NONE when
// only the current one does, otherwise HOT_LETTER_SELECT with *index the
// first item that begins with it (HOT_LETTER_NONE when there is none).
enum HOT_LETTER_MOVE { HOT_LETTER_NONE, HOT_LETTER_NEXT, HOT_LETTER_SELECT };
HOT_LETTER_MOVE hot_letter_move(const char* const* items, int count, int current, uint8_t typed, int* index);
