#pragma once
// What repair takes a damaged data file to be: where its records start, how
// many fields they have and which names the rebuilt file gets. The bytes
// themselves are read by the table store (tablestore/db_salvage.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "schema/schemas.h"
#include "tablestore/db_salvage.h"

struct DATA_LAYOUT {
    uint32_t data_start;
    uint16_t field_count;
    std::vector<std::string> field_names;
    std::string header_note;  // what was wrong with the header and what was done; empty when it was sound
    std::string refusal;      // why the file cannot be salvaged at all; empty when it can
    bool header_sound;        // the header's counts agree with its bytes
};

// The layout of a data file. A table of the four (`schema` not null) keeps
// its stored names when they match the schema's without regard to case,
// else gets the schema's; a damaged header is taken to have the schema's
// size. Any other table needs a sound header.
DATA_LAYOUT data_layout(std::string_view bytes, const TABLE_SCHEMA* schema);

// Whether a data file holds a table at all: a sound header, or at least one
// record where its layout puts the records. Repair and restore, which
// replace whole files, leave a file that holds neither alone unless told to
// go ahead (a symbolic link may lead to any file).
bool holds_a_table(const DATA_LAYOUT& layout, const SALVAGE& salvage);

// "QVX.DB is not a table file (neither a table header nor a record in its
// 57 bytes)".
std::string not_a_table_text(const std::string& file_name, size_t size);
