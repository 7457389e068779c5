#include "tools/trivia-db/formats/csv_output.h"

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

// Stored text is looked at sixteen bytes at a time, with the compiler's
// vector types (one compare instruction per rule on x86-64 and ARM). A
// field's copy runs on by up to a chunk beyond its end (stored chunks are
// written whole before they are looked at); the next field writes over it.
using BYTES16 = int8_t __attribute__((vector_size(16)));
constexpr size_t CHUNK = sizeof(BYTES16);
static_assert(CSV_OUTPUT_OVERREAD + 1 == CHUNK);

constexpr BYTES16 every(int8_t byte) {
    return BYTES16{byte, byte, byte, byte, byte, byte, byte, byte, byte, byte, byte, byte, byte, byte, byte, byte};
}

// The bytes of the chunk that are not copied as they stand, as 0xFF (0 for
// the others): a control code or the NUL that ends the text, DEL, anything
// above ASCII (negative as signed bytes), the quote and the delimiter.
inline BYTES16 not_plain(BYTES16 bytes, BYTES16 delimiters) {
    return (bytes < every(0x20)) | (bytes == every(0x7F)) | (bytes == every('"')) | (bytes == delimiters);
}

// The index of the first 0xFF byte of a mask from not_plain, or CHUNK.
inline size_t first_marked(BYTES16 mask) {
    uint64_t low = 0;
    uint64_t high = 0;
    std::memcpy(&low, &mask, sizeof low);
    std::memcpy(&high, reinterpret_cast<const char*>(&mask) + sizeof low, sizeof high);
    if (low != 0) return static_cast<size_t>(__builtin_ctzll(low)) / 8;
    if (high != 0) return sizeof low + static_cast<size_t>(__builtin_ctzll(high)) / 8;
    return CHUNK;
}

// The field's bytes from `field` on become quoted: a quote goes before them.
char* open_quotes(char* field, char* write) {
    std::memmove(field + 1, field, static_cast<size_t>(write - field));
    *field = '"';
    return write + 1;
}

}  // namespace

void csv_output_begin_record(CSV_OUTPUT& output, size_t stored_bytes, size_t columns) {
    room(output, MOST_BYTES_PER_BYTE * stored_bytes + FIELD_FRAME * columns + 2 + CHUNK);
}

void csv_output_cp437(CSV_OUTPUT& output, const char* stored) {
    char* write = begin_field(output, output.buffer.data() + output.used);
    char* const field = write;
    const BYTES16 delimiters = every(static_cast<int8_t>(output.delimiter));
    bool quoted = false;
    for (const char* read = stored;;) {
        BYTES16 chunk;
        std::memcpy(&chunk, read, CHUNK);
        std::memcpy(write, &chunk, CHUNK);
        const size_t plain = first_marked(not_plain(chunk, delimiters));
        read += plain;
        write += plain;
        if (plain == CHUNK) continue;
        const auto byte = static_cast<uint8_t>(*read++);
        if (byte == 0) break;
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
