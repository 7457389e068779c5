/*
 * Encodes and decodes rollback journals in memory; reading and writing the journal file is left to
 * the callers. The append functions build a version 2 header and its records at the end of a byte
 * vector, and journal_seal_header later patches the sealed length in place. journal_parse goes the
 * other way: it picks a parser by the version digit, and both parsers share read_files for the
 * header and read_record for the records. Parsed records keep pointers into the journal's bytes
 * instead of copies. The layout is spelled out once for writing and once for reading, so a change
 * to one side needs the same change to the other.
 */
#include "platform/files/journal_format.h"

#include <algorithm>
#include <cstring>

#include "platform/mix64.h"

namespace {

// "TRVJRNL" and the version's digit.
constexpr char MAGIC_STEM[7] = {'T', 'R', 'V', 'J', 'R', 'N', 'L'};
constexpr size_t MAGIC_SIZE = 8;
// Kind 1, file 1, zeros 2, page 4, count 4, value 8: 20 bytes before the payload.
constexpr size_t RECORD_HEAD = 20;
constexpr size_t CHECKSUM_SIZE = 8;
constexpr size_t FILES_AT = 24;  // version 2; version 1: 16
constexpr size_t HEADER_CHECKSUM_AT = JOURNAL_HEADER_SIZE - CHECKSUM_SIZE;
constexpr uint64_t MAX_FILES = 255;
constexpr uint64_t MAX_NAME = 255;  // a host name's longest

// Lowest byte first whatever the machine's byte order: put(out, 0x1234, 2) appends 34 12. Bits
// above the given width are dropped silently, so callers check ranges first.
void put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put_at(uint8_t* at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t get(const uint8_t* at, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

// Rounds up: 0 gives 0, 512 gives 1, 513 gives 2. The addition would wrap for a count near the top
// of 32 bits; read_record bounds the count by the page size before it calls this.
uint32_t sectors_of(uint32_t count) { return (count + JOURNAL_SECTOR_SIZE - 1) / JOURNAL_SECTOR_SIZE; }

// A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 4097 & 4096 is
// not.
bool plausible_page_size(uint64_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

// The header's fields read one by one from bytes that may end too soon: a
// field that is not all there means a header cut short (`cut`), a field
// that cannot be a journal's means damage.
struct HEADER_READER {
    const uint8_t* base;
    size_t size;   // bytes there are
    size_t limit;  // where the fields must end
    size_t at;
    bool cut;
    bool damaged;
};

// The next field of `bytes` bytes, or false when it is not all there.
bool field(HEADER_READER* reader, int bytes, uint64_t* value) {
    // The limit is tested before the size. A field that crosses the limit is wrong however many
    // bytes there are, and must count as damage rather than as a harmless cut.
    if (reader->at + static_cast<size_t>(bytes) > reader->limit) {
        reader->damaged = true;
        return false;
    }
    if (reader->at + static_cast<size_t>(bytes) > reader->size) {
        reader->cut = true;
        return false;
    }
    *value = get(reader->base + reader->at, bytes);
    reader->at += static_cast<size_t>(bytes);
    return true;
}

// The page size, the file count and the files: false when they end early
// or cannot be a journal's.
bool read_files(HEADER_READER* reader, JOURNAL_CONTENTS* contents) {
    uint64_t page_size = 0, count = 0;
    if (!field(reader, 4, &page_size)) return false;
    if (!plausible_page_size(page_size)) return reader->damaged = true, false;
    contents->page_size = static_cast<uint32_t>(page_size);
    if (!field(reader, 4, &count)) return false;
    if (count == 0 || count > MAX_FILES) return reader->damaged = true, false;
    // The caller must have set the version already, since only version 2 has this field between
    // the count and the files.
    if (contents->version == 2 && !field(reader, 8, &contents->sealed_length)) return false;
    contents->files.clear();
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t length = 0, name_length = 0;
        if (!field(reader, 8, &length) || !field(reader, 2, &name_length)) return false;
        JOURNAL_FILE_ENTRY entry{static_cast<int64_t>(length), {}};
        // The length is read as unsigned and cast, so eight FF bytes become -1, a file that did
        // not exist; anything lower is refused.
        if (entry.original_length < -1 || name_length == 0 || name_length > MAX_NAME)
            return reader->damaged = true, false;
        if (reader->at + name_length > reader->limit) return reader->damaged = true, false;
        if (reader->at + name_length > reader->size) return reader->cut = true, false;
        entry.name.assign(reinterpret_cast<const char*>(reader->base + reader->at), name_length);
        reader->at += name_length;
        contents->files.push_back(std::move(entry));
    }
    return true;
}

// One record at `at`, which must end by `end`: false when it is cut short,
// cannot be a record of this journal, or fails its checksum.
bool read_record(const JOURNAL_CONTENTS& contents, const uint8_t* base, size_t end, size_t at, JOURNAL_RECORD* record,
                 size_t* next) {
    // The smallest record is 28 bytes, head and checksum. This also stops version 1's loop when no
    // bytes remain.
    if (end < at + RECORD_HEAD + CHECKSUM_SIZE) return false;
    const uint8_t* head = base + at;
    record->kind = static_cast<JOURNAL_KIND>(head[0]);
    record->file = head[1];
    record->page = static_cast<uint32_t>(get(head + 4, 4));
    record->count = static_cast<uint32_t>(get(head + 8, 4));
    record->value = get(head + 12, 8);
    // These checks come before any use of the fields: the file number later indexes the file list,
    // and the bounded count keeps the payload size small.
    if (record->kind < JOURNAL_ORIGINAL || record->kind > JOURNAL_LENGTH || record->file >= contents.files.size() ||
        record->count > contents.page_size)
        return false;
    size_t payload = 0;
    if (record->kind == JOURNAL_ORIGINAL) payload = record->count;
    // A write of 1000 bytes covers two sectors, so its payload is 16 bytes. In version 1 the
    // payload stays empty and the checksum sits in the value.
    if (record->kind == JOURNAL_WRITTEN && contents.version == 2) payload = size_t{sectors_of(record->count)} * CHECKSUM_SIZE;
    if (end < at + RECORD_HEAD + payload + CHECKSUM_SIZE) return false;
    const size_t checked = at + RECORD_HEAD + payload;
    if (get(base + checked, 8) != journal_checksum(head, RECORD_HEAD + payload)) return false;
    record->payload = payload > 0 ? head + RECORD_HEAD : nullptr;
    *next = checked + CHECKSUM_SIZE;
    return true;
}

JOURNAL_PARSE parse_version_2(const std::vector<uint8_t>& bytes, JOURNAL_CONTENTS* contents) {
    const uint8_t* base = bytes.data();
    HEADER_READER reader{base, bytes.size(), HEADER_CHECKSUM_AT, MAGIC_SIZE, false, false};
    // A header that merely ends early was never synced whole, so it reports no header; an
    // impossible field reports damage.
    if (!read_files(&reader, contents)) return reader.cut && !reader.damaged ? JOURNAL_NO_HEADER : JOURNAL_DAMAGED;
    const size_t padding_end = std::min(bytes.size(), HEADER_CHECKSUM_AT);
    // Padding is checked as far as it exists, before the size test below, so that a short file
    // with stray bytes there is damaged and not just cut.
    if (!std::all_of(base + reader.at, base + std::max(reader.at, padding_end), [](uint8_t b) { return b == 0; }))
        return JOURNAL_DAMAGED;
    if (bytes.size() < JOURNAL_HEADER_SIZE) return JOURNAL_NO_HEADER;
    if (get(base + HEADER_CHECKSUM_AT, 8) != journal_checksum(base, HEADER_CHECKSUM_AT)) return JOURNAL_DAMAGED;
    const uint64_t sealed = contents->sealed_length;
    if (sealed != 0 && (sealed < JOURNAL_HEADER_SIZE || sealed > bytes.size())) return JOURNAL_DAMAGED;
    contents->records.clear();
    // The sealed length serves as the end for every record, so one that crosses it fails. A sealed
    // length of 0 skips the loop and leaves no records, even if bytes follow the header.
    for (size_t at = JOURNAL_HEADER_SIZE; at < sealed;) {
        JOURNAL_RECORD record{};
        if (!read_record(*contents, base, static_cast<size_t>(sealed), at, &record, &at)) return JOURNAL_DAMAGED;
        contents->records.push_back(record);
    }
    return JOURNAL_WHOLE;
}

JOURNAL_PARSE parse_version_1(const std::vector<uint8_t>& bytes, JOURNAL_CONTENTS* contents) {
    const uint8_t* base = bytes.data();
    // Version 1 headers have no fixed size, hence no limit: running out of bytes can only mean a
    // cut.
    HEADER_READER reader{base, bytes.size(), SIZE_MAX, MAGIC_SIZE, false, false};
    if (!read_files(&reader, contents)) return reader.cut && !reader.damaged ? JOURNAL_NO_HEADER : JOURNAL_DAMAGED;
    if (bytes.size() < reader.at + CHECKSUM_SIZE) return JOURNAL_NO_HEADER;
    if (get(base + reader.at, 8) != journal_checksum(base, reader.at)) return JOURNAL_DAMAGED;
    contents->records.clear();
    for (size_t at = reader.at + CHECKSUM_SIZE;;) {
        JOURNAL_RECORD record{};
        // Without a sealed length, the first record that fails marks the end of the journal and is
        // not an error.
        if (!read_record(*contents, base, bytes.size(), at, &record, &at)) break;
        contents->records.push_back(record);
    }
    return JOURNAL_WHOLE;
}

}  // namespace

// Mixes whole 8-byte words, then the 0 to 7 left over: 20 bytes make two words and a tail of 4.
// The count goes in at both ends, so that runs of zeros of different lengths start from different
// states. Existing journals store these values, so any change to the arithmetic makes them fail
// their checks.
uint64_t journal_checksum(const uint8_t* bytes, uint64_t count) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ count;
    uint64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ mix64(word)) * 0x100000001B3ull;
    }
    uint64_t tail = 0;
    for (uint64_t j = count; j > i; --j) tail = tail << 8 | bytes[j - 1];
    return mix64(h ^ mix64(tail + count));
}

bool journal_append_header(std::vector<uint8_t>& out, uint32_t page_size, uint64_t sealed_length,
                           const std::vector<JOURNAL_FILE_ENTRY>& files) {
    // Room is counted before anything is appended, which keeps `out` untouched on failure. Each
    // file takes 10 bytes plus its name: with 12-byte names, 21 files fit in the 480 bytes
    // available.
    size_t needed = FILES_AT;
    for (const JOURNAL_FILE_ENTRY& file : files) needed += 10 + file.name.size();
    if (files.empty() || files.size() > MAX_FILES || needed > HEADER_CHECKSUM_AT) return false;
    const size_t start = out.size();
    out.insert(out.end(), MAGIC_STEM, MAGIC_STEM + sizeof MAGIC_STEM);
    out.push_back('2');
    put(out, page_size, 4);
    put(out, files.size(), 4);
    put(out, sealed_length, 8);
    for (const JOURNAL_FILE_ENTRY& file : files) {
        put(out, static_cast<uint64_t>(file.original_length), 8);
        put(out, file.name.size(), 2);
        out.insert(out.end(), file.name.begin(), file.name.end());
    }
    out.resize(start + HEADER_CHECKSUM_AT, 0);
    put(out, journal_checksum(out.data() + start, HEADER_CHECKSUM_AT), 8);
    return true;
}

// The checksum covers the sealed length, so it is computed after the new length is in place.
void journal_seal_header(uint8_t* header, uint64_t sealed_length) {
    put_at(header + 16, sealed_length, 8);
    put_at(header + HEADER_CHECKSUM_AT, journal_checksum(header, HEADER_CHECKSUM_AT), 8);
}

void journal_append_record(std::vector<uint8_t>& out, JOURNAL_KIND kind, uint8_t file, uint32_t page,
                           const uint8_t* bytes, uint32_t count, uint64_t value) {
    // `out` may already hold the header and other records; the checksum must start at this record.
    const size_t start = out.size();
    put(out, kind, 1);
    put(out, file, 1);
    put(out, 0, 2);
    put(out, page, 4);
    put(out, count, 4);
    put(out, value, 8);
    if (kind == JOURNAL_ORIGINAL) out.insert(out.end(), bytes, bytes + count);
    if (kind == JOURNAL_WRITTEN) {
        // The last sector may be short: 1300 bytes give checksums over 512, 512 and 276 bytes, the
        // three that sectors_of makes the reader expect.
        for (uint32_t from = 0; from < count; from += JOURNAL_SECTOR_SIZE)
            put(out, journal_checksum(bytes + from, std::min(JOURNAL_SECTOR_SIZE, count - from)), 8);
    }
    put(out, journal_checksum(out.data() + start, out.size() - start), 8);
}

JOURNAL_PARSE journal_parse(const std::vector<uint8_t>& bytes, JOURNAL_CONTENTS* contents) {
    const uint8_t* base = bytes.data();
    const size_t header_bytes = std::min<size_t>(bytes.size(), JOURNAL_HEADER_SIZE);
    // An empty journal also ends here, because all_of is true for no bytes; the comparison below
    // therefore has at least one byte.
    if (std::all_of(base, base + header_bytes, [](uint8_t b) { return b == 0; })) return JOURNAL_NO_HEADER;
    // Compares only the bytes present, so a file cut within the magic passes here and is reported
    // as having no header next.
    if (std::memcmp(base, MAGIC_STEM, std::min(bytes.size(), sizeof MAGIC_STEM)) != 0) return JOURNAL_DAMAGED;
    if (bytes.size() < MAGIC_SIZE) return JOURNAL_NO_HEADER;
    *contents = JOURNAL_CONTENTS{};
    switch (base[sizeof MAGIC_STEM]) {
    case '1':
        contents->version = 1;
        if (const JOURNAL_PARSE parsed = parse_version_1(bytes, contents); parsed != JOURNAL_WHOLE) return parsed;
        // One checksum covers a whole version 1 write, so the page counts as a single sector. The
        // page size is known only after parsing.
        contents->sector_size = contents->page_size;
        return JOURNAL_WHOLE;
    case '2':
        contents->version = 2;
        if (const JOURNAL_PARSE parsed = parse_version_2(bytes, contents); parsed != JOURNAL_WHOLE) return parsed;
        contents->sector_size = JOURNAL_SECTOR_SIZE;
        return JOURNAL_WHOLE;
    }
    return JOURNAL_DAMAGED;
}

// In version 2, sector 2 is read at payload + 16. The sector must start below the record's count,
// as nothing here checks it; version 1 ignores it.
uint64_t journal_written_checksum(const JOURNAL_CONTENTS& journal, const JOURNAL_RECORD& record, uint32_t sector) {
    if (journal.version == 1) return record.value;
    return get(record.payload + size_t{sector} * CHECKSUM_SIZE, 8);
}
