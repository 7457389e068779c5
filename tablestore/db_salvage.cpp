#include "tablestore/db_salvage.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "tablestore/datafile_format.h"

namespace {

const uint8_t* as_bytes(std::string_view bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

// The bytes of the file from `start` on that the walk still looks at, read
// on as it looks further, and the offsets of the NUL bytes among them (from
// the first entry on), for finding where a record's fields end without
// reading it byte by byte at every offset tried. Every look is at or after
// the walk's current entry, so the bytes before it are dropped. A source
// that cannot be read ends the file where it failed (`failed`).
struct WINDOW {
    const DB_BYTE_SOURCE& source;
    uint32_t data_start;
    uint32_t start = 0;
    std::vector<char> bytes;
    std::vector<uint32_t> nuls;
    bool failed = false;

    uint32_t size() const { return failed ? end() : source.size; }
    uint32_t piece() const { return std::max(source.piece, 1u); }
    uint32_t end() const { return start + static_cast<uint32_t>(bytes.size()); }
    char byte(uint32_t offset) const { return bytes[offset - start]; }
    const char* text(uint32_t offset) const { return bytes.data() + (offset - start); }

    // Reads on until the bytes before `to` (or the file's end) are here.
    void reach(uint32_t to) {
        while (end() < to && end() < size()) {
            const uint32_t from = end();
            const uint32_t piece = std::min(this->piece(), size() - from);
            bytes.resize(bytes.size() + piece);
            if (source.read(from, reinterpret_cast<uint8_t*>(bytes.data() + (from - start)), piece) != 1) {
                bytes.resize(from - start);
                failed = true;
                return;
            }
            for (uint32_t at = std::max(from, data_start); at < from + piece; at++)
                if (byte(at) == '\0') nuls.push_back(at);
        }
    }

    // Drops a piece or more at a time.
    void drop_before(uint32_t at) {
        const uint32_t until = std::min(at, end());
        if (until - start < piece()) return;
        bytes.erase(bytes.begin(), bytes.begin() + (until - start));
        const auto kept_nul = std::lower_bound(nuls.begin(), nuls.end(), until);
        if (kept_nul != nuls.begin()) nuls.erase(nuls.begin(), kept_nul);
        start = until;
    }

    // The offset after the NUL of the `count`th field starting at `from`
    // (`from` itself for no field), NO_OFFSET when fewer NULs follow.
    uint32_t after(uint32_t from, uint16_t count) {
        if (count == 0) return from;
        for (;;) {
            const auto first = std::lower_bound(nuls.begin(), nuls.end(), from);
            const auto last_index = static_cast<size_t>(first - nuls.begin()) + count - 1;
            if (last_index < nuls.size()) return nuls[last_index] + 1;
            if (end() >= size()) return NO_OFFSET;
            reach(end() + 1);
        }
    }
};

struct ENTRY {
    bool sound;
    bool record;
    bool strict;       // a record holding all its fields and at most RECORD_SLACK bytes more, or a free block
    uint32_t end;      // offset after the entry
    uint32_t fields;   // records: offset after the last field's NUL (or the slot's end, for a short record)
    std::string why;   // when not sound
};

struct WALK {
    WINDOW window;
    uint16_t field_count;

    uint32_t size() const { return window.size(); }

    // The entry at `at` as the table store reads it (datafile_format.h).
    ENTRY entry_at(uint32_t at) {
        window.reach(at + LENGTH_WORD_SIZE);
        if (at > size()) return {false, false, false, 0, 0, ""};  // unread: the walk stops there
        // The span's offsets counted from `at`.
        ENTRY_SPAN span = entry_span_in(reinterpret_cast<const uint8_t*>(window.text(at)), size() - at, 0);
        span.end += at;
        switch (span.fault) {
        case ENTRY_FAULT::CUT_LENGTH_WORD:
            return {false, false, false, 0, 0, "a length word cut by the end of the file"};
        case ENTRY_FAULT::ZERO_LENGTH:
            return {false, false, false, 0, 0, "length word 0"};
        case ENTRY_FAULT::PAST_END:
            return {false, false, false, 0, 0,
                    std::string(span.record ? "a record" : "a free block") + " of " + std::to_string(span.size) +
                        " bytes runs past the end of the file"};
        case ENTRY_FAULT::NONE:
            break;
        }
        window.reach(span.end);
        if (span.end > size()) return {false, false, false, 0, 0, ""};
        if (!span.record) return {true, false, true, span.end, 0, ""};
        const uint32_t table_fields_end = window.after(at + LENGTH_WORD_SIZE, field_count);
        const uint32_t fields = record_fields_end(table_fields_end, span.end, window.byte(span.end - 1) == '\0');
        if (fields == NO_OFFSET) {
            return {false, false, false, 0, 0,
                    "the fields of a record of " + std::to_string(span.size) + " bytes do not end in its slot"};
        }
        const bool strict = table_fields_end <= span.end && span.end - fields <= RECORD_SLACK;
        return {true, true, strict, span.end, fields, ""};
    }

    bool followed_soundly(uint32_t at) { return at == size() || (at < size() && entry_at(at).sound); }

    // The end of the file, or a record holding its fields and at most
    // RECORD_SLACK bytes more, as the table store writes them (or, when
    // `free_block_too`, a free block): two bytes of text read as a length
    // word almost never fit the fields after them so.
    bool strict_or_end(uint32_t at, bool free_block_too) {
        if (at == size()) return true;
        if (at > size()) return false;
        const ENTRY entry = entry_at(at);
        return entry.sound && entry.strict && (entry.record || free_block_too);
    }

    // The next offset from `from`, below `limit`, where a strict record starts
    // that is followed by a sound entry or by the end of the file; `limit`
    // when there is none. A free block is never where the walk finds the
    // entries again: any length word with its top bit set reads as one, and
    // a free block passed over is not lost (the rebuild drops them).
    uint32_t next_sound_start(uint32_t from, uint32_t limit) {
        for (uint32_t at = from; at < limit && at + LENGTH_WORD_SIZE <= size(); at++) {
            const ENTRY entry = entry_at(at);
            if (entry.sound && entry.record && entry.strict && followed_soundly(entry.end)) return at;
        }
        return limit;
    }

    // A record at `at` whose length word is wrong, when its fields end
    // within RECORD_SLACK bytes of a strict record or the end of the file and
    // no strict record starts among them (they would then be the remains of
    // damaged records before it): the offset after its fields, and where
    // the walk goes on. Only a strict record vouches for the place: at almost
    // any offset in text a length word of thousands of bytes holds the
    // fields of some record, and one ends on a record's start about as often
    // as records start, so a weaker test would let a wrong length word
    // swallow the records in its slot.
    std::optional<std::pair<uint32_t, uint32_t>> kept_despite_length_word(uint32_t at) {
        const uint32_t fields = window.after(at + LENGTH_WORD_SIZE, field_count);
        if (fields == NO_OFFSET) return std::nullopt;
        for (uint32_t left_over = 0; left_over <= RECORD_SLACK; left_over++) {
            if (!strict_or_end(fields + left_over, false)) continue;
            // Each offset is searched once: the search ends at those fields,
            // or covers the stretch that is skipped.
            if (next_sound_start(at + 1, fields) != fields || window.failed) return std::nullopt;
            return std::make_pair(fields, fields + left_over);
        }
        return std::nullopt;
    }
};

// The field values of a record whose fields are the `length` bytes at
// `body`, as db_kept_record_values gives them.
void record_values(const char* body, uint32_t length, uint16_t field_count, std::vector<const char*>& values) {
    values.clear();
    for (uint32_t at = 0; at < length && values.size() < field_count;
         at += static_cast<uint32_t>(std::strlen(body + at)) + 1)
        values.push_back(body + at);
    values.resize(field_count, "");
    values.push_back(nullptr);
}

}  // namespace

DB_SOUND_HEADER db_sound_header(std::string_view bytes) {
    const DB_SOUND_HEADER unsound{false, {}, 0};
    if (bytes.size() < DATA_HEADER_SIZE) return unsound;
    const DATA_HEADER header = parse_data_header(as_bytes(bytes));
    if (header.field_count <= 0 || header.names_size == 0 || DATA_HEADER_SIZE + header.names_size > bytes.size())
        return unsound;
    const std::string_view block = bytes.substr(DATA_HEADER_SIZE, header.names_size);
    if (block.back() != '\0' || std::count(block.begin(), block.end(), '\0') != header.field_count) return unsound;
    DB_SOUND_HEADER sound{true, {}, data_start_after(header.names_size)};
    for (size_t at = 0; at < block.size(); at = block.find('\0', at) + 1)
        sound.names.emplace_back(block.substr(at, block.find('\0', at) - at));
    return sound;
}

uint32_t db_data_start_for(FIELDLIST names) {
    uint32_t names_size = 0;
    for (FIELDLIST name = names; *name != nullptr; name++) names_size += static_cast<uint32_t>(std::strlen(*name)) + 1;
    return data_start_after(names_size);
}

int db_salvage_walk(const DB_BYTE_SOURCE& source, uint32_t data_start, uint16_t field_count,
                    const KEPT_RECORD_VISIT& visit, SALVAGE& salvage) {
    salvage = SALVAGE{0, {}, {}, 0};
    WALK walk{WINDOW{source, data_start, 0, {}, {}, false}, field_count};
    std::vector<const char*> values;
    const auto keep = [&](const KEPT_RECORD& record) {
        record_values(walk.window.text(record.body), record.end - record.body, field_count, values);
        salvage.kept++;
        return visit(record, values.data());
    };
    uint32_t at = data_start;
    while (at < walk.size()) {
        walk.window.drop_before(at);
        ENTRY entry = walk.entry_at(at);
        if (walk.window.failed) break;
        // A slot far longer than its fields (the table store leaves at most
        // RECORD_SLACK bytes) is taken as it stands only when a strict record
        // follows it and its fields cannot be kept as a record whose length
        // word is wrong, which passes nothing over; else its length word is
        // wrong.
        std::optional<std::pair<uint32_t, uint32_t>> kept;
        const bool slack = entry.sound && entry.record && !entry.strict && entry.fields < entry.end;
        if (slack) {
            kept = walk.kept_despite_length_word(at);
            if (kept || !walk.strict_or_end(entry.end, false)) {
                entry = {false, false, false, 0, 0,
                         "a length word of " + std::to_string(entry.end - at - LENGTH_WORD_SIZE) +
                             " bytes for fields of " + std::to_string(entry.fields - at - LENGTH_WORD_SIZE)};
            }
        }
        // A free block is taken as it stands when a strict entry or the end
        // of the file follows it (free blocks too large to merge lie side by
        // side): a record's length word damaged so that its top bit is set
        // reads as a free block of thousands of bytes, which would swallow
        // the records in it.
        if (entry.sound && !entry.record && !walk.strict_or_end(entry.end, true)) {
            entry = {false, false, false, 0, 0,
                     "a free block of " + std::to_string(entry.end - at - LENGTH_WORD_SIZE) +
                         " bytes followed by no whole entry"};
        }
        if (entry.sound) {
            if (entry.record && !keep({at, at + LENGTH_WORD_SIZE, entry.fields})) return 0;
            if (!entry.record) salvage.free_blocks++;
            at = entry.end;
            continue;
        }
        if (!slack) kept = walk.kept_despite_length_word(at);
        if (walk.window.failed) break;
        if (kept) {
            salvage.skipped.push_back(
                {at, 0, entry.why + "; the fields after it read as a whole record and were kept"});
            if (!keep({at, at + LENGTH_WORD_SIZE, kept->first})) return 0;
            at = kept->second;
            continue;
        }
        const uint32_t next = walk.next_sound_start(at + 1, walk.size());
        if (walk.window.failed) break;
        salvage.skipped.push_back({at, next - at, entry.why});
        at = next;
    }
    return walk.window.failed ? -1 : 1;
}

SALVAGE db_salvage_records(std::string_view bytes, uint32_t data_start, uint16_t field_count) {
    const auto size = static_cast<uint32_t>(bytes.size());
    const DB_BYTE_SOURCE source{size, size, [&](uint32_t offset, uint8_t* buffer, uint32_t piece) {
                                    std::memcpy(buffer, bytes.data() + offset, piece);
                                    return 1;
                                }};
    SALVAGE salvage;
    std::vector<KEPT_RECORD> records;
    db_salvage_walk(source, data_start, field_count, [&](const KEPT_RECORD& record, const char* const*) {
        records.push_back(record);
        return true;
    }, salvage);
    salvage.records = std::move(records);
    return salvage;
}

std::vector<const char*> db_kept_record_values(std::string_view bytes, const KEPT_RECORD& record,
                                               uint16_t field_count) {
    std::vector<const char*> values;
    record_values(bytes.data() + record.body, record.end - record.body, field_count, values);
    return values;
}
