/*
 * Decides row by row whether a record's number lets it in, and whether the record adds a question
 * or replaces one. start_number_checks prepares the NUMBER_CHECK once; check_number then tests
 * against earlier rows, against numbers that several questions share, and last against the table's
 * index. The first test that fails words the refusal.
 */
#include "tools/trivia-db/import/import_numbers.h"

#include <algorithm>

#include "schema/field_rules.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/table_health.h"

uint32_t NUMBER_LINES::note(uint32_t number, uint32_t line) {
    // A number past the end of the last run cannot have been noted: the runs end below it, and
    // others only takes numbers below that end.
    if (runs.empty() || number >= runs.back().first + runs.back().count) {
        RUN* last = runs.empty() ? nullptr : &runs.back();
        if (last != nullptr && number == last->first + last->count && line == last->line + last->count) {
            last->count++;
        } else {
            runs.push_back({number, line, 1});
        }
        return 0;
    }
    const auto after = std::upper_bound(runs.begin(), runs.end(), number,
                                        [](uint32_t n, const RUN& run) { return n < run.first; });
    if (after != runs.begin()) {
        const RUN& run = *(after - 1);
        if (number < run.first + run.count) return run.line + (number - run.first);
    }
    return others.note({number}, line);
}

int start_number_checks(DBTABLE* table, DBINDEX* number_index, bool replace, NUMBER_CHECK& check) {
    check.table = table;
    check.number_index = number_index;
    check.number_field = number_field_of(table_field_names(table));
    check.replace = replace;
    if (!replace || check.number_field < 0) return 1;
    SHARED_NUMBERS shared;
    if (shared_numbers(table, shared) != 1) return -1;
    check.shared.insert(shared.begin(), shared.end());
    return 1;
}

int check_number(NUMBER_CHECK& check, IMPORT_RECORD& record, std::vector<size_t>& refused_for_lack,
                 std::string& refusal) {
    refusal.clear();
    record.replaces = false;
    if (check.number_field < 0) return 1;
    const std::string& stored = record.values[static_cast<size_t>(check.number_field)];
    int32_t shown = 0;
    shown_number_of(stored, &shown);
    // The number is noted even if the row is refused further down, so a later row with it is
    // refused as a repeat.
    if (const uint32_t earlier = check.lines.note(static_cast<uint32_t>(shown), record.line); earlier != 0) {
        refusal = number_in_words(stored) + " is given on line " + std::to_string(earlier) + " already";
        return 1;
    }
    const auto held = check.shared.find(stored);
    if (held != check.shared.end()) {
        refusal = shared_number_text(stored, held->second) + "; it cannot be replaced";
        return 1;
    }
    const char* key[] = {stored.c_str(), nullptr};
    // Rows numbered above the table's largest skip the index search, and so leave the index where
    // it was.
    const bool above_table = digits_value(stored) > check.largest_in_table;
    const int rc = above_table ? DB_NOT_FOUND : db_find_record(check.table, check.number_index, key);
    if (rc == -1) return -1;
    if (rc == DB_FOUND && !check.replace) {
        refusal = number_in_words(stored) + " exists already (give --replace to update it)";
        return 1;
    }
    record.replaces = rc == DB_FOUND;
    // Faults of left-out fields count only for a record that adds a question; one that replaces
    // goes in despite them.
    if (!record.replaces && !record.faults_if_added.empty()) refusal = reason_for_lack(record, refused_for_lack);
    return 1;
}
