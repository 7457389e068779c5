/*
 * Gathers the figures of one table in a single pass over its records. gather_figures takes the
 * file sizes, checks the field names, then hands each record to QUESTION_SCAN or PLAYER_SCAN,
 * depending on the table. Both scans hold references into the caller's TABLE_FIGURES and count
 * straight into it. What can only be told once every record has been seen, such as repeated texts
 * and the free space, is worked out after the pass. Stored texts that do not parse are counted
 * apart or left out and do not stop the read.
 */
#include "tools/trivia-db/curate/table_figures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "platform/ascii_case.h"
#include "platform/files/dos_file.h"
#include "schema/field_rules.h"
#include "tools/trivia-db/backup/table_fingerprint.h"
#include "tools/trivia-db/curate/duplicate_groups.h"
#include "tools/trivia-db/curate/question_text.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/table_health.h"

namespace {

constexpr int KEY_WORD_COUNT = 6;
constexpr int64_t DAYS_IN_A_YEAR = 365;

// An empty path and a file that does not open both give -1, so an empty file (0) can be told from
// one that is not there.
int64_t file_size(const std::string& path) {
    if (path.empty()) return -1;
    const int fd = dos_open_read_only(path.c_str());
    if (fd < 0) return -1;
    const int64_t size = dos_length(fd);
    dos_close(fd);
    return size;
}

// True for an empty text as well as for one of spaces alone; a tab makes it not blank.
bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }


// The `count` largest entries, most first, ties in text order.
std::vector<std::pair<std::string, uint64_t>> most(std::vector<std::pair<std::string, uint64_t>> entries,
                                                   size_t count) {
    // The tie rule also makes the key word list repeatable, as entries arrive from an unordered
    // map in no fixed order.
    const auto before = [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; };
    // Capped at the number of entries, or the middle iterator of partial_sort would lie past the
    // end for a short list.
    const size_t kept = std::min(count, entries.size());
    std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end(), before);
    entries.resize(kept);
    return entries;
}

// Where the fields of a question table are, by name.
struct QUESTION_FIELDS {
    QUESTION_LINES lines;
    int number, difficulty, retries, hint1, hint2;
    std::array<int, KEY_WORD_COUNT> key_words;
};

// A position is -1 for a field the table lacks. QUESTION_SCAN::take tests for that only with the
// difficulty and the retries; it indexes with the hint, key word and number positions directly, so
// those must exist before a record is taken.
QUESTION_FIELDS question_fields_of(const std::vector<std::string>& names) {
    QUESTION_FIELDS f{question_lines_of(names),         number_field_of(names),
                      field_position(names, "difflevel"), field_position(names, "retries"),
                      field_position(names, "hint1"),     field_position(names, "hint2"),
                      {}};
    for (int k = 0; k < KEY_WORD_COUNT; k++)
        f.key_words[static_cast<size_t>(k)] = field_position(names, "keyw" + std::to_string(k + 1));
    return f;
}

// What one read of a question table gathers besides the final figures.
struct QUESTION_SCAN {
    QUESTION_FIELDS fields;
    QUESTION_FIGURES& figures;
    std::unordered_map<std::string, uint64_t> key_words;
    // One hash per question is kept instead of its text, which keeps memory small on a large
    // table.
    std::vector<uint64_t> text_hashes;
    std::vector<uint64_t> number_keys;
    // A member rather than a local, so that its buffer is reused from record to record; the same
    // goes for key_word.
    std::string text;      // the compared text of the record at hand
    std::string key_word;  // a key word of it, in capitals

    void take(const char* const* values) {
        const char* difficulty = fields.difficulty >= 0 ? values[fields.difficulty] : "";
        if (fields.difficulty >= 0) {
            // Exactly one character from 1 to 3: "2" counts at index 2, while "", "4" and "12"
            // count at 0. The second character is looked at only when the first is a digit, so an
            // empty text is not read past its end.
            const bool rated = difficulty[0] >= '1' && difficulty[0] <= '3' && difficulty[1] == '\0';
            figures.by_difficulty[rated ? static_cast<size_t>(difficulty[0] - '0') : 0]++;
        }
        if (fields.retries >= 0) {
            // Values outside 1 to 20, such as 0 or 21, share index 0 with texts that are not
            // digits.
            const int64_t retries = digits_value(values[fields.retries]);
            figures.by_retries[retries >= 1 && retries <= 20 ? static_cast<size_t>(retries) : 0]++;
        }
        if (blank(values[fields.hint1]) && blank(values[fields.hint2])) figures.without_hints++;
        bool any_key_word = false;
        for (const int field : fields.key_words) {
            if (blank(values[field])) continue;
            any_key_word = true;
            // The form types key words in capitals; another program may not.
            key_word.assign(values[field]);
            ascii_upper_in_place(key_word);
            // Counts uses, not questions: a word typed in two fields of one question adds two.
            // Spaces are not trimmed, so "CAT" and "CAT " are separate entries.
            key_words[key_word]++;
        }
        if (!any_key_word) figures.without_key_words++;
        compared_text(fields.lines, values, text);
        // Questions of punctuation alone have an empty compared text; hashing them would report
        // them all as duplicates of each other.
        if (!text.empty()) text_hashes.push_back(compared_text_hash(text));
        const std::string_view number = values[fields.number];
        // Stored numbers are digits; a text that is not stands apart by the
        // top bit of its hash.
        const int64_t value = digits_value(number);
        // A value from digits_value is never above the int64_t maximum, so its top bit is clear
        // and it cannot meet a key made from a hash.
        number_keys.push_back(value >= 0 ? static_cast<uint64_t>(value) : compared_text_hash(number) | 1ull << 63);
        if (figures.highest_number.empty() || stored_number_less(figures.highest_number, number))
            figures.highest_number = number;
    }

    // To be called once, after the last record: it adds to the duplicate counts and needs the
    // complete hash lists. Hashes A A A B B C give 2 groups holding 5 questions.
    void finish() {
        std::vector<std::pair<std::string, uint64_t>> words(key_words.begin(), key_words.end());
        figures.key_words = most(std::move(words), LISTED_FIGURES);
        for (const REPEATED_VALUE& group : repeated_values(text_hashes)) {
            figures.duplicate_groups++;
            figures.duplicate_questions += group.count;
        }
        figures.shared_numbers = repeated_values(number_keys).size();
    }
};

// A date shaped like the user form's example, 11/10/92 (a two-digit year
// before 70 is in the 2000s), as a day number; false for any other text.
bool date_number(const char* text, int64_t& day) {
    unsigned month = 0, day_of_month = 0, year = 0;
    int used = 0;
    // %n stores how many characters were read and is not part of the count of 3; the test at that
    // offset refuses trailing text, as in "11/10/92x".
    if (std::sscanf(text, "%2u/%2u/%4u%n", &month, &day_of_month, &year, &used) != 3 || text[used] != '\0')
        return false;
    // 92 becomes 1992, 69 becomes 2069 and 70 becomes 1970; a four-digit year stands as written.
    if (year < 100) year += year < 70 ? 2000 : 1900;
    const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(year)), std::chrono::month(month),
                                           std::chrono::day(day_of_month)};
    // Without this test 02/30/92 would pass on as 1 March 1992, since the conversion to days
    // carries surplus days over.
    if (!date.ok()) return false;
    day = std::chrono::sys_days(date).time_since_epoch().count();
    return true;
}

// Points as stored: digits only; false for any other text.
bool points_value(std::string_view text, uint64_t& points) {
    // Eighteen digits always fit in 64 bits, so the sum below cannot overflow.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    points = 0;
    for (const char c : text) points = points * 10 + static_cast<uint64_t>(c - '0');
    return true;
}

// Keeps the best list short while the records go by. A player whose points cannot be read is left
// out of that list but still counts in the date figures.
struct PLAYER_SCAN {
    int name, points, date;
    int64_t today;
    PLAYER_FIGURES& figures;

    void take(const char* const* values) {
        int64_t day = 0;
        if (!date_number(values[date], day)) {
            figures.undated++;
        } else if (today - day > DAYS_IN_A_YEAR) {
            // Day 365 is still within the year and day 366 is not; a date after today gives a
            // negative difference and is not counted.
            figures.not_seen_for_a_year++;
        }
        uint64_t value = 0;
        if (!points_value(values[points], value)) return;
        figures.best.emplace_back(values[name], value);
        // The eleventh entry triggers a sort that drops the lowest, so the list never holds more
        // than eleven. Up to ten entries it stays in record order.
        if (figures.best.size() > LISTED_FIGURES) figures.best = most(std::move(figures.best), LISTED_FIGURES);
    }
};

// Why the read stopped at the record under the physical index's cursor.
std::string read_fault(DBTABLE* table, int64_t data_bytes) {
    // Taken first, because the table calls below may set db_errno anew.
    const std::string why = failure_text(db_errno);
    // A record ends at its position plus a 2-byte length word plus its length: 990 + 2 + 20 = 1012
    // lies beyond a file of 1000 bytes.
    DBINDEX* physical = db_get_index(table, PHYSICAL_INDEX);
    int16_t length = 0;
    // The last record of a cut data file reaches beyond the file's end.
    if (physical != nullptr && db_record_length(table, physical, &length) == 1 &&
        static_cast<int64_t>(physical->position) + 2 + length > data_bytes)
        return "the data file is damaged: its records run past its end";
    return "a record cannot be read (" + why + ")";
}

}  // namespace

// The date must be a valid one, as it is not checked here. 1 January 1971 gives 365.
int64_t day_number(int year, unsigned month, unsigned day) {
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    return std::chrono::sys_days(date).time_since_epoch().count();
}

int64_t today_number() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0. The day is that of the local time zone, not of
    // UTC.
    return day_number(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday));
}

// `figures` is overwritten at the start, so after a failure it may hold the name, the sizes and
// the counts up to that point.
std::string gather_figures(DBTABLE* table, const std::string& name, int64_t today, TABLE_FIGURES& figures) {
    const std::vector<std::string> names = table_field_names(table);
    figures = TABLE_FIGURES{name, {0, file_size(table->data_path), file_size(index_path_beside(table->data_path)), 0},
                            is_question_table(name), {}, name == userfile_schema.name, {}};
    // The figures name fields by the table's schema.
    const std::string problem = field_name_problem(name, names);
    if (!problem.empty()) return problem;
    // Both scans are built for any table but only the matching one is fed, so positions missing
    // from the other are never used.
    QUESTION_SCAN questions{question_fields_of(names), figures.questions, {}, {}, {}, {}, {}};
    PLAYER_SCAN players{field_position(names, "username"), field_position(names, "points"), field_position(names, "date"),
                        today, figures.players};
    int64_t record_bytes = 0;
    const int rc = scan_records(table, [&](uint32_t, int16_t length, const char* const* values) {
        figures.files.records++;
        record_bytes += 2 + length;
        if (figures.has_questions) questions.take(values);
        if (figures.has_players) players.take(values);
        return true;
    });
    // read_fault relies on db_errno and the cursor as the scan left them, so no table call may
    // come between.
    if (rc != 1) return read_fault(table, figures.files.data_bytes);
    if (figures.has_questions) questions.finish();
    // A table with ten players or fewer never triggered the sort in take, so its list is still in
    // record order here.
    if (figures.has_players) figures.players.best = most(std::move(figures.players.best), LISTED_FIGURES);
    // With 1000 bytes, records starting at 200 and ten of length 50, 1000 - 200 - 10 * 52 leaves
    // 280 free.
    figures.files.free_bytes = figures.files.data_bytes - static_cast<int64_t>(table->data_start) - record_bytes;
    if (figures.files.free_bytes < 0) return "the data file is damaged: its records run past its end";
    return "";
}
