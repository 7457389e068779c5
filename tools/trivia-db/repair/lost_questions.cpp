/*
 * Names the questions whose records lay in bytes the salvage skipped, by comparing the record
 * positions in the old index with the skipped stretches. It has to run while the old index file is
 * still in place. When the index is absent or cannot be read, the result is a line saying so, not
 * a failure.
 */
#include "tools/trivia-db/repair/lost_questions.h"

#include "tools/trivia-db/backup/table_copies.h"
#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/import/input_file.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/wording.h"

namespace {

bool in_skipped_bytes(const SALVAGE& salvage, uint32_t position) {
    // A stretch at offset 100 with length 50 covers 100 to 149. Subtracting after the first
    // comparison cannot go below zero and avoids a sum that might overflow.
    for (const SKIPPED_STRETCH& stretch : salvage.skipped)
        if (position >= stretch.offset && position - stretch.offset < stretch.length) return true;
    return false;
}

bool bytes_were_skipped(const SALVAGE& salvage) {
    // A stretch of length 0 records a problem without lost bytes, so it does not count here.
    for (const SKIPPED_STRETCH& stretch : salvage.skipped)
        if (stretch.length > 0) return true;
    return false;
}

std::string shown_number(const std::string& stored) {
    int32_t shown = 0;
    return shown_number_of(stored, &shown) ? std::to_string(shown) : quoted_for_message(cp437_to_utf8(stored));
}

}  // namespace

std::vector<std::string> lost_question_lines(const DBFILES& files, bool index_exists, const DATA_LAYOUT& layout,
                                             const SALVAGE& salvage) {
    if (number_field_of(layout.field_names) < 0 || !bytes_were_skipped(salvage)) return {};
    const std::string index_name = held_file_name(files, DB_INDEX_FILE);
    if (!index_exists) return {"the questions lost cannot be named: there is no " + index_name};
    std::vector<std::string> lost;
    const auto note_lost = [&](const HELD_INDEX_ENTRY& entry) {
        if (!in_skipped_bytes(salvage, entry.position)) return;
        const std::string number = shown_number(entry.first_field);
        // Drops a number only when it equals the one noted just before it.
        if (lost.empty() || lost.back() != number) lost.push_back(number);
    };
    if (db_held_index_entries(&files, NUMBER_INDEX, note_lost) != 1)
        return {"the questions lost cannot be named: " + index_name + " cannot be read (" + db_error_text(db_errno) +
                ")"};
    if (lost.empty()) return {"no question that " + index_name + " lists was in the skipped bytes"};
    // Taken before the list is cut, so the total stays right: with three more than LISTED_AT_MOST,
    // the list ends in "3 more".
    const size_t count = lost.size();
    if (count > LISTED_AT_MOST) {
        lost.resize(LISTED_AT_MOST);
        lost.push_back(counted(count - LISTED_AT_MOST, "more", "more"));
    }
    return {"lost " + counted(count, "question", "questions") + ", as " + index_name + " lists them: " +
            listed_in_words(lost)};
}
