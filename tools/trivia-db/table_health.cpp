/*
 * Judges whether a table is sound and puts the verdict into words. An open table first has its
 * field names compared with the schema, then goes through the table store's own check; only one
 * that passes both is searched for question numbers held more than once, and those become warnings
 * that leave the verdict at SOUND. Reasons for failures come from db_errno and the last file
 * error, so they are worded before another store call can replace them.
 */
#include "tools/trivia-db/table_health.h"

#include <algorithm>
#include <unordered_map>

#include "platform/ascii_case.h"
#include "platform/files/dos_file.h"
#include "schema/schemas.h"
#include "tablestore/db_key_runs.h"
#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/import/input_file.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/wording.h"

namespace {

constexpr uint32_t MESSAGE_BYTES = 512;

std::vector<std::string> shared_number_warnings(DBTABLE* table) {
    SHARED_NUMBERS shared;
    if (shared_numbers(table, shared) != 1)
        return {"the question numbers cannot be read (" + failure_text(db_errno) + ")"};
    std::vector<std::string> warnings;
    for (const auto& [stored, positions] : shared) {
        // Tested before adding, so exactly LISTED_AT_MOST shared numbers are all listed without a
        // closing line; three more than that end in one line that counts 3.
        if (warnings.size() == LISTED_AT_MOST) {
            warnings.push_back(counted(shared.size() - LISTED_AT_MOST, "more number is", "more numbers are") +
                               " held by more than one question");
            break;
        }
        warnings.push_back(shared_number_text(stored, positions));
    }
    return warnings;
}

}  // namespace

std::string shared_number_text(const std::string& stored, const std::vector<uint32_t>& positions) {
    return number_in_words(stored) + " is held by " + counted(positions.size(), "question", "questions") +
           " (at offsets " + offsets_text(positions) + ")";
}

std::string field_name_problem(const std::string& name, const std::vector<std::string>& field_names) {
    const TABLE_SCHEMA* schema = schema_named(name);
    if (schema == nullptr) return "";
    // The counts must agree before the loop below, which uses one index for both lists and would
    // run past the schema's fields if the file had more.
    if (field_names.size() != static_cast<size_t>(schema->field_count)) {
        return "data file header: " + counted(field_names.size(), "field", "fields") + ", the table " +
               schema->name + " has " + std::to_string(schema->field_count);
    }
    for (size_t i = 0; i < field_names.size(); i++) {
        if (!ascii_same_ignoring_case(field_names[i], schema->fields[i])) {
            return "data file header: field " + std::to_string(i + 1) + " is " +
                   quoted_for_message(field_names[i]) + ", not \"" + schema->fields[i] + "\"";
        }
    }
    return "";
}

namespace {

// The index of the question numbers alone ("Number"), or null when the table
// has none.
DBINDEX* number_index(DBTABLE* table, int number) {
    DBINDEX* index = db_get_index(table, NUMBER_INDEX);
    // Serves only when its single key is the number field: with a second key, records that share a
    // number would no longer form one run of equal keys.
    return index != nullptr && index->key_count == 1 && index->key_fields[0] == number ? index : nullptr;
}

// Takes one run of equal keys from db_key_runs; context is the SHARED_NUMBERS handed over with it.
// Text and positions are copied, so the result does not depend on the caller's buffers.
void add_shared(void* context, const char* text, const uint32_t* positions, size_t count) {
    static_cast<SHARED_NUMBERS*>(context)->emplace_back(text, std::vector<uint32_t>(positions, positions + count));
}

}  // namespace

// Questions that share a number are neighbours in the number index, which
// lists them without a record being read; a table without that index is
// read whole.
int shared_numbers(DBTABLE* table, SHARED_NUMBERS& shared) {
    shared.clear();
    const int number = number_field_of(table_field_names(table));
    if (number < 0) return 1;
    if (DBINDEX* index = number_index(table, number)) return db_key_runs(table, index, add_shared, &shared);
    std::unordered_map<std::string, std::vector<uint32_t>> holders;
    const int rc = scan_table(table, [&](uint32_t position, const char* const* values) {
        // The number is copied into the map because values last for this call only. A record that
        // lacks the field arrives with an empty string, so several such records count as sharing
        // the empty number.
        holders[values[number]].push_back(position);
        return true;
    });
    if (rc != 1) return -1;
    for (auto& [stored, positions] : holders)
        if (positions.size() > 1) shared.emplace_back(stored, std::move(positions));
    // The hash map hands out its entries in no set order; sorting makes the result repeatable.
    std::sort(shared.begin(), shared.end());
    return 1;
}

// The field names first: a key field renamed also makes the index file
// unusable, and the name says more.
TABLE_HEALTH check_table_health(DBTABLE* table, const std::string& name) {
    const std::string names = field_name_problem(name, table_field_names(table));
    if (!names.empty()) return {HEALTH::DAMAGED, names, {}};
    char message[MESSAGE_BYTES] = "";
    // failure_text prefers the reason the file services give, so an earlier file error left
    // standing would be blamed for this check.
    dos_error_clear();
    const int rc = db_check_table(name.c_str(), message, sizeof message);
    // Below 0 the check could not run; 0 means it ran and left its finding in message, as code
    // page 437 text that is turned into UTF-8.
    if (rc < 0) return {HEALTH::UNCHECKED, failure_text(db_errno), {}};
    if (rc == 0) return {HEALTH::DAMAGED, cp437_to_utf8(message), {}};
    return {HEALTH::SOUND, "", shared_number_warnings(table)};
}

// Words the state and the problem only; the warnings stay in TABLE_HEALTH for the caller to show.
std::string health_text(const TABLE_HEALTH& health, const std::string& name) {
    switch (health.state) {
        case HEALTH::SOUND: return "sound";
        case HEALTH::DAMAGED: return "damaged: " + health.problem + "; " + repair_advice(name);
        case HEALTH::UNCHECKED: break;
    }
    return "cannot be checked: " + health.problem;
}

TABLE_HEALTH unopened_table_health(const std::string& name) {
    // A data error with no file error behind it means the bytes were read but make no header. With
    // a file error the reading itself failed, which says nothing about the data.
    if (db_errno == DBE_DATA_IO && dos_error_code() == 0)
        return {HEALTH::DAMAGED, "data file header: the field names cannot be read", {}};
    return {HEALTH::UNCHECKED, open_failure_text(name), {}};
}
