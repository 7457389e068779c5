#include "editor/question_window.h"

#include <algorithm>
#include <cstring>

#include "editor/question_numbers.h"
#include "editor/record_fields.h"
#include "editor/screen_table.h"
#include "platform/ascii_case.h"
#include "schema/question_search.h"

namespace {

// Keys compared as the index compares them: ASCII letters without regard to
// case, a key that is a prefix of another first.
int compare_keys(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const uint8_t x = ascii_upper(static_cast<uint8_t>(a[i]));
        const uint8_t y = ascii_upper(static_cast<uint8_t>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// True when a stands before b in the index.
bool placed_before(const LISTED_QUESTION& a, const LISTED_QUESTION& b) {
    const int order = compare_keys(a.key, b.key);
    return order < 0 || (order == 0 && a.duplicate < b.duplicate);
}

bool same_place(const LISTED_QUESTION& a, const LISTED_QUESTION& b) {
    return compare_keys(a.key, b.key) == 0 && a.duplicate == b.duplicate;
}

// The index's cursor and the record under it, read whole.
struct WALK {
    const QUESTION_SOURCE& source;
    std::vector<char> record;
    std::vector<char*> values;
    LISTED_QUESTION row;  // the record's place; its line only once taken
};

const char* field_of(const WALK& walk, int16_t field) {
    return field_or_empty(walk.values.data(), walk.source.schema->field_count, field);
}

// After a move of the cursor (result of the table store): 1 with the record
// read into walk, 0 past the end, -1 on failure. A record with the key of
// the previous one is its next duplicate.
int arrive(WALK* walk, int moved, bool after_previous) {
    if (moved == -1) return -1;
    if (walk->source.index->state != DB_ON_RECORD) return 0;
    const QUESTION_SOURCE& s = walk->source;
    if (read_whole_record(s.table, s.index, &walk->record, &walk->values, s.schema->field_count) != 1) return -1;
    const std::string_view key = field_of(*walk, s.number_field);
    const bool duplicate = after_previous && compare_keys(key, walk->row.key) == 0;
    walk->row.duplicate = duplicate ? static_cast<uint16_t>(walk->row.duplicate + 1) : 0;
    walk->row.key = key;
    return 1;
}

// The walk's record as a row of the list.
const LISTED_QUESTION& taken(WALK* walk) {
    walk->row.line = field_of(*walk, walk->source.line_field);
    return walk->row;
}

// The fields of the walk's record as the data file holds them, one after
// another from the start of the record, each ended by its NUL: the table
// store reads them so into the record, and the values point at them there.
std::string_view record_fields(const WALK& walk) {
    const char* last = nullptr;
    for (const char* value : walk.values)
        if (value != nullptr) last = value;
    const char* start = walk.record.data();
    return {start, last == nullptr ? 0 : static_cast<size_t>(last - start) + strlen(last) + 1};
}

int walk_first(WALK* walk) { return arrive(walk, db_first_record(walk->source.table, walk->source.index), false); }

int walk_next(WALK* walk) { return arrive(walk, db_next_record(walk->source.table, walk->source.index), true); }

// To the first record whose key is key or above: the first of its
// duplicates.
int walk_to_key(WALK* walk, const std::string& key) {
    const char* key_values[] = {key.c_str(), nullptr};
    return arrive(walk, db_find_record(walk->source.table, walk->source.index, key_values), false);
}

// To the first record at row's place or after it.
int walk_to_place(WALK* walk, const LISTED_QUESTION& row) {
    int at = walk_to_key(walk, row.key);
    while (at == 1 && placed_before(walk->row, row)) at = walk_next(walk);
    return at;
}

// Adds rows from the walk's record on until count rows, the end of the table
// or a failure; the result of the last move.
int collect(WALK* walk, int at, size_t count, QUESTION_ROWS* rows) {
    for (; at == 1 && rows->size() < count; at = walk_next(walk)) rows->push_back(taken(walk));
    return at == -1 ? -1 : 1;
}

// The stored number of a key of eight digits, or -1: only such keys are
// ordered as their numbers are.
int64_t eight_digit_key(const std::string& key) { return key.size() == 8 ? digits_value(key) : -1; }

}  // namespace

QUESTION_SOURCE question_source(const QUESTION_TABLE& q, DBTABLE* table, DBINDEX* index) {
    return {.schema = q.schema, .number_field = q.number_field, .line_field = q.line_field, .table = table, .index = index};
}

int first_questions(const QUESTION_SOURCE& source, size_t count, QUESTION_ROWS* rows) {
    rows->clear();
    WALK walk{source, {}, {}, {}};
    return count == 0 ? 1 : collect(&walk, walk_first(&walk), count, rows);
}

int questions_from(const QUESTION_SOURCE& source, const LISTED_QUESTION& row, size_t count, QUESTION_ROWS* rows) {
    rows->clear();
    WALK walk{source, {}, {}, {}};
    return count == 0 ? 1 : collect(&walk, walk_to_place(&walk, row), count, rows);
}

int questions_after(const QUESTION_SOURCE& source, const LISTED_QUESTION& row, size_t count, QUESTION_ROWS* rows) {
    if (questions_from(source, row, count + 1, rows) != 1) return -1;
    if (!rows->empty() && same_place(rows->front(), row)) {
        rows->erase(rows->begin());
    } else if (rows->size() > count) {
        rows->pop_back();
    }
    return 1;
}

// The table store moves only forwards. The rows before a place are found by
// starting a stretch of numbers before it and walking up to it, the stretch
// growing until it holds enough rows or starts at the first question.
int questions_before(const QUESTION_SOURCE& source, const LISTED_QUESTION& row, size_t count, QUESTION_ROWS* rows) {
    rows->clear();
    if (count == 0) return 1;
    const int64_t stored = eight_digit_key(row.key);
    WALK walk{source, {}, {}, {}};
    for (int64_t stretch = static_cast<int64_t>(count);; stretch *= 4) {
        const bool from_first = stored < 0 || stored - stretch < QUESTION_NUMBER_BIAS;
        rows->clear();
        int at = from_first ? walk_first(&walk) : walk_to_key(&walk, std::to_string(stored - stretch));
        for (; at == 1 && placed_before(walk.row, row); at = walk_next(&walk)) {
            rows->push_back(taken(&walk));
            if (rows->size() > count) rows->erase(rows->begin());
        }
        if (at == -1) return -1;
        if (from_first || rows->size() == count) return 1;
    }
}

int last_questions(const QUESTION_SOURCE& source, size_t count, QUESTION_ROWS* rows) {
    rows->clear();
    if (count == 0) return 1;
    WALK walk{source, {}, {}, {}};
    const int last = db_last_record(source.table, source.index);
    if (last == -1) return -1;
    if (last != DB_ON_RECORD) return 1;
    std::vector<char> record;
    std::vector<char*> values;
    if (read_whole_record(source.table, source.index, &record, &values, source.schema->field_count) != 1) return -1;
    // The place of the last record: after every duplicate of its key.
    int at = walk_to_key(&walk, field_or_empty(values.data(), source.schema->field_count, source.number_field));
    LISTED_QUESTION final_row;
    for (; at == 1; at = walk_next(&walk)) final_row = taken(&walk);
    if (at == -1) return -1;
    if (questions_before(source, final_row, count - 1, rows) != 1) return -1;
    rows->push_back(final_row);
    return 1;
}

int move_to_question(const QUESTION_SOURCE& source, const LISTED_QUESTION& row) {
    WALK walk{source, {}, {}, {}};
    const int at = walk_to_place(&walk, row);
    if (at != 1) return at;
    return (same_place(walk.row, row) && field_of(walk, source.line_field) == row.line) ? 1 : 0;
}

int find_question(const QUESTION_SOURCE& source, const LISTED_QUESTION& from, std::string_view wanted,
                  LISTED_QUESTION* found, bool* wrapped) {
    WALK walk{source, {}, {}, {}};
    *wrapped = false;
    // One pass over each record's bytes, not one per field.
    auto holds = [&] { return record_contains(*source.schema, record_fields(walk), wanted); };
    int at = walk_to_place(&walk, from);
    if (at == 1 && same_place(walk.row, from)) at = walk_next(&walk);
    for (; at == 1; at = walk_next(&walk)) {
        if (holds()) {
            *found = taken(&walk);
            return 1;
        }
    }
    if (at == -1) return -1;
    for (at = walk_first(&walk); at == 1 && !placed_before(from, walk.row); at = walk_next(&walk)) {
        if (holds()) {
            *found = taken(&walk);
            *wrapped = true;
            return 1;
        }
    }
    return at == -1 ? -1 : 0;
}

// The records of one key stand together in the index: walking on from the
// first record at or above `from`'s key, each record with the key of the
// number tried takes that number, and the first greater key leaves it free.
int first_free_number(const QUESTION_SOURCE& source, int32_t from, int32_t* number) {
    WALK walk{source, {}, {}, {}};
    int32_t n = from;
    std::string key = std::to_string(stored_question_number(n));
    int at = walk_to_key(&walk, key);
    for (; at == 1 && n <= HIGHEST_QUESTION_NUMBER; at = walk_next(&walk)) {
        const int order = compare_keys(walk.row.key, key);
        if (order > 0) break;
        if (order == 0) key = std::to_string(stored_question_number(++n));
    }
    if (at == -1) return -1;
    *number = n;
    return 1;
}

int delete_listed_question(const QUESTION_SOURCE& source, const LISTED_QUESTION& row) {
    const int at = move_to_question(source, row);
    if (at != 1) return at;
    return delete_as_one_change(source.table, source.index) ? 1 : -1;
}
