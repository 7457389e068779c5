#pragma once
// The four tables of the editor and the door program: table names, field
// names and their order, index names and key fields, and the default
// configuration record. The door reads and writes the same files, so every
// name and every position here is a fixed interface: never reorder.
#include <cstdint>

// Question numbers are stored as the decimal text of the visible number plus
// this bias, so that every stored number has eight digits and the "Number"
// index (compared as text) orders questions numerically.
constexpr int32_t QUESTION_NUMBER_BIAS = 10000000;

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

// One table: its name, its field list and its named indexes in the order in
// which initialisation creates them.
struct TABLE_SCHEMA {
    const char* name;
    const char** fields;
    int16_t field_count;
    const INDEX_SCHEMA* indexes;
    int16_t index_count;
};

extern const TABLE_SCHEMA userfile_schema;
extern const TABLE_SCHEMA config_schema;
extern const TABLE_SCHEMA qvx_schema;
extern const TABLE_SCHEMA advanced_schema;

// Index names the screens look up after opening a table.
constexpr const char* NUMBER_INDEX = "Number";
constexpr const char* BBS_INDEX = "BBS";
