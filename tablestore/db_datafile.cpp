// The data file's reads and writes: header, length words and record bodies,
// in the format of datafile_format.h.
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "platform/files/dos_file.h"
#include "tablestore/datafile_format.h"
#include "tablestore/db_internal.h"

namespace {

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

}  // namespace

int write_data_header(int file, FIELDLIST names) {
    if (!seek_to(file, DATA_HEADER_SIZE)) return db_fail(DBE_DATA_IO);
    uint32_t names_size = 0;
    int32_t count = 0;
    for (; names[count] != nullptr; ++count) {
        const uint32_t length = static_cast<uint32_t>(std::strlen(names[count])) + 1;
        names_size += length;
        if (names_size > 0xFFFF || count >= INT16_MAX) return db_fail(DBE_DATA_IO);
        if (!write_exactly(file, names[count], length)) return db_fail(DBE_DATA_IO);
    }
    uint8_t header[DATA_HEADER_SIZE];
    put_data_header(header, {static_cast<uint16_t>(names_size), static_cast<int16_t>(count)});
    if (!seek_to(file, 0) || !write_exactly(file, header, DATA_HEADER_SIZE)) return db_fail(DBE_DATA_IO);
    return 1;
}

// The arrays are owned by the table as soon as they exist, so that closing
// the table releases them whatever step failed.
int read_data_header(DBTABLE* table) {
    uint8_t header[DATA_HEADER_SIZE];
    if (!seek_to(table->data_fd, 0) || !read_exactly(table->data_fd, header, DATA_HEADER_SIZE))
        return db_fail(DBE_DATA_IO);
    const DATA_HEADER stored = parse_data_header(header);
    const uint16_t names_size = stored.names_size;
    const int16_t field_count = stored.field_count;
    if (field_count < 0) return db_fail(DBE_DATA_IO);
    table->field_count = field_count;
    table->field_names = static_cast<char**>(std::calloc(field_count + 1, sizeof(char*)));
    table->names_block = static_cast<char*>(std::malloc(names_size + 1u));
    if (table->field_names == nullptr || table->names_block == nullptr) return db_fail(DBE_NO_MEMORY);
    if (!read_exactly(table->data_fd, table->names_block, names_size)) return db_fail(DBE_DATA_IO);
    table->names_block[names_size] = '\0';
    if (count_fields(table->names_block, names_size) < field_count) return db_fail(DBE_DATA_IO);
    table->data_start = data_start_after(names_size);
    split_fields(table->names_block, names_size, table->field_names, field_count);
    return 1;
}

int read_length_word(int file, uint32_t position, int16_t* length) {
    uint8_t word[LENGTH_WORD_SIZE];
    if (!seek_to(file, position) || !read_exactly(file, word, LENGTH_WORD_SIZE)) {
        *length = 0;
        return db_fail(DBE_DATA_IO);
    }
    *length = static_cast<int16_t>(get_word(word));
    return 1;
}

int write_length_word(int file, uint32_t position, int16_t value) {
    uint8_t word[LENGTH_WORD_SIZE];
    put_word(word, static_cast<uint16_t>(value));
    if (!seek_to(file, position) || !write_exactly(file, word, LENGTH_WORD_SIZE)) return db_fail(DBE_DATA_IO);
    return 1;
}

// The length word and every field go out in one write; the bytes on disk are
// those of one write per piece.
int write_record_at(int file, uint32_t position, int16_t length, int count, const char* const* values,
                    const uint16_t* lengths) {
    uint32_t total = LENGTH_WORD_SIZE;
    for (int i = 0; i < count; ++i) total += lengths[i];
    uint8_t local[RECORD_WRITE_BUFFER_SIZE];
    uint8_t* bytes = total <= sizeof local ? local : static_cast<uint8_t*>(std::malloc(total));
    if (bytes == nullptr) return db_fail(DBE_NO_MEMORY);
    put_word(bytes, static_cast<uint16_t>(length));
    uint32_t at = LENGTH_WORD_SIZE;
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
    if (size < LENGTH_WORD_SIZE) {
        int16_t length = 0;
        if (read_length_word(file, position, &length) != 1) return -1;
        return length < 0 ? db_fail(DBE_DATA_IO) : 0;
    }
    if (!seek_to(file, position)) return db_fail(DBE_DATA_IO);
    const int32_t got = dos_read(file, buffer, size);
    if (got < LENGTH_WORD_SIZE) return db_fail(DBE_DATA_IO);
    const int16_t length = static_cast<int16_t>(get_word(reinterpret_cast<const uint8_t*>(buffer)));
    if (length < 0) return db_fail(DBE_DATA_IO);
    const int32_t wanted = length < size - 1 ? length : size - 1;
    const int32_t have = got - LENGTH_WORD_SIZE < wanted ? got - LENGTH_WORD_SIZE : wanted;
    std::memmove(buffer, buffer + LENGTH_WORD_SIZE, static_cast<size_t>(have));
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
        // Many fields are empty (unused question lines, key words): no call
        // for those.
        char* nul = *at == '\0' ? at : static_cast<char*>(std::memchr(at, '\0', static_cast<size_t>(count)));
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

uint32_t body_fields_end(const char* body, uint32_t length, int field_count) {
    uint32_t table_fields_end = field_count == 0 ? 0 : NO_OFFSET;
    int fields = 0;
    for (uint32_t i = 0; i < length && table_fields_end == NO_OFFSET; ++i)
        if (body[i] == '\0' && ++fields == field_count) table_fields_end = i + 1;
    return record_fields_end(table_fields_end, length, length > 0 && body[length - 1] == '\0');
}

// The slot must be a record (positive length word) whose fields are all
// terminated (body_fields_end); fields it does not hold are null.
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
    if (!whole || body_fields_end(bytes, static_cast<uint32_t>(length), field_count) == NO_OFFSET) {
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
