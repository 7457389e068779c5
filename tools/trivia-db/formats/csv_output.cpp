#include "tools/trivia-db/formats/csv_output.h"

#include <array>
#include <charconv>
#include <cstring>

#include "platform/cp437.h"

namespace {

// The buffer goes to the stream once it holds this much.
constexpr size_t OUTPUT_PIECE = size_t{1} << 20;
// The most bytes a stored byte becomes: a glyph takes up to three in UTF-8
// (a doubled quote two).
constexpr size_t MOST_BYTES_PER_BYTE = 3;
// Besides its text a field may take a delimiter before it and two quotes.
constexpr size_t FIELD_FRAME = 3;

// Where `bytes` more may be written without a check; the buffer goes to the
// stream first when they would not fit behind what it holds.
char* room(CSV_OUTPUT& output, size_t bytes) {
    if (output.used + bytes > output.buffer.size()) {
        csv_output_flush(output);
        if (output.buffer.size() < OUTPUT_PIECE + bytes) output.buffer.resize(OUTPUT_PIECE + bytes);
    }
    return output.buffer.data() + output.used;
}

// The delimiter before every field of a record but its first.
char* begin_field(CSV_OUTPUT& output, char* write) {
    if (output.field_written) *write++ = output.delimiter;
    output.field_written = true;
    return write;
}

void finish(CSV_OUTPUT& output, const char* write) {
    output.used = static_cast<size_t>(write - output.buffer.data());
}

// Bytes of stored text that are not copied as they stand: control codes,
// the quote, DEL and everything above ASCII. The delimiter is told apart
// where it is met, as it is the caller's.
constexpr std::array<bool, 256> NOT_PLAIN = [] {
    std::array<bool, 256> table{};
    for (size_t byte = 0; byte < table.size(); byte++) table[byte] = byte < 0x20 || byte >= 0x7F || byte == '"';
    return table;
}();

constexpr uint64_t EVERY_BYTE = 0x0101010101010101;
constexpr uint64_t HIGH_BITS = 0x8080808080808080;

// Whether any byte of `word` is zero.
constexpr bool has_zero_byte(uint64_t word) { return ((word - EVERY_BYTE) & ~word & HIGH_BITS) != 0; }

// Whether all eight bytes of `word` are copied as they stand: printable
// ASCII other than the quote and the delimiter.
constexpr bool all_plain(uint64_t word, uint64_t delimiters) {
    if ((word & HIGH_BITS) != 0) return false;                        // above ASCII
    if (((word - 0x20 * EVERY_BYTE) & HIGH_BITS) != 0) return false;  // a control code
    return !has_zero_byte(word ^ (0x7F * EVERY_BYTE)) && !has_zero_byte(word ^ ('"' * EVERY_BYTE)) &&
           !has_zero_byte(word ^ delimiters);
}

// The field's bytes from `field` on become quoted: a quote goes before them.
char* open_quotes(char* field, char* write) {
    std::memmove(field + 1, field, static_cast<size_t>(write - field));
    *field = '"';
    return write + 1;
}


// How many bytes from the start of the stored text are plain, at least:
// eight at a time, the last few as one word filled out with spaces.
size_t plain_prefix(const char* stored, size_t length, uint64_t delimiters) {
    size_t at = 0;
    uint64_t word = 0;
    for (; at + sizeof word <= length; at += sizeof word) {
        std::memcpy(&word, stored + at, sizeof word);
        if (!all_plain(word, delimiters)) return at;
    }
    word = ' ' * EVERY_BYTE;
    std::memcpy(&word, stored + at, length - at);
    return all_plain(word, delimiters) ? length : at;
}

}  // namespace

void csv_output_cp437(CSV_OUTPUT& output, const char* stored) {
    const size_t length = std::strlen(stored);
    char* write = begin_field(output, room(output, MOST_BYTES_PER_BYTE * length + FIELD_FRAME));
    char* const field = write;
    const uint64_t delimiters = static_cast<uint8_t>(output.delimiter) * EVERY_BYTE;
    size_t at = plain_prefix(stored, length, delimiters);
    std::memcpy(write, stored, at);
    write += at;
    bool quoted = false;
    size_t run = at;  // the plain bytes from here on are not copied yet
    while (at < length) {
        const auto byte = static_cast<uint8_t>(stored[at]);
        if (!NOT_PLAIN[byte] && stored[at] != output.delimiter) {
            at++;
            continue;
        }
        std::memcpy(write, stored + run, at - run);
        write += at - run;
        run = ++at;
        // A stored control code is a glyph, even where the delimiter is
        // that code (a tab).
        if (byte == '"' || (byte >= 0x20 && static_cast<char>(byte) == output.delimiter)) {
            if (!quoted) write = open_quotes(field, write);
            quoted = true;
            *write++ = static_cast<char>(byte);
            if (byte == '"') *write++ = '"';  // a quote inside is doubled
            continue;
        }
        const std::string& glyph = cp437_glyph_utf8(byte);
        std::memcpy(write, glyph.data(), glyph.size());
        write += glyph.size();
    }
    std::memcpy(write, stored + run, length - run);
    write += length - run;
    if (quoted) *write++ = '"';
    finish(output, write);
}

void csv_output_utf8(CSV_OUTPUT& output, std::string_view text) {
    char* write = begin_field(output, room(output, 2 * text.size() + FIELD_FRAME));
    const bool quoted = text.find_first_of(std::string{output.delimiter, '"', '\r', '\n'}) != std::string_view::npos;
    if (quoted) *write++ = '"';
    for (char c : text) {
        *write++ = c;
        if (quoted && c == '"') *write++ = '"';
    }
    if (quoted) *write++ = '"';
    finish(output, write);
}

void csv_output_number(CSV_OUTPUT& output, int64_t number) {
    constexpr size_t MOST_DIGITS = 20;  // with the sign
    char* write = begin_field(output, room(output, MOST_DIGITS + FIELD_FRAME));
    finish(output, std::to_chars(write, write + MOST_DIGITS, number).ptr);
}

void csv_output_end_record(CSV_OUTPUT& output) {
    char* write = room(output, 2);
    *write++ = '\r';
    *write++ = '\n';
    finish(output, write);
    output.field_written = false;
    if (output.used >= OUTPUT_PIECE) csv_output_flush(output);
}

void csv_output_flush(CSV_OUTPUT& output) {
    if (output.used > 0) output.out.write(output.buffer.data(), static_cast<std::streamsize>(output.used));
    output.used = 0;
}
