#include "tablestore/db_salvage.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "tablestore/datafile_format.h"

namespace {

const uint8_t* as_bytes(std::string_view bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

// Offsets of the NUL bytes of the entries, for finding where a record's
// fields end without reading it byte by byte at every offset tried.
struct FIELD_ENDS {
    std::vector<uint32_t> nuls;

    // The offset after the NUL of the `count`th field starting at `from`
    // (`from` itself for no field), NO_OFFSET when fewer NULs follow.
    uint32_t after(uint32_t from, uint16_t count) const {
        if (count == 0) return from;
        const auto first = std::lower_bound(nuls.begin(), nuls.end(), from);
        const auto last_index = static_cast<size_t>(first - nuls.begin()) + count - 1;
        return last_index < nuls.size() ? nuls[last_index] + 1 : NO_OFFSET;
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
    std::string_view bytes;
    uint16_t field_count;
    FIELD_ENDS ends;

    uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }

    // The entry at `at` as the table store reads it (datafile_format.h).
    ENTRY entry_at(uint32_t at) const {
        const ENTRY_SPAN span = entry_span_in(as_bytes(bytes), size(), at);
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
        if (!span.record) return {true, false, true, span.end, 0, ""};
        const uint32_t table_fields_end = ends.after(at + LENGTH_WORD_SIZE, field_count);
        const uint32_t fields = record_fields_end(table_fields_end, span.end, bytes[span.end - 1] == '\0');
        if (fields == NO_OFFSET) {
            return {false, false, false, 0, 0,
                    "the fields of a record of " + std::to_string(span.size) + " bytes do not end in its slot"};
        }
        const bool strict = table_fields_end <= span.end && span.end - fields <= RECORD_SLACK;
        return {true, true, strict, span.end, fields, ""};
    }

    bool followed_soundly(uint32_t at) const { return at == size() || (at < size() && entry_at(at).sound); }

    // The next offset from `from`, below `limit`, where a strict entry starts
    // that is followed by a sound one or by the end of the file; `limit` when
    // there is none.
    uint32_t next_sound_start(uint32_t from, uint32_t limit) const {
        for (uint32_t at = from; at < limit && at + LENGTH_WORD_SIZE <= size(); at++) {
            const ENTRY entry = entry_at(at);
            if (entry.sound && entry.strict && followed_soundly(entry.end)) return at;
        }
        return limit;
    }

    // A record at `at` whose length word is wrong, when its fields end
    // within reach of a sound entry or the end of the file: the offset after
    // its fields, and where the walk goes on.
    std::optional<std::pair<uint32_t, uint32_t>> fields_despite_length_word(uint32_t at) const {
        const uint32_t fields = ends.after(at + LENGTH_WORD_SIZE, field_count);
        if (fields == NO_OFFSET) return std::nullopt;
        for (uint32_t left_over = 0; left_over <= RECORD_SLACK; left_over++)
            if (followed_soundly(fields + left_over)) return std::make_pair(fields, fields + left_over);
        return std::nullopt;
    }
};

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

SALVAGE db_salvage_records(std::string_view bytes, uint32_t data_start, uint16_t field_count) {
    SALVAGE salvage{{}, {}, 0};
    WALK walk{bytes, field_count, {}};
    for (uint32_t at = data_start; at < walk.size(); at++)
        if (bytes[at] == '\0') walk.ends.nuls.push_back(at);
    uint32_t at = data_start;
    while (at < walk.size()) {
        ENTRY entry = walk.entry_at(at);
        // A slot far longer than its fields is taken as the table store takes
        // it only when a sound entry follows; else its length word is wrong.
        if (entry.sound && entry.record && !entry.strict && entry.fields < entry.end &&
            !walk.followed_soundly(entry.end)) {
            entry = {false, false, false, 0, 0,
                     "a length word of " + std::to_string(entry.end - at - LENGTH_WORD_SIZE) + " bytes for fields of " +
                         std::to_string(entry.fields - at - LENGTH_WORD_SIZE)};
        }
        if (entry.sound) {
            if (entry.record) salvage.records.push_back({at, at + LENGTH_WORD_SIZE, entry.fields});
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
            salvage.records.push_back({at, at + LENGTH_WORD_SIZE, kept->first});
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

std::vector<const char*> db_kept_record_values(std::string_view bytes, const KEPT_RECORD& record,
                                               uint16_t field_count) {
    std::vector<const char*> values;
    for (uint32_t at = record.body; at < record.end && values.size() < field_count;
         at += static_cast<uint32_t>(std::strlen(bytes.data() + at)) + 1)
        values.push_back(bytes.data() + at);
    values.resize(field_count, "");
    values.push_back(nullptr);
    return values;
}
