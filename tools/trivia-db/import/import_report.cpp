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
void list(const std::vector<REFUSAL>& refusals, const std::string& source, const std::string& after_limit,
          std::ostream& err, std::pair<const char*, const char*> more = {"more problem is", "more problems are"}) {
    for (size_t i = 0; i < refusals.size() && i < LISTED_AT_MOST; i++) {
        err << "trivia-db: " << source << ": line " << refusals[i].line << ": " << refusals[i].reason << "\n";
    }
    if (refusals.size() > LISTED_AT_MOST) {
        err << "trivia-db: " << source << ": " << counted(refusals.size() - LISTED_AT_MOST, more.first, more.second)
            << " not listed" << after_limit << "\n";
    }
}

// A column name as the operator would type it after --ignore-columns.
std::string typed_name(const std::string& name) {
    for (char c : name)
        if (c < 0x21 || c > 0x7E || c == ',' || c == '"') return quoted_for_message(name);
    return name;
}

// "U+2019 ’ as '", "U+00A0 as a space".
std::string folding_example(const CP437_FOLDED& folded) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(folded.first));
    const std::string_view folding = cp437_folding(folded.first);
    if (folding == " ") return std::string(code) + " as a space";
    return std::string(code) + " " + folded.first_utf8 + " as " + cp437_to_utf8(folding);
}

void advise_ignoring(const PREPARED_ROWS& prepared, const std::string& source, std::ostream& err) {
    const std::vector<std::string>& unknown = prepared.unknown_columns;
    if (unknown.empty()) return;
    std::string names;
    for (size_t i = 0; i < unknown.size() && i < NAMED_COLUMNS; i++) {
        if (i > 0) names += ',';
        names += typed_name(unknown[i]);
    }
    if (unknown.size() > NAMED_COLUMNS) names += ",...";
    err << "trivia-db: " << source << ": give --ignore-columns " << names << " to leave out the "
        << counted(unknown.size(), "unknown column", "unknown columns") << "\n";
}

}  // namespace

void advise_options(const PREPARED_ROWS& prepared, const std::vector<std::string>& table_fields,
                    const std::string& source, std::ostream& err) {
    advise_ignoring(prepared, source, err);
    // A value for every question only makes sense for the numbers: a retry
    // limit or a difficulty, never a question or an answer.
    for (size_t field = 0; field < table_fields.size(); field++) {
        const size_t rows = prepared.refused_for_lack[field];
        const FIELD_RULE* rule = question_field_rule(table_fields[field]);
        if (rows == 0 || rule == nullptr || rule->max_value == 0 || rule->question_number) continue;
        const std::string name = cp437_to_utf8(table_fields[field]);
        err << "trivia-db: " << source << ": " << counted(rows, "row gives", "rows give") << " no " << name
            << "; --default " << name << "=VALUE fills it\n";
    }
}

void list_column_refusals(const PREPARED_ROWS& prepared, const std::string& source, std::ostream& err) {
    list(prepared.column_refusals, source, "", err);
    advise_ignoring(prepared, source, err);
    err << "trivia-db: import refused ("
        << counted(prepared.column_refusals.size(), "problem", "problems") << " in the columns); nothing was written\n";
}

void list_row_refusals(const PREPARED_ROWS& prepared, const std::vector<std::string>& table_fields,
                       size_t row_count, const std::string& source, std::ostream& err) {
    list(prepared.refusals, source, " (--rejects FILE imports the other rows and writes these to FILE)", err);
    advise_options(prepared, table_fields, source, err);
    err << "trivia-db: import refused (" << counted(prepared.refusals.size(), "problem", "problems") << " in "
        << counted(row_count, "row", "rows") << "); nothing was written\n";
}

void list_duplicates(const std::vector<DUPLICATE_ROW>& duplicates, bool left_out, const std::string& source,
                     std::ostream& err) {
    std::vector<REFUSAL> listed;
    for (const DUPLICATE_ROW& duplicate : duplicates)
        listed.push_back({duplicate.line, duplicate_text(duplicate) + (left_out ? "; left out" : "")});
    list(listed, source, "", err, {"more duplicate is", "more duplicates are"});
}

std::string summary_line(const std::string& table, const IMPORT_COUNTS& counts, const PREPARED_ROWS& imported,
                         const std::string& rejects_path) {
    size_t folded_rows = 0;
    uint64_t folded_characters = 0;
    const RECORD_FACTS* first = nullptr;
    for (const RECORD_FACTS& facts : imported.facts) {
        if (facts.folded.count == 0) continue;
        folded_rows++;
        folded_characters += facts.folded.count;
        if (first == nullptr) first = &facts;
    }
    std::string line = table + ": " + counted(counts.read, "row", "rows") + " read, " +
                       std::to_string(counts.added + counts.replaced) + " imported (" +
                       std::to_string(counts.added) + " added, " + std::to_string(counts.replaced) + " replaced), " +
                       std::to_string(counts.refused) + " refused";
    if (counts.refused > 0) line += " (in " + rejects_path + ")";
    if (counts.duplicates > 0) {
        line += ", " + counted(counts.duplicates, "duplicate", "duplicates");
        if (counts.duplicates_left_out) line += " left out" + (rejects_path.empty() ? "" : " (in " + rejects_path + ")");
    }
    line += ", " + std::to_string(folded_rows) + " folded";
    if (first != nullptr) {
        line += " (" + counted(folded_characters, "character", "characters") + ", first on line " +
                std::to_string(first->line) + ": " + folding_example(first->folded) + ")";
    }
    return line;
}
