#pragma once
// The message box: the message of a numeric code in a framed box in the
// middle of the screen, shown until a key is pressed; the screen and the
// cursor are put back exactly as they were. Modal and not re-entrant: it owns
// one static save buffer.
#include <cstdint>

// One (code, message) pair; a table of them ends with code 0. A message may
// hold line breaks ("\n"), one row each.
struct ERROR_MESSAGE {
    uint16_t code;
    const char* text;
};

// The box's own table of DOS error codes, searched after the application's.
extern const ERROR_MESSAGE system_error_table[];

// Remembers the application's table (null: only system_error_table is searched).
void set_app_error_table(const ERROR_MESSAGE* table);
// Attribute of the box's frame, interior, message and prompt; stays set.
void set_message_attr(uint16_t attr);
// Shows the message of code (compared as 16 bits, so -1 is 0xFFFF), or
// "Unknown Error # " and the code when no table holds it; waits for a new key.
void show_message(int code);
// As show_message, for a text that no table holds (a message put together by
// the caller).
void show_message_text(const char* text);
