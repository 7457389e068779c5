#include "tools/trivia-db/import/import_duplicates.h"

#include <unordered_map>

#include "tools/trivia-db/curate/question_text.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/table_access.h"

namespace {

// The compared text of every record, as the table will hold it.
struct RECORD_TEXTS {
    std::vector<std::string> texts;                            // per record; empty: nothing to compare
    std::unordered_map<uint64_t, std::vector<size_t>> by_hash;  // records of each hash
};

// The question lines a record leaves: its own, and with `keep_left_out`
// those of the question it replaces where its row gives none.
int final_values(DBTABLE* table, DBINDEX* number_index, int number, const QUESTION_LINES& lines,
                 const std::vector<std::string>& record, const RECORD_FACTS& facts, bool keep_left_out,
                 std::vector<std::string>& values) {
    values = record;
    if (!facts.replaces || !keep_left_out) return 1;
    const char* key[] = {record[static_cast<size_t>(number)].c_str(), nullptr};
    if (db_find_record(table, number_index, key) != DB_FOUND) return -1;
    std::vector<std::string> stored;
    if (read_current_record(table, number_index, stored) != 1) return -1;
    for (const int field : lines.fields)
        if (field >= 0 && !facts.given[static_cast<size_t>(field)])
            values[static_cast<size_t>(field)] = stored[static_cast<size_t>(field)];
    return 1;
}

int record_texts(DBTABLE* table, DBINDEX* number_index, int number, const QUESTION_LINES& lines,
                 const PREPARED_ROWS& prepared, bool keep_left_out, RECORD_TEXTS& texts) {
    std::vector<std::string> values;
    std::vector<const char*> pointers;
    texts.texts.resize(prepared.records.size());
    for (size_t r = 0; r < prepared.records.size(); r++) {
        if (final_values(table, number_index, number, lines, prepared.records[r], prepared.facts[r], keep_left_out,
                         values) != 1)
            return -1;
        pointers.clear();
        for (const std::string& value : values) pointers.push_back(value.c_str());
        compared_text(lines, pointers.data(), texts.texts[r]);
        if (!texts.texts[r].empty()) texts.by_hash[compared_text_hash(texts.texts[r])].push_back(r);
    }
    return 1;
}

}  // namespace

int find_import_duplicates(DBTABLE* table, DBINDEX* number_index, const PREPARED_ROWS& prepared, bool keep_left_out,
                           std::vector<DUPLICATE_ROW>& found) {
    found.clear();
    const std::vector<std::string> fields = table_field_names(table);
    const int number = number_field_of(fields);
    const QUESTION_LINES lines = question_lines_of(fields);
    if (number < 0 || prepared.records.empty()) return 1;
    RECORD_TEXTS texts;
    if (record_texts(table, number_index, number, lines, prepared, keep_left_out, texts) != 1) return -1;

    // Per record: the lowest stored number of a question of the table with
    // its text; empty when none.
    std::vector<std::string> in_table(prepared.records.size());
    std::string text;
    const int rc = scan_table(table, [&](uint32_t, const char* const* values) {
        compared_text(lines, values, text);
        if (text.empty()) return true;
        const auto bucket = texts.by_hash.find(compared_text_hash(text));
        if (bucket == texts.by_hash.end()) return true;
        const std::string stored = values[number];
        for (const size_t r : bucket->second) {
            if (texts.texts[r] != text) continue;
            if (prepared.facts[r].replaces && prepared.records[r][static_cast<size_t>(number)] == stored) continue;
            std::string& lowest = in_table[r];
            if (lowest.empty() || stored_number_less(stored, lowest)) lowest = stored;
        }
        return true;
    });
    if (rc != 1) return -1;

    std::unordered_map<std::string, size_t> first_of_text;
    for (size_t r = 0; r < prepared.records.size(); r++) {
        if (texts.texts[r].empty()) continue;
        const auto [earlier, first] = first_of_text.emplace(texts.texts[r], r);
        const uint32_t line = prepared.facts[r].line;
        if (!in_table[r].empty()) {
            found.push_back({r, line, number_in_words(in_table[r])});
        } else if (!first) {
            found.push_back({r, line, "line " + std::to_string(prepared.facts[earlier->second].line)});
        }
    }
    return 1;
}

std::vector<REFUSAL> leave_out_duplicates(PREPARED_ROWS& prepared, const std::vector<DUPLICATE_ROW>& duplicates) {
    std::vector<REFUSAL> refusals;
    std::vector<bool> left_out(prepared.records.size(), false);
    for (const DUPLICATE_ROW& duplicate : duplicates) {
        left_out[duplicate.record] = true;
        refusals.push_back({duplicate.line, duplicate_text(duplicate), prepared.facts[duplicate.record].row});
    }
    size_t kept = 0;
    for (size_t r = 0; r < prepared.records.size(); r++) {
        if (left_out[r]) continue;
        if (kept != r) {
            prepared.records[kept] = std::move(prepared.records[r]);
            prepared.facts[kept] = std::move(prepared.facts[r]);
        }
        kept++;
    }
    prepared.records.resize(kept);
    prepared.facts.resize(kept);
    return refusals;
}

std::string duplicate_text(const DUPLICATE_ROW& duplicate) { return "the same question as " + duplicate.of; }
