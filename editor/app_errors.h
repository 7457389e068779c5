#pragma once
// The application's error codes and their messages, shown in the message box
// in white on red.
#include <cstdint>
#include <string>

#include "forms/message_box.h"
// The codes that refuse a field's value (500 to 503 and 604) stand beside
// the field rules that raise them.
#include "schema/field_rules.h"

constexpr uint16_t ERR_TABLE_CREATE = 257;
constexpr uint16_t ERR_INDEX_CREATE = 258;
constexpr uint16_t ERR_TABLE_OPEN = 259;
constexpr uint16_t ERR_TABLE_UPDATE = 260;  // not raised
constexpr uint16_t ERR_QUESTION_ADD = 261;
constexpr uint16_t ERR_CONFIG_FIND = 262;
constexpr uint16_t ERR_USER_EMPTY = 263;
constexpr uint16_t ERR_CONFIG_WRITE = 264;  // not raised
constexpr uint16_t ERR_USER_EMPTY_265 = 265;
// A table that another program holds open (one code per table, so that the
// message names it), and the journal of an unfinished change found at open.
constexpr uint16_t ERR_USERFILE_BUSY = 266;
constexpr uint16_t ERR_CONFIG_BUSY = 267;
constexpr uint16_t ERR_QVX_BUSY = 268;
constexpr uint16_t ERR_ADVANCED_BUSY = 269;
constexpr uint16_t ERR_CHANGE_UNDONE = 270;  // shown, then the screen goes on
constexpr uint16_t ERR_CANNOT_UNDO = 271;
constexpr uint16_t ERR_NEEDS_REPAIR = 272;
constexpr uint16_t ERR_JOURNAL_DAMAGED = 273;
constexpr uint16_t ERR_CONFIG_OPEN = 301;   // not raised
constexpr uint16_t ERR_NUMBER_TOO_LARGE = 600;
constexpr uint16_t ERR_QUESTION_READ = 601;
constexpr uint16_t ERR_QUESTION_NOT_FOUND = 602;
constexpr uint16_t ERR_QUESTION_UPDATE = 603;
constexpr uint16_t ERR_TABLE_FULL = 605;  // add mode past the last question number
constexpr uint16_t ERR_NUMBER_TAKEN = 606;  // a save under a number that another question holds
constexpr uint16_t ERR_USER_NOT_FOUND = 650;
constexpr uint16_t ERR_NO_QUESTIONS = 700;

// Every code above with its message, ended by (0, null).
extern const ERROR_MESSAGE app_error_table[];

// Hands app_error_table to the message box: the second start-up step of the
// program, before anything is drawn.
void install_app_errors();

// Shows the message of code in the message box in COLOUR_ERROR (which stays
// set) and returns after the operator has pressed a key.
void show_app_error(uint16_t code);
// The same with one more row saying more of the failure: in the message's
// first empty row when it has one, else under it; "" adds nothing.
void show_app_error_detail(uint16_t code, const std::string& detail);
// The same with the "%s" of the message replaced by subject.
void show_app_error_about(uint16_t code, const std::string& subject);
// The message of code in app_error_table, or null.
const char* app_error_text(uint16_t code);
// What to run for a table that cannot be read because it is damaged, shown
// under the screen's message: "Run: trivia-db repair qvx".
std::string repair_advice(const char* table_name);
