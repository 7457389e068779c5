#pragma once
// What a field of the four tables may hold: the width of its form field, the
// characters the form accepts there, and the checks a value must pass before
// it is saved. The forms, their buffers, the record bindings and trivia-db's
// import all read these rules, so that the editor and the import refuse the
// same values.
#include <cstdint>
#include <string>
#include <string_view>

// Character classes, as bits of the line editor's character filter (the
// editor checks that they equal the toolkit's bits).
constexpr uint16_t FIELD_ANY_CHARACTER = 0x001;
constexpr uint16_t FIELD_LETTER = 0x002;
constexpr uint16_t FIELD_DIGIT = 0x004;
constexpr uint16_t FIELD_CAPITALS = 0x008;  // typed letters become capitals

// The classes of the editor's form fields.
constexpr uint16_t FIELD_TEXT = FIELD_ANY_CHARACTER;                             // 1
constexpr uint16_t FIELD_DIGITS = FIELD_DIGIT;                                   // 4
constexpr uint16_t FIELD_TEXT_CAPITALS = FIELD_ANY_CHARACTER | FIELD_CAPITALS;   // 9
constexpr uint16_t FIELD_LETTERS_CAPITALS = FIELD_LETTER | FIELD_CAPITALS;       // 10

// Application error codes that refuse a value; the editor's error table
// holds their texts.
constexpr uint16_t ERR_QUESTION_SHORT = 500;
constexpr uint16_t ERR_ANSWER_EMPTY = 501;
constexpr uint16_t ERR_RETRY_RANGE = 502;
constexpr uint16_t ERR_DIFFICULTY_RANGE = 503;
constexpr uint16_t ERR_NUMBER_LIMIT = 604;

struct FIELD_RULE {
    uint16_t width;       // the form field's width: the longest value a form can type
    uint16_t char_class;  // FIELD_ class bits of the form field
    uint16_t min_length;  // 0: may be empty
    // A number field (max_value above 0) holds digits from min_value to
    // max_value; the question number may also be left empty.
    int32_t min_value;
    int32_t max_value;
    uint16_t message;     // the error that refuses the value; 0 when none can
    bool question_number; // shown and typed without QUESTION_NUMBER_BIAS
};

// One byte longer than the widest value, for the NUL.
constexpr size_t field_buffer_size(const FIELD_RULE& rule) { return static_cast<size_t>(rule.width) + 1; }

// True for the fields that hold free text (question lines, answers, hints,
// key words, names), as opposed to numbers and settings.
constexpr bool field_holds_text(const FIELD_RULE& rule) { return (rule.char_class & FIELD_ANY_CHARACTER) != 0; }

// What is wrong with a value, as bits.
constexpr uint16_t FIELD_TOO_LONG = 0x1;
constexpr uint16_t FIELD_TOO_SHORT = 0x2;
constexpr uint16_t FIELD_OUT_OF_RANGE = 0x4;
// The faults a form can be left with: its line editors type nothing longer
// than the width, so only the length and range checks can refuse a save.
constexpr uint16_t FIELD_VALUE_FAULTS = FIELD_TOO_SHORT | FIELD_OUT_OF_RANGE;

// The faults of value (code page 437 text) against rule; 0 when it is sound.
uint16_t field_faults(const FIELD_RULE& rule, std::string_view value);

// What a form says of a field on F1 beside what its rule gives (the
// characters it takes, its width, its limits).
struct FIELD_HELP {
    const char* holds;      // what the field holds: "Retry limit"
    const char* unit = "";  // after the limits of a number: "tries"
    const char* note = "";  // one more line, or ""
};

// The help text of a field under rule: "Retry limit: 1 to 20 tries", the
// note under it, and "- Press any key -", one line each ("\n" between).
std::string field_help(const FIELD_RULE& rule, const FIELD_HELP& help);

// The value of a text of 1 to 9 decimal digits, or -1 for any other text.
int64_t digits_value(std::string_view text);
