/*
 * Decides where the records of a data file start and which field names its rebuilt table gets.
 * With a schema, a damaged header can be replaced by what the schema says; without one, the header
 * is the only source, and a damaged one means refusal. A refusal comes with zero counts and no
 * names, so callers must test it before using the rest.
 */
#include "tools/trivia-db/repair/data_layout.h"

#include "platform/ascii_case.h"
#include "tablestore/db_salvage.h"
#include "tools/trivia-db/import/input_file.h"
#include "tools/trivia-db/wording.h"

namespace {

std::vector<std::string> schema_names(const TABLE_SCHEMA& schema) {
    return std::vector<std::string>(schema.fields, schema.fields + schema.field_count);
}

DATA_LAYOUT known_table_layout(std::string_view bytes, const TABLE_SCHEMA& schema) {
    const auto count = static_cast<uint16_t>(schema.field_count);
    const DB_SOUND_HEADER stored = db_sound_header(bytes);
    if (!stored.sound) {
        return {db_data_start_for(schema.fields), count, schema_names(schema),
                "its header was damaged; the field names of " + std::string(schema.name) + " were written", "",
                false};
    }
    // A sound header with another number of fields is refused, not corrected. This test also keeps
    // the loop below from reading past the schema's fields.
    if (stored.names.size() != count) {
        return {0, 0, {}, "",
                "its header names " + std::to_string(stored.names.size()) + " fields, the table " + schema.name +
                    " has " + std::to_string(count) + ": it is not a data file of " + schema.name,
                true};
    }
    for (size_t f = 0; f < stored.names.size(); f++) {
        if (!ascii_same_ignoring_case(stored.names[f], schema.fields[f])) {
            // The first name that differs settles it: the note mentions that field alone, but the
            // schema's names replace the whole set. The data start still comes from the header,
            // which is sound.
            return {stored.data_start, count, schema_names(schema),
                    "its field " + std::to_string(f + 1) + " was named " + quoted_for_message(stored.names[f]) +
                        "; the field names of " + schema.name + " were written",
                    "", true};
        }
    }
    // Names that differ only in case keep their stored spelling.
    return {stored.data_start, count, stored.names, "", "", true};
}

}  // namespace

DATA_LAYOUT data_layout(std::string_view bytes, const TABLE_SCHEMA* schema) {
    if (schema != nullptr) return known_table_layout(bytes, *schema);
    const DB_SOUND_HEADER stored = db_sound_header(bytes);
    if (!stored.sound) {
        return {0, 0, {}, "",
                "its header cannot be read, and the field names of a table that is none of the four are known only "
                "from there",
                false};
    }
    return {stored.data_start, static_cast<uint16_t>(stored.names.size()), stored.names, "", "", true};
}

bool holds_a_table(const DATA_LAYOUT& layout, const SALVAGE& salvage) {
    return layout.header_sound || salvage.kept > 0;
}

std::string not_a_table_text(const std::string& file_name, size_t size) {
    return file_name + " is not a table file (neither a table header nor a record in its " +
           counted(size, "byte", "bytes") + ")";
}
