#pragma once
// The data file's format, in one place for everything in the table store
// that reads or writes its bytes: the records and the header, the free
// space, the physical order, the integrity check and the salvage of a
// damaged file.
//
//   offset 0   names size    unsigned 16-bit, bytes in the names block
//   offset 2   field count   signed 16-bit
//   offset 4   names block   each field name and a NUL, in field order
//   then       entries, back to back to the end of the file:
//              length word   signed 16-bit: > 0 record slot, < 0 free block
//              body          |length| bytes: each field's text and a NUL, in
//                            field order, then 0 to 2 unused bytes
//
// All numbers are little-endian. A record's position is the offset of its
// length word. The file's contents are outside input: every count read from
// it is checked against the bytes that are really there.
#include <cstdint>

constexpr uint32_t DATA_HEADER_SIZE = 4;  // the names size and the field count
constexpr int LENGTH_WORD_SIZE = 2;
constexpr int32_t MAX_SLOT_SIZE = 32767;  // a length word is signed 16-bit

// A record takes a whole free block, or keeps its whole slot when it
// shrinks, when at most this many bytes would be left: a remainder too
// small to hold a length word and a byte is not kept. So a slot holds its
// fields and 0 to RECORD_SLACK unused bytes.
constexpr int32_t RECORD_SLACK = 2;

// Whether a record of `need` body bytes takes all `size` bytes of a block.
inline bool takes_whole_block(int32_t need, int32_t size) { return need + RECORD_SLACK >= size; }

// The 16-bit words of the header and the length words.
inline uint16_t get_word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

inline void put_word(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// The two words of the header, as they stand.
struct DATA_HEADER {
    uint16_t names_size;
    int16_t field_count;
};

inline DATA_HEADER parse_data_header(const uint8_t* header) {
    return {get_word(header), static_cast<int16_t>(get_word(header + 2))};
}

inline void put_data_header(uint8_t* header, DATA_HEADER words) {
    put_word(header, words.names_size);
    put_word(header + 2, static_cast<uint16_t>(words.field_count));
}

// The offset of the first entry after a names block of `names_size` bytes.
inline uint32_t data_start_after(uint32_t names_size) { return DATA_HEADER_SIZE + names_size; }

// The body's bytes of the entry whose length word is `length`.
inline uint32_t body_size(int16_t length) {
    return static_cast<uint32_t>(length < 0 ? -static_cast<int32_t>(length) : length);
}

// The offset after the entry at `at` whose length word is `length`.
inline uint32_t entry_end(uint32_t at, int16_t length) { return at + LENGTH_WORD_SIZE + body_size(length); }

// Why the bytes at an entry's start make no entry.
enum class ENTRY_FAULT {
    NONE,
    CUT_LENGTH_WORD,  // the file ends inside the length word
    ZERO_LENGTH,      // a length word of 0: neither a record nor a free block
    PAST_END,         // the body runs past the end of the file
};

struct ENTRY_SPAN {
    ENTRY_FAULT fault;
    bool record;    // the length word is positive: a record slot, else a free block
    uint32_t size;  // the body's bytes
    uint32_t end;   // offset after the body; 0 when there is a fault
};

// The entry at `at` whose length word is `length`, in a file of `file_size`
// bytes. Cannot fail.
inline ENTRY_SPAN entry_span(uint32_t at, int16_t length, uint32_t file_size) {
    const uint32_t size = body_size(length);
    if (length == 0) return {ENTRY_FAULT::ZERO_LENGTH, false, 0, 0};
    if (uint64_t{at} + LENGTH_WORD_SIZE + size > file_size) return {ENTRY_FAULT::PAST_END, length > 0, size, 0};
    return {ENTRY_FAULT::NONE, length > 0, size, entry_end(at, length)};
}

// The entry at `at` of a data file held whole in `file` (`file_size` bytes).
inline ENTRY_SPAN entry_span_in(const uint8_t* file, uint32_t file_size, uint32_t at) {
    if (uint64_t{at} + LENGTH_WORD_SIZE > file_size) return {ENTRY_FAULT::CUT_LENGTH_WORD, false, 0, 0};
    return entry_span(at, static_cast<int16_t>(get_word(file + at)), file_size);
}

constexpr uint32_t NO_OFFSET = UINT32_MAX;

// A sound record: every field its body starts ends with its NUL inside the
// slot. A body that holds fewer fields than the table is sound (the game
// program writes such records) when it ends with a NUL; its missing fields
// are absent. `table_fields_end` is the offset after the NUL that ends the
// table's last field counted from the body's start (NUL bytes past the slot
// may count), or NO_OFFSET when fewer NULs follow; `slot_end` the offset
// after the body. The result is the offset after the record's fields (the
// slot's end for a short record), or NO_OFFSET when a field runs out of the
// slot. Any origin of the offsets will do, the same for both.
inline uint32_t record_fields_end(uint32_t table_fields_end, uint32_t slot_end, bool slot_ends_with_nul) {
    if (table_fields_end <= slot_end) return table_fields_end;
    return slot_ends_with_nul ? slot_end : NO_OFFSET;
}

// The same over a body's `length` bytes: the offset in `body` after the
// record's fields, or NO_OFFSET.
uint32_t body_fields_end(const char* body, uint32_t length, int field_count);
