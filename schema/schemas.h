#pragma once
// The four tables of the editor and the door program: table names, field
// names and their order, index names and key fields, and the default
// configuration record. The door reads and writes the same files, so every
// name and every position here is a fixed interface: never reorder.
//
// Next to each table's field positions stands its table of field rules, one
// rule per field in field order.
#include <cstdint>

#include "schema/field_rules.h"
#include "schema/question_number.h"

// A field whose form accepts width characters of char_class and checks
// nothing more.
constexpr FIELD_RULE plain_field(uint16_t width, uint16_t char_class) {
    return {width, char_class, 0, 0, 0, 0, false};
}

// Field positions of `userfile`, in table order.
enum USERFILE_FIELD {
    USER_USERNUM,
    USER_USERNAME,
    USER_POINTS,
    USER_ALIAS,
    USER_PROMPT,
    USER_XPERTMODE,
    USER_HINT,
    USER_LETTER,
    USER_QUESTION,
    USER_XPERTQUEST,
    USER_LIBNUM,
    USER_DATE,
    USERFILE_FIELD_COUNT
};

// Nothing of a player is checked: the door writes the records.
inline constexpr FIELD_RULE userfile_rules[USERFILE_FIELD_COUNT] = {
    plain_field(8, FIELD_DIGITS),  // usernum
    plain_field(26, FIELD_TEXT),   // username
    plain_field(10, FIELD_DIGITS), // points
    plain_field(20, FIELD_TEXT),   // alias
    plain_field(20, FIELD_TEXT),   // prompt
    plain_field(3, FIELD_TEXT),    // xpertmode
    plain_field(3, FIELD_TEXT),    // hint
    plain_field(3, FIELD_TEXT),    // letter
    plain_field(8, FIELD_DIGITS),  // question
    plain_field(8, FIELD_DIGITS),  // xpertquest
    plain_field(8, FIELD_DIGITS),  // libnum
    plain_field(8, FIELD_TEXT),    // date, shaped like 11/10/92
};

// Field positions of `config`, in table order.
enum CONFIG_FIELD {
    CONFIG_BBS,
    CONFIG_SYSOP,
    CONFIG_LOMESS,
    CONFIG_TIME,
    CONFIG_EXAMPLE,
    CONFIG_LOCALM,
    CONFIG_LOCALB,
    CONFIG_PT_HARD,
    CONFIG_PT_MED,
    CONFIG_PT_EASY,
    CONFIG_FIELD_COUNT
};

// The ranges that the configuration screen's hints give (1-10 minutes, 1-10
// questions) are the door's advice; nothing is checked.
inline constexpr FIELD_RULE config_rules[CONFIG_FIELD_COUNT] = {
    plain_field(29, FIELD_TEXT),             // BBS
    plain_field(26, FIELD_TEXT),             // SysOp
    plain_field(40, FIELD_TEXT),             // lomess
    plain_field(2, FIELD_DIGITS),            // Time
    plain_field(2, FIELD_DIGITS),            // example
    plain_field(3, FIELD_LETTERS_CAPITALS),  // LocalM, ON or OFF
    plain_field(3, FIELD_LETTERS_CAPITALS),  // LocalB, ON or OFF
    plain_field(3, FIELD_DIGITS),            // pt_hard
    plain_field(3, FIELD_DIGITS),            // pt_med
    plain_field(3, FIELD_DIGITS),            // pt_easy
};

// The fields of a question, alike in both question tables. Question line 1
// needs 5 characters and the answer one; the retry limit is 1 to 20 and the
// difficulty 1 (hard) to 3 (easy). Numbers end at HIGHEST_QUESTION_NUMBER.
inline constexpr FIELD_RULE QUESTION_NUMBER_RULE = {8, FIELD_DIGITS, 0, 1, HIGHEST_QUESTION_NUMBER, ERR_NUMBER_LIMIT,
                                                    true};
inline constexpr FIELD_RULE FIRST_LINE_RULE = {60, FIELD_TEXT, 5, 0, 0, ERR_QUESTION_SHORT, false};
inline constexpr FIELD_RULE LINE_RULE = plain_field(60, FIELD_TEXT);
inline constexpr FIELD_RULE ANSWER_RULE = {60, FIELD_TEXT_CAPITALS, 1, 0, 0, ERR_ANSWER_EMPTY, false};
inline constexpr FIELD_RULE HINT_RULE = plain_field(60, FIELD_TEXT);
inline constexpr FIELD_RULE KEY_WORD_RULE = plain_field(12, FIELD_TEXT_CAPITALS);
inline constexpr FIELD_RULE RETRY_RULE = {2, FIELD_DIGITS, 0, 1, 20, ERR_RETRY_RANGE, false};
inline constexpr FIELD_RULE DIFFICULTY_RULE = {1, FIELD_DIGITS, 0, 1, 3, ERR_DIFFICULTY_RANGE, false};

// Field positions of `qvx`, in table order (the question lines are not in
// line order: line 5 comes right after line 1).
enum QVX_FIELD {
    QVX_HINT1,
    QVX_HINT2,
    QVX_QUESTION1,
    QVX_QUESTION5,
    QVX_NUMBER,
    QVX_ANSWER1,
    QVX_KEYW1,
    QVX_KEYW2,
    QVX_KEYW3,
    QVX_QUESTION2,
    QVX_QUESTION3,
    QVX_QUESTION4,
    QVX_KEYW4,
    QVX_KEYW5,
    QVX_KEYW6,
    QVX_RETRIES,
    QVX_DIFFLEVEL,
    QVX_FIELD_COUNT
};

inline constexpr FIELD_RULE qvx_rules[QVX_FIELD_COUNT] = {
    HINT_RULE,       HINT_RULE,     FIRST_LINE_RULE, LINE_RULE,     QUESTION_NUMBER_RULE, ANSWER_RULE,
    KEY_WORD_RULE,   KEY_WORD_RULE, KEY_WORD_RULE,   LINE_RULE,     LINE_RULE,            LINE_RULE,
    KEY_WORD_RULE,   KEY_WORD_RULE, KEY_WORD_RULE,   RETRY_RULE,    DIFFICULTY_RULE,
};

// Field positions of `advanced`, in table order (line 4 before line 3, and
// no retry limit or difficulty).
enum ADVANCED_FIELD {
    ADV_QUESTION1,
    ADV_QUESTION5,
    ADV_NUMBER,
    ADV_ANSWER1,
    ADV_KEYW1,
    ADV_KEYW2,
    ADV_KEYW3,
    ADV_QUESTION2,
    ADV_QUESTION4,
    ADV_QUESTION3,
    ADV_KEYW4,
    ADV_HINT1,
    ADV_HINT2,
    ADV_KEYW5,
    ADV_KEYW6,
    ADVANCED_FIELD_COUNT
};

inline constexpr FIELD_RULE advanced_rules[ADVANCED_FIELD_COUNT] = {
    FIRST_LINE_RULE, LINE_RULE,     QUESTION_NUMBER_RULE, ANSWER_RULE, KEY_WORD_RULE,
    KEY_WORD_RULE,   KEY_WORD_RULE, LINE_RULE,            LINE_RULE,   LINE_RULE,
    KEY_WORD_RULE,   HINT_RULE,     HINT_RULE,            KEY_WORD_RULE, KEY_WORD_RULE,
};

// NULL-terminated field lists, in table order.
extern const char* userfile_fields[USERFILE_FIELD_COUNT + 1];
extern const char* config_fields[CONFIG_FIELD_COUNT + 1];
extern const char* qvx_fields[QVX_FIELD_COUNT + 1];
extern const char* advanced_fields[ADVANCED_FIELD_COUNT + 1];

// The configuration record written by initialisation, in field order, ending
// with a null.
extern const char* default_config_values[CONFIG_FIELD_COUNT + 1];

// One named index: its name and its NULL-terminated key fields in key order.
struct INDEX_SCHEMA {
    const char* name;
    const char** key_fields;
};

// One table: its name, its field list with the rule of each field, and its
// named indexes in the order in which initialisation creates them.
struct TABLE_SCHEMA {
    const char* name;
    const char** fields;
    const FIELD_RULE* rules;  // field_count rules, in field order
    int16_t field_count;
    const INDEX_SCHEMA* indexes;
    int16_t index_count;
};

extern const TABLE_SCHEMA userfile_schema;
extern const TABLE_SCHEMA config_schema;
extern const TABLE_SCHEMA qvx_schema;
extern const TABLE_SCHEMA advanced_schema;

// The four tables, in the order in which initialisation creates them.
extern const TABLE_SCHEMA* const all_tables[4];

// Index names the screens look up after opening a table.
constexpr const char* NUMBER_INDEX = "Number";
constexpr const char* BBS_INDEX = "BBS";
