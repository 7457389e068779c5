// The data file: header, length words and record bodies.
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
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "platform/files/dos_file.h"
#include "tablestore/db_internal.h"

namespace {

constexpr uint32_t HEADER_SIZE = 4;
// Records up to this size (length word included) are gathered on the stack.
constexpr size_t RECORD_WRITE_BUFFER_SIZE = 1024;

// Positions are unsigned 32-bit and DOS offsets signed: one above 2^31 - 1
// is beyond any file, and its cast would read as the seek's failure (-1) or
// as a position before the file's start.
bool seek_to(int file, uint32_t position) {
    return position <= INT32_MAX &&
           dos_seek(file, static_cast<int32_t>(position), DOS_SEEK_SET) == static_cast<int32_t>(position);
}

bool write_exactly(int file, const void* bytes, uint32_t count) {
    return count <= 0xFFFF && dos_write(file, bytes, static_cast<uint16_t>(count)) == static_cast<int32_t>(count);
}

bool read_exactly(int file, void* bytes, uint32_t count) {
    return count <= 0xFFFF && dos_read(file, bytes, static_cast<uint16_t>(count)) == static_cast<int32_t>(count);
}

void put_u16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t get_u16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

}  // namespace

int write_data_header(int file, FIELDLIST names) {
    if (!seek_to(file, HEADER_SIZE)) return db_fail(DBE_DATA_IO);
    uint32_t names_size = 0;
    int32_t count = 0;
    for (; names[count] != nullptr; ++count) {
        const uint32_t length = static_cast<uint32_t>(std::strlen(names[count])) + 1;
        names_size += length;
        if (names_size > 0xFFFF || count >= INT16_MAX) return db_fail(DBE_DATA_IO);
        if (!write_exactly(file, names[count], length)) return db_fail(DBE_DATA_IO);
    }
    uint8_t header[HEADER_SIZE];
    put_u16(header, static_cast<uint16_t>(names_size));
    put_u16(header + 2, static_cast<uint16_t>(count));
    if (!seek_to(file, 0) || !write_exactly(file, header, HEADER_SIZE)) return db_fail(DBE_DATA_IO);
    return 1;
}

// The arrays are owned by the table as soon as they exist, so that closing
// the table releases them whatever step failed.
int read_data_header(DBTABLE* table) {
    uint8_t header[HEADER_SIZE];
    if (!seek_to(table->data_fd, 0) || !read_exactly(table->data_fd, header, HEADER_SIZE))
        return db_fail(DBE_DATA_IO);
    const uint16_t names_size = get_u16(header);
    const int16_t field_count = static_cast<int16_t>(get_u16(header + 2));
    if (field_count < 0) return db_fail(DBE_DATA_IO);
    table->field_count = field_count;
    table->field_names = static_cast<char**>(std::calloc(field_count + 1, sizeof(char*)));
    table->names_block = static_cast<char*>(std::malloc(names_size + 1u));
    if (table->field_names == nullptr || table->names_block == nullptr) return db_fail(DBE_NO_MEMORY);
    if (!read_exactly(table->data_fd, table->names_block, names_size)) return db_fail(DBE_DATA_IO);
    table->names_block[names_size] = '\0';
    if (count_fields(table->names_block, names_size) < field_count) return db_fail(DBE_DATA_IO);
    table->data_start = HEADER_SIZE + names_size;
    split_fields(table->names_block, names_size, table->field_names, field_count);
    return 1;
}

int read_length_word(int file, uint32_t position, int16_t* length) {
    uint8_t word[2];
    if (!seek_to(file, position) || !read_exactly(file, word, 2)) {
        *length = 0;
        return db_fail(DBE_DATA_IO);
    }
    *length = static_cast<int16_t>(get_u16(word));
    return 1;
}

int write_length_word(int file, uint32_t position, int16_t value) {
    uint8_t word[2];
    put_u16(word, static_cast<uint16_t>(value));
    if (!seek_to(file, position) || !write_exactly(file, word, 2)) return db_fail(DBE_DATA_IO);
    return 1;
}

// The length word and every field go out in one write; the bytes on disk are
// those of one write per piece.
int write_record_at(int file, uint32_t position, int16_t length, int count, const char* const* values,
                    const uint16_t* lengths) {
    uint32_t total = 2;
    for (int i = 0; i < count; ++i) total += lengths[i];
    uint8_t local[RECORD_WRITE_BUFFER_SIZE];
    uint8_t* bytes = total <= sizeof local ? local : static_cast<uint8_t*>(std::malloc(total));
    if (bytes == nullptr) return db_fail(DBE_NO_MEMORY);
    put_u16(bytes, static_cast<uint16_t>(length));
    uint32_t at = 2;
    for (int i = 0; i < count; ++i) {
        std::memcpy(bytes + at, values[i], lengths[i]);
        at += lengths[i];
    }
    const bool written = seek_to(file, position) && write_exactly(file, bytes, total);
    if (bytes != local) std::free(bytes);
    return written ? 1 : db_fail(DBE_DATA_IO);
}

int32_t read_record_bytes(int file, uint16_t count, char* buffer) {
    if (!read_exactly(file, buffer, count)) return db_fail(DBE_DATA_IO);
    return count;
}

int32_t read_record_into(int file, uint32_t position, char* buffer, uint16_t size) {
    if (size < 2) {
        int16_t length = 0;
        if (read_length_word(file, position, &length) != 1) return -1;
        return length < 0 ? db_fail(DBE_DATA_IO) : 0;
    }
    if (!seek_to(file, position)) return db_fail(DBE_DATA_IO);
    const int32_t got = dos_read(file, buffer, size);
    if (got < 2) return db_fail(DBE_DATA_IO);
    const int16_t length = static_cast<int16_t>(get_u16(reinterpret_cast<const uint8_t*>(buffer)));
    if (length < 0) return db_fail(DBE_DATA_IO);
    const int32_t wanted = length < size - 1 ? length : size - 1;
    const int32_t have = got - 2 < wanted ? got - 2 : wanted;
    std::memmove(buffer, buffer + 2, static_cast<size_t>(have));
    if (have == wanted) return wanted;
    // The first read stopped inside the body: at the end of the file (the
    // record runs past it), or at the end of the buffer, where the file now
    // stands right before the body's next byte.
    if (got < size || !read_exactly(file, buffer + have, static_cast<uint32_t>(wanted - have)))
        return db_fail(DBE_DATA_IO);
    return wanted;
}

// Never looks past buffer[count - 1]: a field whose NUL lies beyond runs to
// buffer[count], where the caller has put a NUL.
void split_fields(char* buffer, int32_t count, char** values, int field_count) {
    int i = 0;
    char* at = buffer;
    while (i < field_count && count > 0) {
        values[i++] = at;
        char* nul = static_cast<char*>(std::memchr(at, '\0', static_cast<size_t>(count)));
        if (nul == nullptr) {
            at += count;
            count = 0;
        } else {
            count -= static_cast<int32_t>(nul - at + 1);
            at = nul + 1;
        }
    }
    for (; i <= field_count; ++i) values[i] = nullptr;
}

int count_fields(const char* buffer, int32_t count) {
    int fields = 0;
    for (int32_t i = 0; i < count; ++i)
        if (buffer[i] == '\0') ++fields;
    return fields;
}

void release_record_slot() {
    std::free(record_slot.bytes);
    std::free(record_slot.values);
    record_slot = {nullptr, 0, nullptr};
}

// Every field a record body starts must end with its NUL inside the slot. A
// body that holds fewer fields than the table is sound (the game program
// writes such records): its missing fields come back null.
static bool fields_terminated(const char* bytes, int32_t length, int field_count) {
    int fields = 0;
    for (int32_t i = 0; i < length && fields < field_count; ++i)
        if (bytes[i] == '\0') ++fields;
    return fields == field_count || length == 0 || bytes[length - 1] == '\0';
}

// The slot must be a record (positive length word) whose fields are all
// terminated; fields it does not hold are null.
RECORD_SLOT* load_record(int file, uint32_t position, int field_count) {
    release_record_slot();
    int16_t length = 0;
    if (read_length_word(file, position, &length) != 1) return nullptr;
    if (length <= 0) {
        db_errno = DBE_DATA_IO;
        return nullptr;
    }
    char* bytes = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    char** values = static_cast<char**>(std::calloc(field_count + 1, sizeof(char*)));
    if (bytes == nullptr || values == nullptr) {
        std::free(bytes);
        std::free(values);
        db_errno = DBE_NO_MEMORY;
        return nullptr;
    }
    const bool whole = read_record_bytes(file, static_cast<uint16_t>(length), bytes) == length;
    if (whole) bytes[length] = '\0';
    if (!whole || !fields_terminated(bytes, length, field_count)) {
        std::free(bytes);
        std::free(values);
        db_errno = DBE_DATA_IO;
        return nullptr;
    }
    split_fields(bytes, length, values, field_count);
    record_slot = {bytes, static_cast<uint16_t>(length), values};
    return &record_slot;
}

int32_t record_lengths(const DBTABLE* table, const char* const* values, uint16_t* lengths) {
    int32_t total = 0;
    for (int i = 0; i < table->field_count; ++i) {
        if (values[i] == nullptr) return db_fail(DBE_NO_SUCH_FIELD);
        const size_t length = std::strlen(values[i]) + 1;
        if (length > static_cast<size_t>(MAX_SLOT_SIZE) || total + static_cast<int32_t>(length) > MAX_SLOT_SIZE)
            return db_fail(DBE_DATA_IO);
        lengths[i] = static_cast<uint16_t>(length);
        total += static_cast<int32_t>(length);
    }
    return total;
}
