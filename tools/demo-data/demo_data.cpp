/*
 * Fills freshly created tables with the sample records. Each table goes through write_table as
 * rows of strings: the player and configuration arrays become rows directly, while question_values
 * turns each question into a row by matching the schema's field names. Errors travel as text, an
 * empty string meaning success, and write_demo_data starts no further table after a failure.
 * Asking which table files are already there is a separate call that the writer does not make
 * itself.
 */
#include "tools/demo-data/demo_data.h"

#include <string>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/files/dos_file.h"
#include "schema/schemas_create.h"

namespace {

// A std::string must not be assigned from a null pointer, so optional members pass through here.
// The answer and both hints are assigned directly and therefore must not be null.
const char* or_empty(const char* text) { return text != nullptr ? text : ""; }

// The field value array of a question numbered n (visible number), in the
// table's field order.
std::vector<std::string> question_values(const TABLE_SCHEMA& schema, const DEMO_QUESTION& q, int n) {
    std::vector<std::string> values(static_cast<size_t>(schema.field_count));
    for (int f = 0; f < schema.field_count; ++f) {
        const std::string name = schema.fields[f];
        std::string& v = values[static_cast<size_t>(f)];
        if (name == "Number") v = std::to_string(stored_question_number(n));
        // The digit in the field name picks the array element: "Question3" has '3' at index 8, and
        // '3' - '1' gives lines[2]. The key words work the same way with the digit at index 4.
        if (name.rfind("Question", 0) == 0) v = or_empty(q.lines[name[8] - '1']);
        if (name == "Answer1") v = q.answer;
        if (name == "hint1") v = q.hint1;
        if (name == "hint2") v = q.hint2;
        if (name.rfind("keyw", 0) == 0) v = or_empty(q.keywords[name[4] - '1']);
        if (name == "retries") v = or_empty(q.retries);
        if (name == "difflevel") v = or_empty(q.difficulty);
    }
    // A field that matches no name above keeps its empty string, so the row still has one value
    // for each schema field.
    return values;
}

bool add(DBTABLE* table, const std::vector<std::string>& record) {
    std::vector<const char*> values;
    for (const std::string& v : record) values.push_back(v.c_str());
    // The null pointer ends the array, which is passed without a count. The pointers before it
    // borrow from `record`, which must stay unchanged until the call returns.
    values.push_back(nullptr);
    return db_add_record(table, nullptr, values.data()) == 1;
}

// Creates the table and adds every record; "" or what failed.
std::string write_table(const TABLE_SCHEMA& schema, const std::vector<std::vector<std::string>>& records) {
    DBTABLE* table = nullptr;
    SCHEMA_CREATE_RESULT created = create_schema_table(schema, &table);
    std::string failure;
    if (created == SCHEMA_TABLE_FAILED) return std::string("cannot create table ") + schema.name;
    // Unlike a failed table, a table without its indexes does not return here: the set failure
    // skips the adding loop, and the table is still closed below.
    if (created == SCHEMA_INDEX_FAILED) failure = std::string("cannot create the indexes of ") + schema.name;
    for (size_t i = 0; failure.empty() && i < records.size(); ++i)
        if (!add(table, records[i])) failure = std::string("cannot add record ") + std::to_string(i + 1) + " to " + schema.name;
    // A close that fails is reported only when nothing failed earlier, so the first cause is the
    // one returned.
    if (db_close_table(table) != 1 && failure.empty()) failure = std::string("cannot close ") + schema.name;
    return failure;
}

std::vector<std::vector<std::string>> questions(const TABLE_SCHEMA& schema, const DEMO_QUESTION* list, int count) {
    std::vector<std::vector<std::string>> records;
    for (int i = 0; i < count; ++i) records.push_back(question_values(schema, list[i], i + 1));
    return records;
}

}  // namespace

std::string write_demo_data() {
    std::vector<std::vector<std::string>> players;
    for (int i = 0; i < demo_player_count; ++i)
        players.emplace_back(std::begin(demo_players[i].values), std::end(demo_players[i].values));
    std::vector<std::vector<std::string>> config = {
        std::vector<std::string>(default_config_values, default_config_values + CONFIG_FIELD_COUNT)};
    std::string failure = write_table(userfile_schema, players);
    if (failure.empty()) failure = write_table(config_schema, config);
    if (failure.empty()) failure = write_table(qvx_schema, questions(qvx_schema, demo_standard_questions, demo_standard_count));
    if (failure.empty())
        failure = write_table(advanced_schema, questions(advanced_schema, demo_advanced_questions, demo_advanced_count));
    return failure;
}

std::string existing_table_files() {
    std::string found;
    for (const TABLE_SCHEMA* schema : all_tables) {
        for (const char* extension : {".DB", ".IDX"}) {
            const std::string name = ascii_upper_copy(schema->name) + extension;
            const int handle = dos_open_read_only(name.c_str());
            if (handle < 0) continue;
            dos_close(handle);
            found += (found.empty() ? "" : ", ") + name;
        }
    }
    return found;
}
