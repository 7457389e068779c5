// The message box: looks a code up in the application's table, then in the
// DOS error table, and shows its text of up to four rows in a double frame
// over rows 6 to 12 until a key is pressed.
#include "forms/message_box.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/text_lines.h"

const ERROR_MESSAGE system_error_table[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Not enough handles"},
    {5, "Access denied"},
    {6, "Invalid handle"},
    {7, "Memory control blocks destroyed"},
    {8, "Insufficient memory"},
    {9, "Invalid memory block address"},
    {10, "Invalid environment"},
    {15, "Invalid drive"},
    {18, "No files found"},
    {27, "Sector not found"},
    {29, "Write Error"},
    {30, "Read Error"},
    {255, "File too Big"},
    {0xFFFF, "DOS Critical Error"},
    {0, nullptr},
};

namespace {

constexpr int BOX_TOP = 6;
constexpr int BOX_BOTTOM = 12;
constexpr int BOX_COLUMNS = 42;
constexpr int ROW_CHARS = 40;  // characters of the message on one row

const ERROR_MESSAGE* app_table = nullptr;
uint8_t message_box_attr = 0x70;
const char* const prompt_text = "Press any key to continue...";
const char* const not_found_prefix = "Unknown Error # ";
uint8_t save_buffer[(BOX_BOTTOM - BOX_TOP + 1) * BOX_COLUMNS * 2];
uint8_t region_state = 0;

const char* find_text(const ERROR_MESSAGE* table, uint16_t code) {
    for (; table->code != 0; ++table)
        if (table->code == code) return table->text;
    return nullptr;
}

// Prints the text centred row by row from row 7 or 8; returns the prompt's row.
int print_lines(const char* text, uint16_t columns) {
    int lines = text_row_count(text, ROW_CHARS);
    int row = lines == 1 ? 8 : 7;
    while (*text != 0 && row < 11) {
        char piece[ROW_CHARS + 1];
        const size_t length = take_text_row(&text, ROW_CHARS, piece);
        print_at(message_box_attr, row, (columns - static_cast<int>(length)) / 2, piece);
        row += lines == 2 ? 2 : 1;
    }
    return lines > 1 ? 11 : 10;
}

// The message of code, or the not-found prefix and the code.
std::string message_text(int code) {
    uint16_t key = static_cast<uint16_t>(code);
    const char* text = app_table != nullptr ? find_text(app_table, key) : nullptr;
    if (text == nullptr) text = find_text(system_error_table, key);
    if (text != nullptr) return text;
    char unknown[32];
    std::snprintf(unknown, sizeof unknown, "%s%d", not_found_prefix, static_cast<int16_t>(key));
    return unknown;
}

}  // namespace

void set_app_error_table(const ERROR_MESSAGE* table) { app_table = table; }

void set_message_attr(uint16_t attr) { message_box_attr = static_cast<uint8_t>(attr); }

void show_message(int code) { show_message_text(message_text(code).c_str()); }

void show_message_text(const char* text) {
    uint16_t columns = screen_init()->columns;
    int left = columns == 80 ? 19 : 1;
    int right = columns == 80 ? 60 : 38;
    cursor_push();
    cursor_hide();
    region_save_restore(message_box_attr, BOX_TOP, left, BOX_BOTTOM, right, &region_state, save_buffer);
    draw_box(message_box_attr, FRAME_DOUBLE, BOX_TOP, left, BOX_BOTTOM, right);
    int prompt_row = print_lines(text, columns);
    print_at(message_box_attr, prompt_row, center_column(prompt_text), prompt_text);

    wait_key();
    region_save_restore(message_box_attr, BOX_TOP, left, BOX_BOTTOM, right, &region_state, save_buffer);
    cursor_pop();
}
