#include "tools/trivia-db/import/question_fields.h"

#include "platform/ascii_case.h"
#include "schema/schemas.h"
#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/import/input_file.h"

const FIELD_RULE* question_field_rule(std::string_view field_name) {
    for (const TABLE_SCHEMA* schema : {&qvx_schema, &advanced_schema}) {
        for (int f = 0; f < schema->field_count; f++) {
            if (ascii_same_ignoring_case(schema->fields[f], field_name)) return &schema->rules[f];
        }
    }
    return nullptr;
}

int number_field_of(const std::vector<std::string>& field_names) {
    for (size_t i = 0; i < field_names.size(); i++) {
        const FIELD_RULE* rule = question_field_rule(field_names[i]);
        if (rule != nullptr && rule->question_number) return static_cast<int>(i);
    }
    return -1;
}

bool shown_number_of(std::string_view stored, int32_t* shown) {
    const int64_t value = digits_value(stored);
    if (value <= QUESTION_NUMBER_BIAS) return false;
    *shown = shown_question_number(static_cast<int32_t>(value));
    return true;
}

std::string number_in_words(std::string_view stored) {
    int32_t shown = 0;
    if (shown_number_of(stored, &shown)) return "question " + std::to_string(shown);
    return "number " + quoted_for_message(cp437_to_utf8(stored));
}
