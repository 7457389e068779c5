// The title window and the product catalogue shown in it.
#include "editor/title.h"

#include "editor/colours.h"
#include "editor/main_window.h"
#include "editor/notices.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

// Shows two screens in turn through one shared window: each opens it with its own title, prints
// its lines, waits for a key and closes it. The print helpers write into that window and take
// their widths from it, so they follow open_main_window.
WINDOW title_window;

namespace {

constexpr int RIGHT_EDGE = 60;  // inner column where right-aligned lines end

void open_title_window(const char* title) {
    define_main_window(&title_window, COLOUR_WINDOW, COLOUR_WINDOW_TITLE, title);
    window_open(&title_window);
}

void print_centred_line(int row, const char* text) { print_centred_in(&title_window, row, text); }

// The text ends at RIGHT_EDGE whatever its length, which lines up the ends of successive rows.
void print_right_line(int row, const char* text) {
    window_print(&title_window, row, RIGHT_EDGE, title_window.inner_width, ALIGN_RIGHT, text);
}

void print_left_line(int row, const char* text) {
    window_print(&title_window, row, 1, title_window.inner_width - 2, ALIGN_LEFT, text);
}

}  // namespace

void show_title() {
    open_title_window(" TRIVIA EDITOR ");
    print_centred_line(1, door_name);
    print_centred_line(5, ownership_notice);
    print_right_line(9, "Support, Updates and New Releases:");
    print_right_line(10, "The Lantern Hollow BBS   (555) 014-2290");
    print_centred_line(14, "<<< Press any Key >>>");
    wait_key();
    window_close(&title_window);
}

void show_product_list() {
    static const char* const rows[] = {
        "Product                        Version  Flags        Price",
        "------------------------------ -------  -------   --------",
        "Quorvane Series Trivia Door    2.10     D S R      $ 25.00",
        "Quorvane Word Scramble Door    1.40     D S        $ 15.00",
        "Quorvane Galactic Trader Door  3.02     D S R M    $ 35.00",
        "Quorvane Bulletin Quiz Builder 1.05     U          $ 10.00",
        "Quorvane Hangman Door          1.22     D S        $ 15.00",
        "Quorvane Door Toolkit (Pascal) 0.90     U B        $ 40.00",
    };
    static const char* const footnotes[] = {
        "Flags: D = Door game   S = Shareware   R = Registered extras",
        "       M = Multi-node  U = SysOp utility  B = Beta release",
        "Register on the support board; prices are in US dollars.",
    };
    cursor_push();
    cursor_hide();
    open_title_window(" PRODUCT CATALOG ");
    int row = 1;
    for (const char* line : rows) print_left_line(row++, line);
    row = 11;
    for (const char* line : footnotes) print_left_line(row++, line);
    print_centred_line(14, "<<< Press any Key >>>");
    wait_key();
    window_close(&title_window);
    cursor_pop();
}
