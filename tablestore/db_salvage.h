#pragma once
// Reading a damaged data file physically, for rebuilding its table: every
// record that parses is kept, every stretch that does not is skipped and
// described. The file is read from the front a piece at a time (as
// db_read_held_file_part gives it), holding only the bytes that the walk
// looks ahead at; nothing in them is trusted. And the entries of the old
// index file, which tell what the skipped stretches held.
//
// The entries are walked from the first one as the table store walks them.
// Where an entry does not fit (a length word of 0, an entry that runs past
// the end of the file, a record whose fields do not end in its slot, a slot
// far longer than its fields), its record is still kept if its fields end
// within RECORD_SLACK bytes of a strict record (one holding its fields and
// at most RECORD_SLACK bytes more, as the table store writes them) or of the
// end of the file; otherwise the walk goes on at the next offset where a
// strict record starts that is followed by a sound entry or by the end of
// the file, and the bytes in between are skipped.
#include <cstdint>
#include <functional>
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

// Cannot fail; `sound` false when the header is not sound. `bytes` are the
// file's first DB_HEADER_BYTES_AT_MOST bytes, or all of a shorter file.
DB_SOUND_HEADER db_sound_header(std::string_view bytes);

// The most bytes that a data file's header takes (its two words and the
// largest names block).
constexpr uint32_t DB_HEADER_BYTES_AT_MOST = 4 + UINT16_MAX;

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
    uint32_t kept;                      // records kept
    std::vector<KEPT_RECORD> records;   // the records kept, from db_salvage_records only
    std::vector<SKIPPED_STRETCH> skipped;
    uint32_t free_blocks;  // sound free blocks, dropped
};

// What the walk reads at a time from a file on disk.
constexpr uint32_t SALVAGE_PIECE_BYTES = 0x40000;

// Called for every record kept, in the file's order, with its field values
// as db_add_record takes them (see db_kept_record_values), which last until
// it returns; false stops the walk.
using KEPT_RECORD_VISIT = std::function<bool(const KEPT_RECORD& record, const char* const* values)>;

// Walks the entries of the source from `data_start`, for records of
// `field_count` fields, into `salvage`, holding the bytes that it looks
// ahead at (a piece or two, unless a stretch without NUL bytes is longer).
// The walk is the same whatever the pieces. 1, 0 when `visit` stopped the
// walk, or -1 when the source could not be read.
int db_salvage_walk(const DB_BYTE_SOURCE& source, uint32_t data_start, uint16_t field_count,
                    const KEPT_RECORD_VISIT& visit, SALVAGE& salvage);

// The walk of a file held whole in `bytes`, with the records kept. Cannot
// fail.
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

// Visits the entries of the named index `index_name` (case ignored) in the
// held index file, in key order (db_rebuild.cpp), one at a time. 1, or -1
// with DBE_INDEX_FILE (the file, its directory or its tree cannot be read;
// a walk that does not end is cut off), DBE_INDEX_NOT_FOUND, DBE_NO_MEMORY
// or DBE_INDEX_ENGINE, when the entries visited are not all there are.
int db_held_index_entries(const DBFILES* files, const char* index_name,
                          const std::function<void(const HELD_INDEX_ENTRY&)>& visit);
