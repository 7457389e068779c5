#pragma once
// Windows: framed rectangles drawn over the screen and removed without a
// trace, with optional exploding opening, imploding closing, shadow and a
// centred title; and the notice panel that shows a field's help for a moment.
//
// The toolkit keeps no list of open windows: close them in the reverse order
// of opening. Only the save buffer of an open window is allocated here.
#include <cstdint>

// WINDOW.flags bits.
constexpr uint16_t WINDOW_SAVE = 0x01;     // save the cells beneath and restore them at close
constexpr uint16_t WINDOW_CLEAR = 0x02;    // clear the saved area at once; draw the window
constexpr uint16_t WINDOW_FRAME = 0x04;    // use the window's own frame style; draw the window
constexpr uint16_t WINDOW_EXPLODE = 0x08;  // grow the window from its centre at open
constexpr uint16_t WINDOW_IMPLODE = 0x10;  // shrink it away at close (with WINDOW_SAVE)
constexpr uint16_t WINDOW_SHADOW = 0x20;   // shadow one row below and one column right; draw the window

struct WINDOW {
    uint16_t attr;        // frame, interior, printed text and the fill at close
    uint16_t flags;       // WINDOW_ bits
    int16_t style;        // frame style; 5 (blank) after open without WINDOW_FRAME
    int16_t top;          // frame rectangle
    int16_t left;
    int16_t bottom;
    int16_t right;
    uint16_t title_attr;
    const char* title;    // or null
    int16_t inner_width;  // right - left - 1
    int16_t inner_height; // bottom - top - 1
    int16_t half_width;   // inner_width / 2: the interior's centre column
    int16_t half_height;  // inner_height / 2
    uint8_t* saved;       // cells beneath while open, else null
};

// Window_print alignments.
constexpr int ALIGN_LEFT = 0;
constexpr int ALIGN_RIGHT = 1;
constexpr int ALIGN_CENTER = 2;

constexpr int SPLIT_LINE_BUFFER = 81;

void window_define(WINDOW* w, uint16_t attr, uint16_t flags, int top, int left, int bottom, int right,
                   int style, uint16_t title_attr, const char* title);
// 0, or -1 when the save buffer cannot be allocated (nothing drawn).
int window_open(WINDOW* w);
void window_close(WINDOW* w);
// Prints a text of one or more lines at interior (row, col), clipped at the frame.
void window_print(WINDOW* w, int row, int col, int width, int align, const char* text);
// Copies one line of text (tabs expanded to multiples of 4, at most 80 columns)
// into buffer, which the caller has zeroed (SPLIT_LINE_BUFFER bytes); returns
// the rest of the text, or its end when the line reached 80 columns.
const char* split_line(char* buffer, const char* text);
void explode_box(uint16_t attr, int style, int top, int left, int bottom, int right, int animate, int sound,
                 int shadow);
// Shrinks a frame toward the centre while restoring buffer, the saved region
// of exactly this rectangle.
void implode_box(uint16_t attr, int top, int left, int bottom, int right, int style, const uint8_t* buffer);

// Notice panel: rows 6-12, centred; up to five lines of up to 40 characters.
void notice_show(uint16_t attr, const char* text);
void notice_close();
