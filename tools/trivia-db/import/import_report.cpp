/*
 * Words the messages of an import for the operator. Refusals and duplicates go through one shared
 * routine that prints the kept entries and then how many were not listed, while the advice is
 * drawn from what the row checks gathered in ROW_CHECKS. The summary is built separately from
 * IMPORT_COUNTS, whose fold figures are collected one imported record at a time.
 */
#include "tools/trivia-db/import/import_report.h"

#include <cstdio>

#include "platform/cp437_fold.h"
#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/wording.h"

namespace {

// How many names the advice to ignore columns spells out.
constexpr size_t NAMED_COLUMNS = 10;

// `more`: what the count of those not listed says ("more problems are").
void list(const std::vector<REFUSAL>& first, size_t count, const std::string& source, const std::string& after_limit,
          std::ostream& err, std::pair<const char*, const char*> more = {"more problem is", "more problems are"},
          const char* after_each = "") {
    // `after_each` ends each listed line, whereas `after_limit` is printed only with the count of
    // those not listed.
    for (const REFUSAL& refusal : first)
        err << "trivia-db: " << source << ": line " << refusal.line << ": " << refusal.reason << after_each << "\n";
    // With 3 entries kept out of a count of 5, the line says that 2 more problems are not listed.
    if (count > first.size()) {
        err << "trivia-db: " << source << ": " << counted(count - first.size(), more.first, more.second)
            << " not listed" << after_limit << "\n";
    }
}

// A column name as the operator would type it after --ignore-columns.
std::string typed_name(const std::string& name) {
    // Commas separate the names in the option's list, so a name with a comma is quoted, as is one
    // with a space, a quote or a byte outside printable ASCII. Bytes from 0x80 up are caught
    // whether char is signed or not: they are either negative or above 0x7E.
    for (char c : name)
        if (c < 0x21 || c > 0x7E || c == ',' || c == '"') return quoted_for_message(name);
    return name;
}

// "U+2019 ’ as '", "U+00A0 as a space".
std::string folding_example(const CP437_FOLDED& folded) {
    // "U+" with at most eight hex digits and the closing zero takes 11 bytes. Shorter codes are
    // padded to four digits, so 0xA0 becomes U+00A0.
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(folded.first));
    const std::string_view folding = cp437_folding(folded.first);
    // A folding to a space could not be seen in the message, so it is put in words.
    if (folding == " ") return std::string(code) + " as a space";
    return std::string(code) + " " + folded.first_utf8 + " as " + cp437_to_utf8(folding);
}

void advise_ignoring(const ROW_CHECKS& checks, const std::string& source, std::ostream& err) {
    const std::vector<std::string>& unknown = checks.unknown_columns;
    if (unknown.empty()) return;
    std::string names;
    for (size_t i = 0; i < unknown.size() && i < NAMED_COLUMNS; i++) {
        if (i > 0) names += ',';
        names += typed_name(unknown[i]);
    }
    // With 12 unknown columns, ten names are followed by ",...", and the count after them still
    // says 12.
    if (unknown.size() > NAMED_COLUMNS) names += ",...";
    err << "trivia-db: " << source << ": give --ignore-columns " << names << " to leave out the "
        << counted(unknown.size(), "unknown column", "unknown columns") << "\n";
}

}  // namespace

void LISTING::add(uint32_t line, const std::string& reason) {
    // The count goes up for entries that are not kept too; list subtracts the kept ones from it to
    // tell how many are missing.
    if (first.size() < LISTED_AT_MOST) first.push_back({line, reason});
    count++;
}

void advise_options(const ROW_CHECKS& checks, const std::string& source, std::ostream& err) {
    advise_ignoring(checks, source, err);
    // A value for every question only makes sense for the numbers: a retry
    // limit or a difficulty, never a question or an answer.
    const std::vector<std::string>& table_fields = checks.table_fields;
    // refused_for_lack runs parallel to table_fields, so one index serves both.
    for (size_t field = 0; field < table_fields.size(); field++) {
        const size_t rows = checks.refused_for_lack[field];
        const FIELD_RULE* rule = question_field_rule(table_fields[field]);
        // A rule with a max_value of 0 is passed over as not being a number. The question number
        // is passed over as well: one default number for several rows would be refused as a repeat
        // from the second row on.
        if (rows == 0 || rule == nullptr || rule->max_value == 0 || rule->question_number) continue;
        const std::string name = cp437_to_utf8(table_fields[field]);
        err << "trivia-db: " << source << ": " << counted(rows, "row gives", "rows give") << " no " << name
            << "; --default " << name << "=VALUE fills it\n";
    }
}

void list_column_refusals(const std::vector<REFUSAL>& refusals, const ROW_CHECKS& checks, const std::string& source,
                          std::ostream& err) {
    // Only the entries to be shown are copied; the full size is handed to list separately, so that
    // the rest are still counted.
    const std::vector<REFUSAL> first(refusals.begin(), refusals.begin() + static_cast<std::ptrdiff_t>(
                                                                             std::min(refusals.size(), LISTED_AT_MOST)));
    list(first, refusals.size(), source, "", err);
    advise_ignoring(checks, source, err);
    err << "trivia-db: import refused (" << counted(refusals.size(), "problem", "problems")
        << " in the columns); nothing was written\n";
}

void list_row_refusals(const LISTING& refusals, const ROW_CHECKS& checks, size_t row_count,
                       const std::string& source, std::ostream& err) {
    // The hint on --rejects is part of the line for unlisted refusals, so it appears only when
    // there are more than were kept.
    list(refusals.first, refusals.count, source, " (--rejects FILE imports the other rows and writes these to FILE)",
         err);
    advise_options(checks, source, err);
    err << "trivia-db: import refused (" << counted(refusals.count, "problem", "problems") << " in "
        << counted(row_count, "row", "rows") << "); nothing was written\n";
}

void list_duplicates(const LISTING& duplicates, bool left_out, const std::string& source, std::ostream& err) {
    list(duplicates.first, duplicates.count, source, "", err, {"more duplicate is", "more duplicates are"},
         left_out ? "; left out" : "");
}

void IMPORT_COUNTS::imported(const IMPORT_RECORD& record) {
    if (record.folded.count == 0) return;
    // The counter is still 0 only for the first record with folds, so the line and example stay
    // those of the first record passed in, which is the earliest line only if records come in line
    // order.
    if (folded_rows++ == 0) {
        first_folded_line = record.line;
        first_folded = record.folded;
    }
    folded_characters += record.folded.count;
}

std::string summary_line(const std::string& table, const IMPORT_COUNTS& counts, const std::string& rejects_path) {
    // The imported figure is the sum of added and replaced, so the three agree: 33 added and 2
    // replaced give 35.
    std::string line = table + ": " + counted(counts.read, "row", "rows") + " read, " +
                       std::to_string(counts.added + counts.replaced) + " imported (" +
                       std::to_string(counts.added) + " added, " + std::to_string(counts.replaced) + " replaced), " +
                       std::to_string(counts.refused) + " refused";
    if (counts.refused > 0) line += " (in " + rejects_path + ")";
    if (counts.duplicates > 0) {
        line += ", " + counted(counts.duplicates, "duplicate", "duplicates");
        // Without a rejects file the text ends at "left out", with no file named.
        if (counts.duplicates_left_out) line += " left out" + (rejects_path.empty() ? "" : " (in " + rejects_path + ")");
    }
    line += ", " + std::to_string(counts.folded_rows) + " folded";
    // first_folded holds a real character only once a row was counted, so the example is built
    // under this test.
    if (counts.folded_rows > 0) {
        line += " (" + counted(counts.folded_characters, "character", "characters") + ", first on line " +
                std::to_string(counts.first_folded_line) + ": " + folding_example(counts.first_folded) + ")";
    }
    return line;
}
