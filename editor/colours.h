#pragma once
// The editor's colours, by what the screens use them for: PC text
// attributes, background in the high nibble, foreground in the low nibble,
// bit 7 blink. Every screen takes its colours from here, so that a screen's
// look is changed in one place.
#include <cstdint>

// The black screen between the commands and under the lists.
constexpr uint16_t COLOUR_SCREEN = 0x07;       // cleared screen and plain lines: light grey on black
constexpr uint16_t COLOUR_SCREEN_TEXT = 0x0F;  // headings, notices and key hints on it: bright white

// The main menu.
constexpr uint16_t COLOUR_MENU = 0x17;           // frame and items: light grey on blue
constexpr uint16_t COLOUR_MENU_SELECTED = 0x1F;  // the highlighted item: bright white on blue
constexpr uint16_t COLOUR_MENU_TITLE = 0xFE;     // "Your Choice ??": blinking yellow on light grey

// The windows of the title, the product catalogue and the initialisation.
constexpr uint16_t COLOUR_WINDOW = 0x17;         // frame and lines: light grey on blue
constexpr uint16_t COLOUR_WINDOW_TITLE = 0x74;   // the title window's title: red on light grey
constexpr uint16_t COLOUR_WARNING_TITLE = 0xF4;  // the initialisation's titles: blinking red on light grey
constexpr uint16_t COLOUR_NOTICE = 0x4F;         // the "not available" window: bright white on red
constexpr uint16_t COLOUR_NOTICE_TITLE = 0xDF;   // its title: blinking bright white on magenta
constexpr uint16_t COLOUR_HELP = 0x20;           // the help notes of the forms: black on green
constexpr uint16_t COLOUR_ERROR = 0x4F;          // the message box of every error: bright white on red

// The blue screens of the record forms and the question editor.
constexpr uint16_t COLOUR_FORM_SCREEN = 0x17;      // cleared behind a record form: light grey on blue
constexpr uint16_t COLOUR_QUESTION_SCREEN = 0x1F;  // cleared for the question editor: bright white on blue
constexpr uint16_t COLOUR_HEADING = 0x1F;          // titles, key hints and notices on them: bright white on blue
constexpr uint16_t COLOUR_FORM_LABEL = 0x17;       // a form's labels: light grey on blue
constexpr uint16_t COLOUR_FORM_FIELD = 0x5A;       // a form's fields: light green on magenta
constexpr uint16_t COLOUR_USER_BOX = 0x1F;         // the box of the user number screen: bright white on blue
constexpr uint16_t COLOUR_USER_BOX_TEXT = 0x17;    // the lines in it: light grey on blue

// The one-line prompts. The YES/NO prompts show their question above the box.
constexpr uint16_t COLOUR_PROMPT_BOX = 0x17;         // YES/NO and the user number: light grey on blue
constexpr uint16_t COLOUR_NUMBER_PROMPT_BOX = 0xB0;  // the question editor's number: blinking black on cyan
constexpr uint16_t COLOUR_VIEW_PROMPT_BOX = 0x30;    // the question viewer's number: black on cyan
constexpr uint16_t COLOUR_PROMPT_FIELD = 0x47;       // typed text of every prompt and search: light grey on red

// The lists of questions and of users.
constexpr uint16_t COLOUR_LIST = 0x4F;           // frame and rows: bright white on red
constexpr uint16_t COLOUR_LIST_SCROLL = 0x4E;    // the scroll bar: yellow on red
constexpr uint16_t COLOUR_LIST_TITLE = 0x5F;     // the title in the frame: bright white on magenta
constexpr uint16_t COLOUR_SEARCH_STATUS = 0x0E;  // "Not found" beside the search text: yellow on black

// The question viewer, on a black screen.
constexpr uint16_t COLOUR_VIEW_SCREEN = 0x0F;     // cleared screen: bright white on black
constexpr uint16_t COLOUR_VIEW_HEADING = 0x0D;    // the lines around the number prompt: light magenta
constexpr uint16_t COLOUR_VIEW_LABEL = 0x0F;      // the labels of the question: bright white
constexpr uint16_t COLOUR_VIEW_NUMBER = 0x8C;     // the question's number: blinking light red
constexpr uint16_t COLOUR_VIEW_QUESTION = 0x05;   // its lines: magenta
constexpr uint16_t COLOUR_VIEW_ANSWER = 0x0E;     // the answer: yellow
constexpr uint16_t COLOUR_VIEW_HINT = 0x09;       // the hints: light blue
constexpr uint16_t COLOUR_VIEW_RATING = 0x0A;     // difficulty and retry limit: light green
constexpr uint16_t COLOUR_VIEW_KEY_WORDS = 0x06;  // the key words: brown
