/*
 * Turns CSV rows into the field values the table stores, and stored bytes back into UTF-8.
 * map_columns must succeed on the header first, because check_row uses its result to index the
 * values. check_row then converts, checks and numbers each row, carrying the highest number from
 * one row to the next through the caller's variable.
 */
#include "bench/sqlite-questions/question_rows.h"

#include "platform/ascii_case.h"
#include "platform/cp437.h"
#include "schema/schemas.h"

namespace {

// The code point of the UTF-8 character at text[at], advancing `at`; false
// for a sequence that is cut short, overlong, a surrogate or above U+10FFFF.
bool next_code_point(std::string_view text, size_t& at, uint32_t& code_point) {
    // The caller guarantees that at is inside the text.
    const auto lead = static_cast<uint8_t>(text[at]);
    int extra = 0;
    // The smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    uint32_t least = 0;
    if (lead < 0x80) {
        code_point = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, least = 0x80, code_point = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, least = 0x800, code_point = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, least = 0x10000, code_point = lead & 0x07u;
    } else {
        return false;
    }
    if (text.size() - at <= static_cast<size_t>(extra)) return false;
    for (int i = 1; i <= extra; i++) {
        const auto next = static_cast<uint8_t>(text[at + static_cast<size_t>(i)]);
        if ((next & 0xC0) != 0x80) return false;
        // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        code_point = (code_point << 6) | (next & 0x3Fu);
    }
    at += static_cast<size_t>(extra) + 1;
    return code_point >= least && code_point <= 0x10FFFF && !(code_point >= 0xD800 && code_point <= 0xDFFF);
}

// The code page 437 bytes of UTF-8 text: printable ASCII as it is, other
// characters by the glyph table, whose symbols for the control codes are
// refused like the control codes themselves. Null, or the fault.
const char* to_cp437(std::string_view text, std::string& out) {
    out.clear();
    for (size_t at = 0; at < text.size();) {
        size_t run = at;
        while (run < text.size() && static_cast<uint8_t>(text[run]) >= 0x20 && static_cast<uint8_t>(text[run]) < 0x7F)
            ++run;
        // Copying the run first means that only control codes, 0x7F and multibyte characters reach
        // the decoder.
        out.append(text, at, run - at);
        at = run;
        if (at == text.size()) break;
        uint32_t code_point = 0;
        if (!next_code_point(text, at, code_point)) return "not valid UTF-8";
        if (code_point < 0x20 || code_point == 0x7F) return "a control character";
        const int cp437 = cp437_from_unicode(code_point);
        if (cp437 < 0) return "a character that is not in code page 437";
        out += static_cast<char>(cp437);
    }
    return nullptr;
}

void add_fault(std::string& faults, const std::string& fault) { faults += (faults.empty() ? "" : "; ") + fault; }

}  // namespace

std::string map_columns(const CSV_ROW& header, std::vector<int>& field_of_column) {
    // -1 marks a column that no field name has matched yet.
    field_of_column.assign(header.count, -1);
    std::vector<bool> taken(QVX_FIELD_COUNT, false);
    for (size_t c = 0; c < header.count; c++) {
        for (int f = 0; f < QVX_FIELD_COUNT; f++)
            if (ascii_same_ignoring_case(header.fields[c], qvx_fields[f])) field_of_column[c] = f;
        const int field = field_of_column[c];
        if (field < 0) return "unknown column \"" + header.fields[c] + "\"";
        if (taken[static_cast<size_t>(field)]) return "column \"" + header.fields[c] + "\" is given twice";
        taken[static_cast<size_t>(field)] = true;
    }
    return "";
}

std::string check_row(const CSV_ROW& row, const std::vector<int>& field_of_column, int64_t& highest,
                      std::vector<std::string>& values) {
    if (!row.fault.empty()) return row.fault;
    // Equal counts also keep the index into field_of_column in range below.
    if (row.count != field_of_column.size())
        return "has " + std::to_string(row.count) + " fields, the header has " + std::to_string(field_of_column.size());
    values.resize(QVX_FIELD_COUNT);
    // A field the header does not name stays empty, and still has to pass its rule in the second
    // loop.
    for (std::string& value : values) value.clear();
    std::string faults;
    for (size_t c = 0; c < row.count; c++) {
        const int field = field_of_column[c];
        if (const char* fault = to_cp437(row.fields[c], values[static_cast<size_t>(field)]))
            add_fault(faults, std::string(qvx_fields[field]) + ": " + fault);
    }
    for (int f = 0; f < QVX_FIELD_COUNT; f++) {
        const FIELD_RULE& rule = qvx_rules[f];
        std::string& value = values[static_cast<size_t>(f)];
        if (rule.char_class & FIELD_CAPITALS) ascii_upper_in_place(value);
        // Capitals are made before the rule is applied, so lower-case input is judged in the form
        // that will be stored.
        const uint16_t found = field_faults(rule, value);
        if (found & FIELD_TOO_LONG) add_fault(faults, std::string(qvx_fields[f]) + " is too long");
        if (found & FIELD_TOO_SHORT) add_fault(faults, std::string(qvx_fields[f]) + " is too short");
        if (found & FIELD_OUT_OF_RANGE) add_fault(faults, std::string(qvx_fields[f]) + " is out of range");
    }
    // Faults of all fields are gathered before returning, and a row refused here leaves highest
    // unchanged.
    if (!faults.empty()) return faults;
    std::string& number = values[QVX_NUMBER];
    // With highest at 41, an empty number becomes 42. If the next row gives 50, a later empty one
    // becomes 51, while a given 7 would leave highest as it is.
    const int64_t visible = number.empty() ? highest + 1 : digits_value(number);
    if (visible > HIGHEST_QUESTION_NUMBER) return "no question number above " + std::to_string(highest) + " is left";
    if (visible > highest) highest = visible;
    // The value is replaced by its stored form, so the caller must convert it back before showing
    // it.
    number = std::to_string(stored_question_number(static_cast<int32_t>(visible)));
    return "";
}

// Runs of printable ASCII, their own glyphs, are copied whole.
void append_utf8(std::string& out, std::string_view cp437) {
    size_t run_start = 0;
    for (size_t i = 0; i < cp437.size(); ++i) {
        const auto byte = static_cast<uint8_t>(cp437[i]);
        // For the bytes a, 0x82, b, the a is copied at 0x82, then the glyph is added and the next
        // run starts at b.
        if (byte >= 0x20 && byte < 0x7F) continue;
        out.append(cp437, run_start, i - run_start);
        out += cp437_glyph_utf8(byte);
        run_start = i + 1;
    }
    // Copies what follows the last special byte; run_start is at most the size, so an empty rest
    // is fine.
    out.append(cp437, run_start);
}
