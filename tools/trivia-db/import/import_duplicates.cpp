/*
 * Tells whether a record's question is already in the table or on an earlier line, by looking up
 * the hash of its compared text. start_duplicate_check has to run first, since it fills and sorts
 * the 256 parts that the later binary search relies on. Each record then goes through
 * record_text_of, which makes its hash, and on to duplicate_of, which searches one part and the
 * map of earlier lines. All of them share one DUPLICATE_CHECK, whose text buffer holds only the
 * latest record looked at.
 */
#include "tools/trivia-db/import/import_duplicates.h"

#include <algorithm>

#include "schema/field_rules.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/table_access.h"

namespace {

// The digits of a number without a leading zero fit the 31 bits below
// ODD_NUMBER, and their value gives the text back.
bool plain_number(std::string_view stored) {
    // Nine digits give at most 999999999, below 2147483648, so ODD_NUMBER stays clear. "0" passes,
    // but "007" does not, since its value would come back as "7".
    if (stored.empty() || stored.size() > 9 || (stored[0] == '0' && stored.size() > 1)) return false;
    return std::all_of(stored.begin(), stored.end(), [](char c) { return c >= '0' && c <= '9'; });
}

uint32_t number_code(DUPLICATE_CHECK& check, std::string_view stored) {
    if (plain_number(stored)) return static_cast<uint32_t>(digits_value(stored));
    check.odd_numbers.emplace_back(stored);
    // The low bits are the index of the text just appended: the third odd text gets 0x80000002.
    return ODD_NUMBER | static_cast<uint32_t>(check.odd_numbers.size() - 1);
}

std::string number_text(const DUPLICATE_CHECK& check, uint32_t code) {
    return code & ODD_NUMBER ? check.odd_numbers[code & ~ODD_NUMBER] : std::to_string(code);
}

uint64_t hash_of(const TABLE_TEXT& entry) { return uint64_t{entry.hash_high} << 32 | entry.hash_low; }

// Hash order, then number order (stored_number_less): for plain numbers
// their values.
bool entry_before(const DUPLICATE_CHECK& check, const TABLE_TEXT& a, const TABLE_TEXT& b) {
    if (hash_of(a) != hash_of(b)) return hash_of(a) < hash_of(b);
    if (((a.number | b.number) & ODD_NUMBER) == 0) return a.number < b.number;
    // With an odd number on either side the codes say nothing of the order, as an odd code is only
    // an index, so the stored texts are compared.
    return stored_number_less(number_text(check, a.number), number_text(check, b.number));
}

}  // namespace

int start_duplicate_check(DBTABLE* table, DUPLICATE_CHECK& check) {
    const std::vector<std::string> fields = table_field_names(table);
    check.number_field = number_field_of(fields);
    check.lines = question_lines_of(fields);
    // This counts as success: number_field stays -1, and record_text_of then returns false for
    // each record.
    if (check.number_field < 0) return 1;
    const size_t number = static_cast<size_t>(check.number_field);
    const int rc = scan_records(table, [&](uint32_t, int16_t, const char* const* values) {
        const std::string_view stored = values[number];
        // Taken before the test for an empty text, so that a question without text still raises
        // the largest number.
        if (plain_number(stored))
            check.largest_number = std::max(check.largest_number, static_cast<uint32_t>(digits_value(stored)));
        compared_text(check.lines, values, check.text);
        if (check.text.empty()) return true;
        const uint64_t hash = compared_text_hash(check.text);
        std::vector<TABLE_TEXT>& part = check.table_texts[hash >> 56];
        // Grown by a quarter rather than doubled: at a million questions the
        // room to spare is the larger part of the memory.
        if (part.size() == part.capacity()) part.reserve(part.size() + part.size() / 4 + 16);
        part.push_back(
            {static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(hash), number_code(check, stored)});
        return true;
    });
    if (rc != 1) return -1;
    for (std::vector<TABLE_TEXT>& part : check.table_texts) {
        // Gives back the spare quarter now that the parts grow no more.
        part.shrink_to_fit();
        std::sort(part.begin(), part.end(),
                  [&](const TABLE_TEXT& a, const TABLE_TEXT& b) { return entry_before(check, a, b); });
    }
    return 1;
}

bool record_text_of(DUPLICATE_CHECK& check, const IMPORT_RECORD& record, const std::string_view* values,
                    RECORD_TEXT& text) {
    if (check.number_field < 0) return false;
    compared_text(check.lines, values, check.text);
    if (check.text.empty()) return false;
    const uint64_t hash = compared_text_hash(check.text);
    check.file_texts.prefetch({static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(hash)});
    // Its own number is always a plain one.
    const auto number = record.replaces ? digits_value(record.values[static_cast<size_t>(check.number_field)]) : 0;
    text = {hash, record.line, record.replaces, static_cast<uint32_t>(number)};
    return true;
}

std::string duplicate_of(DUPLICATE_CHECK& check, const RECORD_TEXT& text) {
    const uint64_t hash = text.hash;
    // Noted before the table is searched, so that the line is kept even when the answer is a
    // question of the table.
    const uint32_t earlier =
        check.file_texts.note({static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(hash)}, text.line);
    const std::vector<TABLE_TEXT>& part = check.table_texts[hash >> 56];
    const TABLE_TEXT probe{static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(hash), 0};
    // Only the hash is compared, so the search lands on the first entry with it, whatever the
    // probe's number. If stored numbers 12 and 40 share a text, a record replacing 12 is told of
    // 40, and any other record of 12.
    auto entry = std::lower_bound(part.begin(), part.end(), probe,
                                  [](const TABLE_TEXT& a, const TABLE_TEXT& b) { return hash_of(a) < hash_of(b); });
    // A record is no duplicate of the question it replaces.
    for (; entry != part.end() && hash_of(*entry) == hash; ++entry)
        if (!text.replaces || entry->number != text.replaced) return number_in_words(number_text(check, entry->number));
    return earlier != 0 ? "line " + std::to_string(earlier) : "";
}

std::string duplicate_text(const std::string& of) { return "the same question as " + of; }
