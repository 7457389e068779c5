// Fuzz target: trivia-db repair of a question table's two files.
//
// Input: flags, the data file (a part), the index file (the rest).
//   flags bit 0  the table is `advanced` instead of `qvx`
//   flags bit 1  --force: a data file without a header or a record too
//   flags bit 2  the smallest page cache, where pages reach the files
//                before the commit
//
// Properties: no crash and no sanitizer report; a repair that fails leaves
// both files byte for byte as they were and no journal; a repair that
// succeeds leaves a sound table holding exactly the records the salvage
// walk kept, every record that was intact among them (those the table
// store walks from the first entry before any damage), and a second repair
// of it succeeds and changes no byte.
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dos_file.h"
#include "schema/schemas.h"
#include "tablestore/datafile_format.h"
#include "tablestore/db.h"
#include "tablestore/db_salvage.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_targets.h"
#include "tools/trivia-db/repair/data_layout.h"
#include "tools/trivia-db/trivia_db.h"

namespace {

using RECORDS = std::vector<std::vector<std::string>>;

int run_repair(const char* table, bool force) {
    std::vector<std::string> words = {"trivia-db", "--dir", fuzz_folder(), "repair", table};
    if (force) words.emplace_back("--force");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    std::ostringstream out, err;
    return trivia_db_main(static_cast<int>(argv.size()), argv.data(), out, err);
}

// Every record of the table, in data file order, as the table store reads it.
RECORDS table_records(const char* table) {
    fuzz_enter_folder();
    RECORDS records;
    DBTABLE* open = db_open_table_for_reading(table);
    fuzz_require(open != nullptr, "a repaired table cannot be opened");
    DBINDEX* physical = db_get_index(open, "Physical Index");
    for (int rc = db_first_record(open, physical); rc == DB_ON_RECORD; rc = db_next_record(open, physical)) {
        int16_t length = 0;
        fuzz_require(db_record_length(open, physical, &length) == 1 && length >= 0, "a repaired record has no length");
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vector<char*> values(static_cast<size_t>(open->field_count) + 1);
        fuzz_require(db_read_record(open, physical, values.data(), buffer.data(),
                                    static_cast<uint16_t>(buffer.size())) == 1,
                     "a repaired record cannot be read");
        std::vector<std::string> record;
        for (int f = 0; f < open->field_count; ++f) record.emplace_back(values[f] != nullptr ? values[f] : "");
        records.push_back(record);
    }
    db_close_table(open);
    db_shutdown();
    return records;
}

// The positions of the records the table store walks from the first entry
// while every entry is as the table store writes it (a record's fields fill
// its slot but for at most RECORD_SLACK bytes): records no damage has
// reached.
std::vector<uint32_t> intact_records(std::string_view bytes, const DATA_LAYOUT& layout) {
    std::vector<uint32_t> positions;
    if (!layout.header_sound) return positions;
    const auto* file = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto size = static_cast<uint32_t>(bytes.size());
    for (uint32_t at = layout.data_start; at < size;) {
        const ENTRY_SPAN span = entry_span_in(file, size, at);
        if (span.fault != ENTRY_FAULT::NONE) break;
        if (span.record) {
            const uint32_t fields = body_fields_end(bytes.data() + at + LENGTH_WORD_SIZE, span.size, layout.field_count);
            if (fields == NO_OFFSET || span.size - fields > static_cast<uint32_t>(RECORD_SLACK)) break;
            positions.push_back(at);
        }
        at = span.end;
    }
    return positions;
}

}  // namespace

int fuzz_repair(const uint8_t* data, size_t size) {
    FUZZ_READER reader{data, size, 0};
    const uint8_t flags = fuzz_byte(&reader);
    const BYTES data_file = fuzz_part(&reader), index_file = fuzz_rest(&reader);
    const TABLE_SCHEMA& schema = (flags & 1) ? advanced_schema : qvx_schema;
    const std::string upper = (flags & 1) ? "ADVANCED" : "QVX";
    const bool force = (flags & 2) != 0;

    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(fuzz_folder()) / "backup", ignored);
    fuzz_write_file(upper + ".JNL", {});
    fuzz_write_file(upper + ".DB", data_file);
    fuzz_write_file(upper + ".IDX", index_file);
    const uint64_t cache_before = dos_cache_bytes();
    if (flags & 4) dos_set_cache_bytes(0);

    const int status = run_repair(schema.name, force);
    if (status != 0) {
        fuzz_require(fuzz_read_file(upper + ".DB") == data_file && fuzz_read_file(upper + ".IDX") == index_file &&
                         fuzz_read_file(upper + ".JNL").empty(),
                     "a failed repair changed the files");
    } else {
        fuzz_enter_folder();
        char message[240];
        const int checked = db_check_table(schema.name, message, sizeof message);
        if (checked != 1) std::fprintf(stderr, "fuzz: the check says: %s\n", message);
        fuzz_require(checked == 1, "a repair left its table damaged");
        db_shutdown();

        const std::string_view old_bytes(reinterpret_cast<const char*>(data_file.data()), data_file.size());
        const DATA_LAYOUT layout = data_layout(old_bytes, &schema);
        const SALVAGE salvage = db_salvage_records(old_bytes, layout.data_start, layout.field_count);
        RECORDS kept;
        for (const KEPT_RECORD& record : salvage.records) {
            std::vector<std::string> values;
            for (const char* value : db_kept_record_values(old_bytes, record, layout.field_count))
                if (value != nullptr) values.emplace_back(value);
            kept.push_back(values);
        }
        fuzz_require(table_records(schema.name) == kept, "the repaired table does not hold the records kept");
        size_t found = 0;
        for (const uint32_t position : intact_records(old_bytes, layout)) {
            while (found < salvage.records.size() && salvage.records[found].position < position) found++;
            fuzz_require(found < salvage.records.size() && salvage.records[found].position == position,
                         "a record that was intact was not kept");
        }

        const BYTES repaired_data = fuzz_read_file(upper + ".DB"), repaired_index = fuzz_read_file(upper + ".IDX");
        fuzz_require(run_repair(schema.name, false) == 0, "a repaired table cannot be repaired again");
        fuzz_require(fuzz_read_file(upper + ".DB") == repaired_data && fuzz_read_file(upper + ".IDX") == repaired_index,
                     "a second repair changed the files");
    }
    dos_set_cache_bytes(cache_before);
    return 0;
}
