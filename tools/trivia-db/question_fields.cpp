/*
 * Looks up field rules by name in the qvx schema and then in the advanced one, so a name found in
 * both gets the qvx rule. number_field_of returns the first field whose rule marks it as the
 * question number.
 */
#include "tools/trivia-db/question_fields.h"

#include "platform/ascii_case.h"
#include "schema/schemas.h"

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
