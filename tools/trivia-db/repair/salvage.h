#pragma once
// Reading a damaged data file physically: every record that parses is kept,
// every stretch that does not is skipped and described. The bytes are the
// whole file; nothing in them is trusted.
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

#include "schema/schemas.h"

// Where the records start and how many fields each has, and the field
// names the rebuilt file gets.
struct DATA_LAYOUT {
    uint32_t data_start;
    uint16_t field_count;
    std::vector<std::string> field_names;
    std::string header_note;  // what was wrong with the header and what was done; empty when it was sound
    std::string refusal;      // why the file cannot be salvaged at all; empty when it can
};

// The layout of a data file. A table of the four (`schema` not null) keeps
// its stored names when they match the schema's without regard to case,
// else gets the schema's; a damaged header is taken to have the schema's
// size. Any other table needs a sound header.
DATA_LAYOUT data_layout(std::string_view bytes, const TABLE_SCHEMA* schema);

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

// Walks the entries of `bytes` after layout.data_start. Cannot fail.
SALVAGE salvage_records(std::string_view bytes, const DATA_LAYOUT& layout);
