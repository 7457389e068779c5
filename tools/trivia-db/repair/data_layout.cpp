#include "tools/trivia-db/repair/data_layout.h"

#include "platform/ascii_case.h"
#include "tablestore/db_salvage.h"
#include "tools/trivia-db/import/input_file.h"

namespace {

std::vector<std::string> schema_names(const TABLE_SCHEMA& schema) {
    return std::vector<std::string>(schema.fields, schema.fields + schema.field_count);
}

DATA_LAYOUT known_table_layout(std::string_view bytes, const TABLE_SCHEMA& schema) {
    const auto count = static_cast<uint16_t>(schema.field_count);
    const DB_SOUND_HEADER stored = db_sound_header(bytes);
    if (!stored.sound) {
        return {db_data_start_for(schema.fields), count, schema_names(schema),
                "its header was damaged; the field names of " + std::string(schema.name) + " were written", ""};
    }
    if (stored.names.size() != count) {
        return {0, 0, {}, "",
                "its header names " + std::to_string(stored.names.size()) + " fields, the table " + schema.name +
                    " has " + std::to_string(count) + ": it is not a data file of " + schema.name};
    }
    for (size_t f = 0; f < stored.names.size(); f++) {
        if (!ascii_same_ignoring_case(stored.names[f], schema.fields[f])) {
            return {stored.data_start, count, schema_names(schema),
                    "its field " + std::to_string(f + 1) + " was named " + quoted_for_message(stored.names[f]) +
                        "; the field names of " + schema.name + " were written",
                    ""};
        }
    }
    return {stored.data_start, count, stored.names, "", ""};
}

}  // namespace

DATA_LAYOUT data_layout(std::string_view bytes, const TABLE_SCHEMA* schema) {
    if (schema != nullptr) return known_table_layout(bytes, *schema);
    const DB_SOUND_HEADER stored = db_sound_header(bytes);
    if (!stored.sound) {
        return {0, 0, {}, "",
                "its header cannot be read, and the field names of a table that is none of the four are known only "
                "from there"};
    }
    return {stored.data_start, static_cast<uint16_t>(stored.names.size()), stored.names, "", ""};
}
