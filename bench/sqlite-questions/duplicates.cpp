/*
 * Finds repeated questions by the hash of their compared text. read_table_texts must run first: it
 * sets the lines and sizes the pointer array that count_duplicate then fills by index. Both reuse
 * that array and the text buffer.
 */
#include "bench/sqlite-questions/duplicates.h"

#include "schema/schemas.h"

bool read_table_texts(sqlite3* db, DUPLICATES& duplicates) {
    duplicates.lines = question_lines_of(std::vector<std::string>(qvx_fields, qvx_fields + QVX_FIELD_COUNT));
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT * FROM qvx", -1, &all, nullptr) != SQLITE_OK) return false;
    duplicates.values.assign(QVX_FIELD_COUNT, "");
    int rc = SQLITE_DONE;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        for (int f = 0; f < QVX_FIELD_COUNT; f++) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(all, f));
            duplicates.values[static_cast<size_t>(f)] = text != nullptr ? text : "";
        }
        // Runs before the next step, which would invalidate the column pointers SQLite handed out.
        compared_text(duplicates.lines, duplicates.values.data(), duplicates.text);
        if (!duplicates.text.empty()) duplicates.in_table.insert(compared_text_hash(duplicates.text));
    }
    sqlite3_finalize(all);
    return rc == SQLITE_DONE;
}

void count_duplicate(DUPLICATES& duplicates, const std::vector<std::string>& values, uint32_t line) {
    for (size_t f = 0; f < values.size(); f++) duplicates.values[f] = values[f].c_str();
    compared_text(duplicates.lines, duplicates.values.data(), duplicates.text);
    if (duplicates.text.empty()) return;
    const uint64_t hash = compared_text_hash(duplicates.text);
    // emplace keeps the first row's line and reports false for a repeat. Three rows with one new
    // text add 2 to found.
    const bool earlier = !duplicates.first_line.emplace(hash, line).second;
    if (earlier || duplicates.in_table.count(hash) > 0) duplicates.found++;
}
