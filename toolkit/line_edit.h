#pragma once
// The line editor control: one line of text edited in a fixed-width field,
// with an optional prompt before it, horizontal scrolling, insert and
// overwrite mode, word movement, literal characters the cursor skips, a
// marked range and per-field character classes. Protocol and results:
// toolkit/control.h. A paste that arrives while the editor runs is typed
// into its field, cut where the field ends (edit_paste); unlike typing, it
// never reports the end of the field, so it never moves the focus on: what
// did not fit is reported with RESULT_FULL (edit_paste_rest).
//
// Invariants kept by every message: 0 <= pos <= max_len - 1; the field shows
// buffer[scroll .. scroll + width - 1] and the cursor stands at column
// col + pos - scroll; nothing is ever written at or past buffer[max_len + 1].
// The editor keeps every byte after the text's NUL, up to buffer[max_len],
// at 0 (it grows the text by overwriting its NUL).
#include <cstdint>
#include <string>

#include "toolkit/control.h"

struct EDITCTL {
    uint16_t prompt_attr;
    int16_t prompt_row;
    int16_t prompt_col;
    const char* prompt;         // or null
    uint16_t attr;              // the edited text
    int16_t row;                // first cell of the field
    int16_t col;
    uint16_t width;             // field width in cells
    uint16_t max_len;           // maximum text length
    uint16_t char_class;        // CLASS_ bits for char_filter
    uint16_t extra_exits;       // 1: a character of extra_chars ends the run
    const char* extra_chars;    // accepted without the class test (or exits)
    char* buffer;               // NUL-terminated text, at least max_len + 1 bytes
    const char* literals;       // characters fixed in place, skipped by the cursor
    const uint16_t* exit_keys;  // zero-terminated exit key list
    uint16_t insert;            // 1 insert mode, 0 overwrite mode
    uint16_t insert_cursor;     // CURSOR_INDEX_ shape in insert mode
    uint16_t over_cursor;       // CURSOR_INDEX_ shape in overwrite mode
    uint16_t mark_attr;         // attribute of the marked range; 0 = no marking
    uint16_t mark_start;        // first text index of the marked range
    uint16_t mark_end;          // last text index of the marked range (inclusive)
    uint16_t last_key;          // key that ended the run or was not accepted
    uint16_t pos;               // cursor index in the text
    uint16_t scroll;            // first text index shown in the field
    uint16_t modified;          // 1 once the text has been changed
};

// Messages of the line editor beyond the common ones of toolkit/control.h.
// MSG_PREVIOUS moves one character right and MSG_NEXT one character left;
// MSG_SELECT takes a 1-based cursor position; MSG_CLEAR opens a gap.
constexpr uint16_t MSG_EDIT_KEY = 4;      // argument: a key, handled as run would
constexpr uint16_t MSG_EDIT_CHAR = 5;     // argument: a key, inserted as a character
constexpr uint16_t MSG_EDIT_DELETE = 12;  // delete the character at the cursor
constexpr uint16_t MSG_EDIT_ERASE = 14;   // zero max_len + 1 bytes of the buffer

// char_class bits, tested in the order of char_filter.
constexpr uint16_t CLASS_ANY = 0x001;
constexpr uint16_t CLASS_LETTERS = 0x002;
constexpr uint16_t CLASS_DIGITS = 0x004;
constexpr uint16_t CLASS_UPPER = 0x008;     // turn the character into a capital first
constexpr uint16_t CLASS_NUMBER = 0x010;    // with CLASS_DIGITS: also + - .
constexpr uint16_t CLASS_FILENAME = 0x020;  // anything printable but the file-name exclusions
constexpr uint16_t CLASS_SPANISH = 0x040;   // with CLASS_LETTERS: also the Spanish letters
constexpr uint16_t CLASS_PUNCT = 0x080;     // also punctuation and the space
constexpr uint16_t CLASS_PATH = 0x100;      // like CLASS_FILENAME, also : and backslash
constexpr uint16_t CLASS_PATTERN = 0x200;   // like CLASS_PATH, also ? and *
constexpr uint16_t CLASS_EXPONENT = 0x400;  // with CLASS_DIGITS: also + - . E e

// Cursor shape indexes of insert_cursor and over_cursor; any other value
// leaves the shape unchanged.
constexpr uint16_t CURSOR_INDEX_HIDDEN = 0;
constexpr uint16_t CURSOR_INDEX_UNDERLINE = 1;
constexpr uint16_t CURSOR_INDEX_BLOCK = 2;

// Shift-Tab, Tab, Esc, keypad Enter, Enter.
extern const uint16_t EDIT_DEFAULT_EXIT_KEYS[];

// The control characters (codes 0x01 to 0x1F and 0x7F), for extra_chars
// with extra_exits 1: typed, each ends the run as a key the editor does not
// handle, so that none reaches the text. The data files are read by the
// door, whose screen layout breaks on them.
extern const char EDIT_CONTROL_CHARACTERS[];

// MSG_EDIT_KEY and MSG_EDIT_CHAR take a key in argument, MSG_SELECT a
// 1-based position. Besides the keys of the line editor's table, Ctrl-Y
// clears the text (cursor to the start).
int16_t edit_proc(uint16_t message, EDITCTL* e, int32_t argument = 0);

// Readies the field as run does (cursor shape and place) and waits for the
// next key or paste, which it returns without acting on it: for callers
// that look at a key before handing it over with MSG_EDIT_KEY.
uint16_t edit_next_key(EDITCTL* e);
// True when key would type into the text (a character the field takes, or
// a paste) rather than move, edit or end the run.
bool edit_key_types(const EDITCTL* e, uint16_t key);

// A paste that did not fit ends the run with RESULT_FULL and last_key
// KEY_WORD_PASTE; this is what was left of it (its line ends already
// spaces), for a caller that carries it on into another field. "" once a
// paste went in whole.
const std::string& edit_paste_rest();

// The character of key's low byte if char_class accepts it (turned into a
// capital under CLASS_UPPER), else 0.
uint8_t char_filter(uint16_t key, uint16_t char_class);
