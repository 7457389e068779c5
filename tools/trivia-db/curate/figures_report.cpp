/*
 * Writes the gathered figures of the tables either as aligned text, one table per call, or as one
 * JSON object keyed by table name. Both forms take the same path: the question part and the player
 * part when the table has them, then the file sizes that every table has. Figures by difficulty
 * and retry limit are given for the qvx table only. The forms differ on zero and missing values:
 * text tends to leave out a line or print a dash, where JSON keeps the key with 0 or null. Stored
 * texts are code page 437 and are converted on the way out.
 */
#include "tools/trivia-db/curate/figures_report.h"

#include <iomanip>
#include <nlohmann/json.hpp>

#include "schema/schemas.h"
#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/import/question_fields.h"

namespace {

using JSON = nlohmann::ordered_json;

// A label of this length or longer is not cut, but its value follows without a space; the longest
// fixed label must stay shorter.
constexpr int LABEL_WIDTH = 22;
// Indexed by the difficulty figure, with 0 for values outside 1 to 3. by_difficulty must not have
// more entries than this list. The names from 1 up are also JSON keys, so changing one changes the
// JSON output.
constexpr const char* DIFFICULTY_NAMES[] = {"other difficulty", "hard", "medium", "easy"};

void line(std::ostream& out, const std::string& label, const std::string& value) {
    // setw holds for the next item only, so the value is not padded, while std::left stays set on
    // the caller's stream.
    out << "  " << std::left << std::setw(LABEL_WIDTH) << label << value << "\n";
}

void count_line(std::ostream& out, const std::string& label, uint64_t value) { line(out, label, std::to_string(value)); }

// The first entry beside the label, the others under it.
void list_lines(std::ostream& out, const std::string& label, const std::vector<std::pair<std::string, uint64_t>>& entries) {
    // No entries means no line at all, not even the label.
    for (size_t i = 0; i < entries.size(); i++)
        line(out, i == 0 ? label : "", cp437_to_utf8(entries[i].first) + " (" + std::to_string(entries[i].second) + ")");
}

void write_question_text(const TABLE_FIGURES& figures, std::ostream& out) {
    const QUESTION_FIGURES& q = figures.questions;
    count_line(out, "questions", figures.files.records);
    if (figures.table == qvx_schema.name) {
        // Starts at 1 so that the named difficulties come first, shown even when zero; entry 0,
        // the rest, follows only when it has questions.
        for (size_t d = 1; d < q.by_difficulty.size(); d++) count_line(out, DIFFICULTY_NAMES[d], q.by_difficulty[d]);
        if (q.by_difficulty[0] > 0) count_line(out, DIFFICULTY_NAMES[0], q.by_difficulty[0]);
        // The index is the retry limit itself, and entry 0 collects the other values. Limits
        // without questions are left out here and in the JSON.
        for (size_t r = 1; r < q.by_retries.size(); r++)
            if (q.by_retries[r] > 0) count_line(out, "retry limit " + std::to_string(r), q.by_retries[r]);
        if (q.by_retries[0] > 0) count_line(out, "other retry limit", q.by_retries[0]);
    }
    count_line(out, "without hints", q.without_hints);
    count_line(out, "without key words", q.without_key_words);
    // Three groups holding seven questions give "3 (7 questions)"; without groups it is a plain 0.
    line(out, "duplicate groups",
         std::to_string(q.duplicate_groups) +
             (q.duplicate_groups > 0 ? " (" + std::to_string(q.duplicate_questions) + " questions)" : ""));
    count_line(out, "shared numbers", q.shared_numbers);
    line(out, "highest number", q.highest_number.empty() ? "-" : shown_number_text(q.highest_number));
    list_lines(out, "key words", q.key_words);
}

void write_player_text(const TABLE_FIGURES& figures, std::ostream& out) {
    const PLAYER_FIGURES& p = figures.players;
    count_line(out, "players", figures.files.records);
    count_line(out, "not seen for a year", p.not_seen_for_a_year);
    if (p.undated > 0) count_line(out, "without a date", p.undated);
    list_lines(out, "best by points", p.best);
}

void write_file_text(const FILE_FIGURES& files, std::ostream& out) {
    count_line(out, "records", files.records);
    line(out, "data bytes", std::to_string(files.data_bytes));
    // A negative size stands for no figure, so it becomes a dash here and null in the JSON.
    line(out, "index bytes", files.index_bytes < 0 ? "-" : std::to_string(files.index_bytes));
    line(out, "free bytes", std::to_string(files.free_bytes));
}

JSON pairs_json(const std::vector<std::pair<std::string, uint64_t>>& entries, const char* name, const char* number) {
    // Made an array at once, so that no entries give [] and not null. Each entry is an object of
    // two keys, which keeps the order of the list.
    JSON list = JSON::array();
    for (const auto& [text, value] : entries) list.push_back({{name, cp437_to_utf8(text)}, {number, value}});
    return list;
}

JSON question_json(const TABLE_FIGURES& figures) {
    const QUESTION_FIGURES& q = figures.questions;
    JSON json;
    // ordered_json keeps keys in the order they are added, so the order of these assignments is
    // the order in the output.
    json["questions"] = figures.files.records;
    if (figures.table == qvx_schema.name) {
        JSON difficulty;
        for (size_t d = 1; d < q.by_difficulty.size(); d++) difficulty[DIFFICULTY_NAMES[d]] = q.by_difficulty[d];
        difficulty["other"] = q.by_difficulty[0];
        json["by_difficulty"] = difficulty;
        JSON retries = JSON::object();
        for (size_t r = 1; r < q.by_retries.size(); r++)
            if (q.by_retries[r] > 0) retries[std::to_string(r)] = q.by_retries[r];
        // Written even when zero, unlike the text form, so a reader of the JSON can count on the
        // key.
        retries["other"] = q.by_retries[0];
        json["by_retry_limit"] = retries;
    }
    json["without_hints"] = q.without_hints;
    json["without_key_words"] = q.without_key_words;
    json["key_words"] = pairs_json(q.key_words, "word", "count");
    json["duplicate_groups"] = q.duplicate_groups;
    json["duplicate_questions"] = q.duplicate_questions;
    json["shared_numbers"] = q.shared_numbers;
    int32_t shown = 0;
    // A number where the stored text can be read as one, null when there is none, and otherwise
    // the stored text itself as a string. The condition fills `shown` before it is used.
    json["highest_number"] =
        shown_number_of(q.highest_number, &shown) ? JSON(shown) : q.highest_number.empty() ? JSON() : JSON(cp437_to_utf8(q.highest_number));
    return json;
}

JSON table_json(const TABLE_FIGURES& figures) {
    JSON json;
    // This assignment replaces the whole object, so it has to come before the other keys are
    // added.
    if (figures.has_questions) json = question_json(figures);
    if (figures.has_players) {
        json["players"] = figures.files.records;
        json["not_seen_for_a_year"] = figures.players.not_seen_for_a_year;
        json["without_a_date"] = figures.players.undated;
        json["best_by_points"] = pairs_json(figures.players.best, "name", "points");
    }
    const FILE_FIGURES& files = figures.files;
    json["records"] = files.records;
    json["data_bytes"] = files.data_bytes;
    json["index_bytes"] = files.index_bytes < 0 ? JSON() : JSON(files.index_bytes);
    json["free_bytes"] = files.free_bytes;
    return json;
}

}  // namespace

void write_figures_text(const TABLE_FIGURES& figures, std::ostream& out) {
    out << figures.table << "\n";
    if (figures.has_questions) write_question_text(figures, out);
    if (figures.has_players) write_player_text(figures, out);
    write_file_text(figures.files, out);
}

void write_figures_json(const std::vector<TABLE_REPORT>& tables, std::ostream& out) {
    // Starts as an object so that an empty list of tables gives {} and not null.
    JSON json = JSON::object();
    // A table with an error keeps its place but holds only the "error" key, so its unfinished
    // figures are not taken for real ones.
    for (const TABLE_REPORT& table : tables)
        json[table.figures.table] = table.error.empty() ? table_json(table.figures) : JSON{{"error", table.error}};
    out << json.dump(2) << "\n";
}
