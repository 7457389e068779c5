#include "tools/trivia-db/repair/salvage.h"

#include <algorithm>
#include <optional>

#include "platform/ascii_case.h"
#include "tools/trivia-db/import/input_file.h"

namespace {

constexpr uint32_t HEADER_BYTES = 4;
// A record may hold up to this many bytes after its last field's NUL (the
// table store gives a record a whole slot when at most 2 bytes are left).
constexpr uint32_t MOST_LEFT_OVER = 2;

uint16_t word_at(std::string_view bytes, uint32_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// The names of a header whose counts agree with its bytes: `count` names,
// each ending with its NUL, filling the names block exactly.
std::optional<std::vector<std::string>> sound_header_names(std::string_view bytes) {
    if (bytes.size() < HEADER_BYTES) return std::nullopt;
    const uint16_t names_size = word_at(bytes, 0);
    const auto count = static_cast<int16_t>(word_at(bytes, 2));
    if (count <= 0 || names_size == 0 || HEADER_BYTES + names_size > bytes.size()) return std::nullopt;
    const std::string_view block = bytes.substr(HEADER_BYTES, names_size);
    if (block.back() != '\0' || std::count(block.begin(), block.end(), '\0') != count) return std::nullopt;
    std::vector<std::string> names;
    for (size_t at = 0; at < block.size(); at = block.find('\0', at) + 1)
        names.emplace_back(block.substr(at, block.find('\0', at) - at));
    return names;
}

uint32_t names_size_of(const TABLE_SCHEMA& schema) {
    uint32_t size = 0;
    for (int f = 0; f < schema.field_count; f++)
        size += static_cast<uint32_t>(std::string_view(schema.fields[f]).size()) + 1;
    return size;
}

std::vector<std::string> schema_names(const TABLE_SCHEMA& schema) {
    return std::vector<std::string>(schema.fields, schema.fields + schema.field_count);
}

DATA_LAYOUT known_table_layout(std::string_view bytes, const TABLE_SCHEMA& schema) {
    const auto count = static_cast<uint16_t>(schema.field_count);
    const std::optional<std::vector<std::string>> stored = sound_header_names(bytes);
    if (!stored) {
        return {HEADER_BYTES + names_size_of(schema), count, schema_names(schema),
                "its header was damaged; the field names of " + std::string(schema.name) + " were written", ""};
    }
    if (stored->size() != count) {
        return {0, 0, {}, "",
                "its header names " + std::to_string(stored->size()) + " fields, the table " + schema.name + " has " +
                    std::to_string(count) + ": it is not a data file of " + schema.name};
    }
    const uint32_t data_start = HEADER_BYTES + word_at(bytes, 0);
    for (size_t f = 0; f < stored->size(); f++) {
        if (!ascii_same_ignoring_case((*stored)[f], schema.fields[f])) {
            return {data_start, count, schema_names(schema),
                    "its field " + std::to_string(f + 1) + " was named " +
                        quoted_for_message((*stored)[f]) + "; the field names of " + schema.name +
                        " were written",
                    ""};
        }
    }
    return {data_start, count, *stored, "", ""};
}

// Offsets of the NUL bytes of the entries, for finding where a record's
// fields end without reading it byte by byte at every offset tried.
struct FIELD_ENDS {
    std::vector<uint32_t> nuls;

    // The offset after the NUL of the `count`th field starting at `from`.
    std::optional<uint32_t> after(uint32_t from, uint16_t count) const {
        const auto first = std::lower_bound(nuls.begin(), nuls.end(), from);
        const auto last_index = static_cast<size_t>(first - nuls.begin()) + count - 1;
        if (count == 0 || last_index >= nuls.size()) return std::nullopt;
        return nuls[last_index] + 1;
    }
};

struct ENTRY {
    bool sound;
    bool record;
    bool strict;       // a record holding all its fields and at most MOST_LEFT_OVER bytes more, or a free block
    uint32_t end;      // offset after the entry
    uint32_t fields;   // records: offset after the last field's NUL (or the slot's end, for a short record)
    std::string why;   // when not sound
};

struct WALK {
    std::string_view bytes;
    uint16_t field_count;
    FIELD_ENDS ends;

    uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }

    // The entry at `at` as the table store reads it: a record's fields all
    // end in its slot, or the slot holds fewer fields, all of them ended.
    ENTRY entry_at(uint32_t at) const {
        if (at + 2 > size()) return {false, false, false, 0, 0, "a length word cut by the end of the file"};
        const auto length = static_cast<int16_t>(word_at(bytes, at));
        if (length == 0) return {false, false, false, 0, 0, "length word 0"};
        const auto magnitude = static_cast<uint32_t>(length < 0 ? -static_cast<int32_t>(length) : length);
        const uint32_t end = at + 2 + magnitude;
        if (end > size()) {
            return {false, false, false, 0, 0,
                    std::string(length < 0 ? "a free block" : "a record") + " of " + std::to_string(magnitude) +
                        " bytes runs past the end of the file"};
        }
        if (length < 0) return {true, false, true, end, 0, ""};
        const std::optional<uint32_t> fields = ends.after(at + 2, field_count);
        if (fields && *fields <= end) return {true, true, end - *fields <= MOST_LEFT_OVER, end, *fields, ""};
        if (bytes[end - 1] == '\0') return {true, true, false, end, end, ""};
        return {false, false, false, 0, 0,
                "the fields of a record of " + std::to_string(magnitude) + " bytes do not end in its slot"};
    }

    bool followed_soundly(uint32_t at) const { return at == size() || (at < size() && entry_at(at).sound); }

    // The next offset from `from`, below `limit`, where a strict entry starts
    // that is followed by a sound one or by the end of the file; `limit` when
    // there is none.
    uint32_t next_sound_start(uint32_t from, uint32_t limit) const {
        for (uint32_t at = from; at < limit && at + 2 <= size(); at++) {
            const ENTRY entry = entry_at(at);
            if (entry.sound && entry.strict && followed_soundly(entry.end)) return at;
        }
        return limit;
    }

    // A record at `at` whose length word is wrong, when its fields end
    // within reach of a sound entry or the end of the file: the offset after
    // its fields, and where the walk goes on.
    std::optional<std::pair<uint32_t, uint32_t>> fields_despite_length_word(uint32_t at) const {
        const std::optional<uint32_t> fields = ends.after(at + 2, field_count);
        if (!fields) return std::nullopt;
        for (uint32_t left_over = 0; left_over <= MOST_LEFT_OVER; left_over++)
            if (followed_soundly(*fields + left_over)) return std::make_pair(*fields, *fields + left_over);
        return std::nullopt;
    }
};

}  // namespace

DATA_LAYOUT data_layout(std::string_view bytes, const TABLE_SCHEMA* schema) {
    if (schema != nullptr) return known_table_layout(bytes, *schema);
    const std::optional<std::vector<std::string>> stored = sound_header_names(bytes);
    if (!stored) {
        return {0, 0, {}, "",
                "its header cannot be read, and the field names of a table that is none of the four are known only "
                "from there"};
    }
    return {HEADER_BYTES + word_at(bytes, 0), static_cast<uint16_t>(stored->size()), *stored, "", ""};
}

SALVAGE salvage_records(std::string_view bytes, const DATA_LAYOUT& layout) {
    SALVAGE salvage{{}, {}, 0};
    WALK walk{bytes, layout.field_count, {}};
    for (uint32_t at = layout.data_start; at < walk.size(); at++)
        if (bytes[at] == '\0') walk.ends.nuls.push_back(at);
    uint32_t at = layout.data_start;
    while (at < walk.size()) {
        ENTRY entry = walk.entry_at(at);
        // A slot far longer than its fields is taken as the table store takes
        // it only when a sound entry follows; else its length word is wrong.
        if (entry.sound && entry.record && !entry.strict && entry.fields < entry.end &&
            !walk.followed_soundly(entry.end)) {
            entry = {false, false, false, 0, 0,
                     "a length word of " + std::to_string(entry.end - at - 2) + " bytes for fields of " +
                         std::to_string(entry.fields - at - 2)};
        }
        if (entry.sound) {
            if (entry.record) salvage.records.push_back({at, at + 2, entry.fields});
            if (!entry.record) salvage.free_blocks++;
            at = entry.end;
            continue;
        }
        // The fields after a wrong length word are kept as a record unless a
        // sound entry starts among them: then they are the remains of damaged
        // records before it, and the walk goes on there. (Each offset is
        // searched once: the search ends at those fields, or covers the
        // stretch that is skipped.)
        const auto kept = walk.fields_despite_length_word(at);
        if (kept && walk.next_sound_start(at + 1, kept->first) == kept->first) {
            salvage.records.push_back({at, at + 2, kept->first});
            salvage.skipped.push_back(
                {at, 0, entry.why + "; the fields after it read as a whole record and were kept"});
            at = kept->second;
            continue;
        }
        const uint32_t next = walk.next_sound_start(at + 1, walk.size());
        salvage.skipped.push_back({at, next - at, entry.why});
        at = next;
    }
    return salvage;
}
