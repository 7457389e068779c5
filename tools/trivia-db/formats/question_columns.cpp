/*
 * Decides which columns a question table shows and in what order. A fixed list gives the order,
 * the table's own fields decide which of its entries apply, and a joined column can take the place
 * of the lines it holds.
 */
#include "tools/trivia-db/formats/question_columns.h"

#include "platform/ascii_case.h"
#include "tools/trivia-db/import/question_fields.h"

namespace {

constexpr const char* READER_ORDER[] = {"Number", "Question1", "Question2", "Question3", "Question4", "Question5",
                                        "Answer1", "hint1", "hint2", "keyw1", "keyw2", "keyw3", "keyw4", "keyw5",
                                        "keyw6", "retries", "difflevel"};

// The joined column that holds `field` as one of its lines, or null.
const JOINED_COLUMN* joined_column_holding(std::string_view field) {
    for (const JOINED_COLUMN* column : {&QUESTION_COLUMN, &HINT_COLUMN})
        for (size_t i = 0; i < column->line_count; i++)
            if (ascii_same_ignoring_case(column->lines[i], field)) return column;
    return nullptr;
}

}  // namespace

const JOINED_COLUMN* joined_column_named(std::string_view name) {
    for (const JOINED_COLUMN* column : {&QUESTION_COLUMN, &HINT_COLUMN})
        if (ascii_same_ignoring_case(column->name, name)) return column;
    return nullptr;
}

std::vector<std::string> reader_order(const std::vector<std::string>& table_fields, bool joined) {
    std::vector<std::string> columns;
    for (const char* name : READER_ORDER) {
        if (field_position(table_fields, name) < 0) continue;
        const JOINED_COLUMN* column = joined ? joined_column_holding(name) : nullptr;
        const std::string wanted = column != nullptr ? column->name : name;
        // The lines of a joined column stand side by side in READER_ORDER, so a look at the last
        // column is enough to list it once: Number, Question1, Question2, hint1 give Number,
        // Question, Hint.
        if (columns.empty() || columns.back() != wanted) columns.push_back(wanted);
    }
    for (const std::string& field : table_fields) {
        bool listed = false;
        for (const char* name : READER_ORDER) listed = listed || ascii_same_ignoring_case(field, name);
        // Fields outside the list keep their table order and spelling.
        if (!listed) columns.push_back(field);
    }
    return columns;
}
