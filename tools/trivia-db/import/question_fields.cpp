/*
 * Looks up question fields by name and reads stored question numbers for messages. The rules come
 * from the two question schemas, and number_field_of finds its field through the same lookup by
 * name. shown_number_of decides whether a stored text is a biased number; the two functions that
 * word a number rely on it and fall back to the stored text.
 */
#include "tools/trivia-db/import/question_fields.h"

#include "platform/ascii_case.h"
#include "schema/schemas.h"
#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/import/input_file.h"

const FIELD_RULE* question_field_rule(std::string_view field_name) {
    // `qvx` is searched first, so its rule answers for a field that both tables have. The pointer
    // leads into the schema and is not the caller's to free.
    for (const TABLE_SCHEMA* schema : {&qvx_schema, &advanced_schema}) {
        for (int f = 0; f < schema->field_count; f++) {
            if (ascii_same_ignoring_case(schema->fields[f], field_name)) return &schema->rules[f];
        }
    }
    return nullptr;
}

std::vector<std::string> rule_fault_texts(const std::string& name, const FIELD_RULE& rule, std::string_view value) {
    std::vector<std::string> faults;
    // A set of bits: one value can have several faults, so each bit is tested on its own.
    const uint16_t found = field_faults(rule, value);
    if (found & FIELD_TOO_LONG) {
        faults.push_back(name + " is longer than " + std::to_string(rule.width) + " characters");
    }
    if (found & FIELD_TOO_SHORT) {
        faults.push_back(rule.min_length == 1 ? name + " must not be empty"
                                              : name + " must have at least " +
                                                    std::to_string(rule.min_length) + " characters");
    }
    if (found & FIELD_OUT_OF_RANGE) {
        faults.push_back(name + " must be a number from " + std::to_string(rule.min_value) + " to " +
                         std::to_string(rule.max_value));
    }
    return faults;
}

int field_position(const std::vector<std::string>& field_names, std::string_view name) {
    for (size_t i = 0; i < field_names.size(); i++)
        if (ascii_same_ignoring_case(field_names[i], name)) return static_cast<int>(i);
    return -1;
}

bool is_question_table(std::string_view table_name) {
    // Compared exactly, unlike field names: "QVX" is not a question table.
    return table_name == qvx_schema.name || table_name == advanced_schema.name;
}

int number_field_of(const std::vector<std::string>& field_names) {
    for (size_t i = 0; i < field_names.size(); i++) {
        const FIELD_RULE* rule = question_field_rule(field_names[i]);
        // A table may hold fields without a rule; these are passed over.
        if (rule != nullptr && rule->question_number) return static_cast<int>(i);
    }
    return -1;
}

bool shown_number_of(std::string_view stored, int32_t* shown) {
    const int64_t value = digits_value(stored);
    // A value equal to the bias is refused too, and *shown is then left as it was.
    if (value <= QUESTION_NUMBER_BIAS) return false;
    *shown = shown_question_number(static_cast<int32_t>(value));
    return true;
}

bool stored_number_less(std::string_view a, std::string_view b) {
    // "99" comes before "100" because it is shorter, where plain text order would put it after.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

std::string shown_number_text(std::string_view stored) {
    int32_t shown = 0;
    return shown_number_of(stored, &shown) ? std::to_string(shown) : cp437_to_utf8(stored);
}

std::string number_in_words(std::string_view stored) {
    int32_t shown = 0;
    if (shown_number_of(stored, &shown)) return "question " + std::to_string(shown);
    // Converted before it is quoted, so the escapes show the bytes of the UTF-8 text, not the
    // stored code page 437 byte.
    return "number " + quoted_for_message(cp437_to_utf8(stored));
}
