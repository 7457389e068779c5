#include "platform/files/journal_format.h"

#include <cstring>

namespace {

constexpr char MAGIC[8] = {'T', 'R', 'V', 'J', 'R', 'N', 'L', '1'};
constexpr size_t RECORD_HEAD = 20;

void put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t get(const uint8_t* at, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

uint64_t mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

}  // namespace

uint64_t journal_checksum(const uint8_t* bytes, uint64_t count) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ count;
    uint64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ mix(word)) * 0x100000001B3ull;
    }
    uint64_t tail = 0;
    for (uint64_t j = count; j > i; --j) tail = tail << 8 | bytes[j - 1];
    return mix(h ^ mix(tail + count));
}

void journal_append_header(std::vector<uint8_t>& out, uint32_t page_size, const std::vector<JOURNAL_FILE_ENTRY>& files) {
    const size_t start = out.size();
    out.insert(out.end(), MAGIC, MAGIC + sizeof MAGIC);
    put(out, page_size, 4);
    put(out, files.size(), 4);
    for (const JOURNAL_FILE_ENTRY& file : files) {
        put(out, static_cast<uint64_t>(file.original_length), 8);
        put(out, file.name.size(), 2);
        out.insert(out.end(), file.name.begin(), file.name.end());
    }
    put(out, journal_checksum(out.data() + start, out.size() - start), 8);
}

void journal_append_record(std::vector<uint8_t>& out, JOURNAL_KIND kind, uint8_t file, uint32_t page,
                           const uint8_t* payload, uint32_t count, uint64_t value) {
    const size_t start = out.size();
    put(out, kind, 1);
    put(out, file, 1);
    put(out, 0, 2);
    put(out, page, 4);
    put(out, count, 4);
    put(out, value, 8);
    if (kind == JOURNAL_ORIGINAL) out.insert(out.end(), payload, payload + count);
    put(out, journal_checksum(out.data() + start, out.size() - start), 8);
}

bool journal_parse(const std::vector<uint8_t>& bytes, JOURNAL_CONTENTS* contents) {
    const uint8_t* base = bytes.data();
    const size_t size = bytes.size();
    if (size < 16 || std::memcmp(base, MAGIC, sizeof MAGIC) != 0) return false;
    contents->page_size = static_cast<uint32_t>(get(base + 8, 4));
    const uint64_t file_count = get(base + 12, 4);
    if (file_count > 255) return false;
    size_t at = 16;
    contents->files.clear();
    for (uint64_t i = 0; i < file_count; ++i) {
        if (size < at + 10) return false;
        JOURNAL_FILE_ENTRY entry;
        entry.original_length = static_cast<int64_t>(get(base + at, 8));
        const auto name_length = static_cast<size_t>(get(base + at + 8, 2));
        at += 10;
        if (size < at + name_length) return false;
        entry.name.assign(reinterpret_cast<const char*>(base + at), name_length);
        at += name_length;
        contents->files.push_back(entry);
    }
    if (size < at + 8 || get(base + at, 8) != journal_checksum(base, at)) return false;
    at += 8;
    contents->records.clear();
    while (size >= at + RECORD_HEAD + 8) {
        const uint8_t* head = base + at;
        JOURNAL_RECORD record{};
        record.kind = static_cast<JOURNAL_KIND>(head[0]);
        record.file = head[1];
        record.page = static_cast<uint32_t>(get(head + 4, 4));
        record.count = static_cast<uint32_t>(get(head + 8, 4));
        record.value = get(head + 12, 8);
        const size_t payload = record.kind == JOURNAL_ORIGINAL ? record.count : 0;
        if (record.kind < JOURNAL_ORIGINAL || record.kind > JOURNAL_LENGTH || record.file >= file_count ||
            record.count > contents->page_size || size < at + RECORD_HEAD + payload + 8)
            break;
        const size_t end = at + RECORD_HEAD + payload;
        if (get(base + end, 8) != journal_checksum(head, RECORD_HEAD + payload)) break;
        record.payload = payload > 0 ? head + RECORD_HEAD : nullptr;
        contents->records.push_back(record);
        at = end + 8;
    }
    return true;
}
