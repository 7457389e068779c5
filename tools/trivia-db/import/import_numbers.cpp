#include "tools/trivia-db/import/import_numbers.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/table_health.h"

namespace {

// Why a record with this stored number cannot be imported; empty when it
// can. Sets `replaces` for a number that one question of the table holds.
struct NUMBER_CHECK {
    DBTABLE* table;
    DBINDEX* number_index;
    bool replace;
    std::map<std::string, std::vector<uint32_t>> shared;  // filled with `replace` only
    std::unordered_map<std::string, uint32_t> first_line;  // of each number in the file

    int verdict(const std::string& stored, uint32_t line, bool& replaces, std::string& refusal) {
        const auto [earlier, first] = first_line.emplace(stored, line);
        if (!first) {
            refusal = number_in_words(stored) + " is given on line " + std::to_string(earlier->second) + " already";
            return 1;
        }
        const auto held = shared.find(stored);
        if (held != shared.end()) {
            refusal = shared_number_text(stored, held->second) + "; it cannot be replaced";
            return 1;
        }
        const char* key[] = {stored.c_str(), nullptr};
        const int rc = db_find_record(table, number_index, key);
        if (rc == -1) return -1;
        if (rc != DB_FOUND) return 1;
        if (replace) {
            replaces = true;
        } else {
            refusal = number_in_words(stored) + " exists already (give --replace to update it)";
        }
        return 1;
    }
};

}  // namespace

int check_import_numbers(DBTABLE* table, DBINDEX* number_index, bool replace, PREPARED_ROWS& prepared) {
    const int number = number_field_of(table_field_names(table));
    if (number < 0) return 1;
    NUMBER_CHECK check{table, number_index, replace, {}, {}};
    if (replace) {
        SHARED_NUMBERS shared;
        if (shared_numbers(table, shared) != 1) return -1;
        check.shared.insert(shared.begin(), shared.end());
    }
    PREPARED_ROWS kept;
    kept.refusals = std::move(prepared.refusals);
    kept.refused_for_lack = std::move(prepared.refused_for_lack);
    for (size_t r = 0; r < prepared.records.size(); r++) {
        RECORD_FACTS& facts = prepared.facts[r];
        bool replaces = false;
        std::string refusal;
        if (check.verdict(prepared.records[r][static_cast<size_t>(number)], facts.line, replaces, refusal) != 1)
            return -1;
        if (!refusal.empty()) {
            kept.refusals.push_back({facts.line, refusal, facts.row});
            continue;
        }
        if (!replaces && !facts.faults_if_added.empty()) {
            kept.refusals.push_back(refusal_for_lack(facts, kept.refused_for_lack));
            continue;
        }
        facts.replaces = replaces;
        kept.records.push_back(std::move(prepared.records[r]));
        kept.facts.push_back(std::move(facts));
    }
    std::stable_sort(kept.refusals.begin(), kept.refusals.end(),
                     [](const REFUSAL& a, const REFUSAL& b) { return a.line < b.line; });
    prepared.records = std::move(kept.records);
    prepared.facts = std::move(kept.facts);
    prepared.refusals = std::move(kept.refusals);
    prepared.refused_for_lack = std::move(kept.refused_for_lack);
    return 1;
}
