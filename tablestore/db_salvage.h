#pragma once
// Reading a damaged data file physically, for rebuilding its table: every
// record that parses is kept, every stretch that does not is skipped and
// described. The bytes are the whole file (as db_read_held_file gives it);
// nothing in them is trusted. And the entries of the old index file, which
// tell what the skipped stretches held.
//
// The entries are walked from the first one as the table store walks them.
// Where an entry does not fit (a length word of 0, an entry that runs past
// the end of the file, a record whose fields do not end in its slot), its
// record is still kept if its fields end soon enough to be followed by a
// sound entry or the end of the file; otherwise the walk goes on at the next
// offset where a sound entry starts that is followed by another sound entry
// or by the end of the file, and the bytes in between are skipped.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tablestore/db.h"

// The header of a data file, when its counts agree with its bytes: a field
// count above 0 and that many names, each ending with its NUL, filling the
// names block exactly.
struct DB_SOUND_HEADER {
    bool sound;
    std::vector<std::string> names;
    uint32_t data_start;  // offset of the first entry
};

// Cannot fail; `sound` false when the header is not sound.
DB_SOUND_HEADER db_sound_header(std::string_view bytes);

// The offset of the first entry after a header that names `names`.
uint32_t db_data_start_for(FIELDLIST names);

struct KEPT_RECORD {
    uint32_t position;  // of its length word in the old file
    uint32_t body;      // offset of its first field
    uint32_t end;       // offset after its last field's NUL
};

struct SKIPPED_STRETCH {
    uint32_t offset;
    uint32_t length;  // 0 when only a length word was wrong and the record was kept
    std::string why;
};

struct SALVAGE {
    std::vector<KEPT_RECORD> records;
    std::vector<SKIPPED_STRETCH> skipped;
    uint32_t free_blocks;  // sound free blocks, dropped
};

// Walks the entries of `bytes` from `data_start`, for records of
// `field_count` fields. Cannot fail.
SALVAGE db_salvage_records(std::string_view bytes, uint32_t data_start, uint16_t field_count);

// The field values of a kept record, as db_add_record takes them: pointers
// to its NUL-terminated fields in `bytes`, an empty text for each field it
// lacks, then a null.
std::vector<const char*> db_kept_record_values(std::string_view bytes, const KEPT_RECORD& record,
                                               uint16_t field_count);

// What the old index file says the records were, to tell which of them a
// skipped stretch held: an entry of a named index, with the text of its
// first key field and the position of the record it names.
struct HELD_INDEX_ENTRY {
    std::string first_field;
    uint32_t position;
};

// The entries of the named index `index_name` (case ignored) in the held
// index file, in key order (db_rebuild.cpp). 1, or -1 with DBE_INDEX_FILE
// (the file, its directory or its tree cannot be read; a walk that does not
// end is cut off), DBE_INDEX_NOT_FOUND, DBE_NO_MEMORY or DBE_INDEX_ENGINE,
// `entries` then empty.
int db_held_index_entries(const DBFILES* files, const char* index_name, std::vector<HELD_INDEX_ENTRY>& entries);
