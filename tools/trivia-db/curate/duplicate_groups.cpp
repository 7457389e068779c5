/*
 * Finds questions with equal compared texts by reading the tables twice, so that the texts of all
 * questions need not be in memory at once. The first read collects only hashes, which are sorted
 * to pick out those that occur more than once; the second keeps the questions with such a hash.
 * These candidates are sorted so that equal texts stand side by side, and each run of two or more
 * becomes a group. Both reads must see the same records, so the tables should not change between
 * them.
 */
#include "tools/trivia-db/curate/duplicate_groups.h"

#include <algorithm>
#include <array>

#include "tools/trivia-db/curate/question_text.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/table_access.h"

namespace {

// A question whose hash another question shares.
struct CANDIDATE {
    uint64_t hash;
    std::string text;  // compared text
    DUPLICATE_MEMBER member;
};

// Where the fields of one searched table are.
struct TABLE_FIELDS {
    // The number and first line positions may be -1 when the table lacks the field; the compared
    // text is built from `lines`.
    QUESTION_LINES lines;
    int number;
    int first_line;
};

TABLE_FIELDS fields_of(DBTABLE* table) {
    const std::vector<std::string> names = table_field_names(table);
    return {question_lines_of(names), number_field_of(names), field_position(names, "Question1")};
}

// Calls `visit` with the compared text and its hash of every question of
// the table that has one.
template <typename VISIT>
int scan_texts(DBTABLE* table, const TABLE_FIELDS& fields, VISIT visit) {
    // One buffer serves the whole scan, so `visit` must copy the text if it wants to keep it.
    // Questions with an empty compared text are passed over, or they would all count as duplicates
    // of each other.
    std::string text;
    return scan_table(table, [&](uint32_t, const char* const* values) {
        compared_text(fields.lines, values, text);
        if (!text.empty()) visit(text, compared_text_hash(text), values);
        return true;
    });
}

bool member_before(const DUPLICATE_MEMBER& a, const DUPLICATE_MEMBER& b) {
    return a.table != b.table ? a.table < b.table : stored_number_less(a.stored, b.stored);
}

// Sorts by the bytes of the values, lowest first: a million hashes in a
// fraction of the time of a comparison sort, with as much memory again.
void radix_sort(std::vector<uint64_t>& values) {
    // Each pass orders by one byte and keeps the order of equal bytes, so after the eighth pass
    // the values are sorted by all 64 bits.
    std::vector<uint64_t> sorted(values.size());
    for (int shift = 0; shift < 64; shift += 8) {
        // Counts are stored one place up, so that the running sum turns start[b] into the place of
        // the first value with byte b. With two values of byte 0 and three of byte 1, start[0] is
        // 0, start[1] is 2 and start[2] is 5.
        std::array<size_t, 257> start{};
        for (const uint64_t value : values) start[((value >> shift) & 0xFF) + 1]++;
        // A byte that every value shares leaves the order as it is.
        if (std::find(start.begin(), start.end(), values.size()) != start.end()) continue;
        for (size_t b = 1; b < start.size(); b++) start[b] += start[b - 1];
        for (const uint64_t value : values) sorted[start[(value >> shift) & 0xFF]++] = value;
        values.swap(sorted);
    }
}

}  // namespace

std::vector<REPEATED_VALUE> repeated_values(std::vector<uint64_t>& values) {
    radix_sort(values);
    std::vector<REPEATED_VALUE> repeated;
    // Equal values are neighbours after the sort. For 3, 5, 5, 5, 9 the runs are 1, 3 and 1 long,
    // and only 5 is reported, with count 3.
    for (size_t start = 0; start < values.size();) {
        size_t end = start + 1;
        while (end < values.size() && values[end] == values[start]) end++;
        if (end - start > 1) repeated.push_back({values[start], end - start});
        start = end;
    }
    return repeated;
}

int find_duplicate_groups(const std::vector<SEARCHED_TABLE>& tables, std::vector<DUPLICATE_GROUP>& groups) {
    // Both failure returns come before the first group is added, so a caller that gets -1 finds
    // `groups` empty.
    groups.clear();
    std::vector<TABLE_FIELDS> fields;
    for (const SEARCHED_TABLE& searched : tables) fields.push_back(fields_of(searched.table));

    std::vector<uint64_t> hashes;
    for (size_t t = 0; t < tables.size(); t++) {
        const int rc = scan_texts(tables[t].table, fields[t],
                                  [&](const std::string&, uint64_t hash, const char* const*) { hashes.push_back(hash); });
        if (rc != 1) return -1;
    }
    const std::vector<REPEATED_VALUE> shared = repeated_values(hashes);
    // Swapping with an empty vector releases the memory, which clear() would keep, before the
    // candidates are collected.
    std::vector<uint64_t>().swap(hashes);
    if (shared.empty()) return 1;

    std::vector<CANDIDATE> candidates;
    for (size_t t = 0; t < tables.size(); t++) {
        const TABLE_FIELDS& f = fields[t];
        const int rc = scan_texts(tables[t].table, f, [&](const std::string& text, uint64_t hash,
                                                          const char* const* values) {
            // `shared` is in ascending order of value, which this binary search relies on.
            // lower_bound gives the first value not below the hash, so equality still has to be
            // checked.
            const auto found = std::lower_bound(shared.begin(), shared.end(), hash,
                                                [](const REPEATED_VALUE& r, uint64_t h) { return r.value < h; });
            if (found == shared.end() || found->value != hash) return;
            candidates.push_back({hash, text,
                                  {t, f.number >= 0 ? values[f.number] : "", f.first_line >= 0 ? values[f.first_line] : ""}});
        });
        if (rc != 1) return -1;
    }
    // The hash comes first because it is cheap to compare. The text decides between different
    // texts that share a hash, and the member order settles how a group lists its questions.
    std::sort(candidates.begin(), candidates.end(), [](const CANDIDATE& a, const CANDIDATE& b) {
        if (a.hash != b.hash) return a.hash < b.hash;
        if (a.text != b.text) return a.text < b.text;
        return member_before(a.member, b.member);
    });
    for (size_t start = 0; start < candidates.size();) {
        // Comparing texts is enough: equal texts have equal hashes and so stand together, while
        // different texts with one hash form separate runs. A run of one is such a collision and
        // is dropped.
        size_t end = start + 1;
        while (end < candidates.size() && candidates[end].text == candidates[start].text) end++;
        if (end - start > 1) {
            DUPLICATE_GROUP group;
            for (size_t i = start; i < end; i++) group.members.push_back(std::move(candidates[i].member));
            groups.push_back(std::move(group));
        }
        start = end;
    }
    // The candidates were in hash order, which means nothing to a reader; this puts the groups in
    // table and number order.
    std::sort(groups.begin(), groups.end(), [](const DUPLICATE_GROUP& a, const DUPLICATE_GROUP& b) {
        return member_before(a.members.front(), b.members.front());
    });
    return 1;
}
