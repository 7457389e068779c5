// Runs of equal first key fields in a named index (db_key_runs.h).
#include "tablestore/db_key_runs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tablestore/db_internal.h"

namespace {

// The text of a key's first field: the bytes after the index number, up to
// their NUL (a key ends each field with one); "" for a key of the number
// alone.
std::string first_field(const uint8_t* key, int16_t length) {
    if (length <= 1) return "";
    const auto* text = reinterpret_cast<const char*>(key + 1);
    return std::string(text, strnlen(text, static_cast<size_t>(length - 1)));
}

struct RUN {
    std::string text;
    std::vector<uint32_t> positions;
};

void end_run(RUN* run, KEY_RUN_VISIT visit, void* context) {
    if (run->positions.size() > 1) {
        std::sort(run->positions.begin(), run->positions.end());
        visit(context, run->text.c_str(), run->positions.data(), run->positions.size());
    }
    run->positions.clear();
}

}  // namespace

int db_key_runs(DBTABLE* table, DBINDEX* index, KEY_RUN_VISIT visit, void* context) {
    if (!index_prologue(table, index)) return -1;
    if (index->number == 0) return db_fail(DBE_PHYSICAL_INDEX);
    IXHANDLE* walker = open_index_handle(table, table->index_path, table_key_compare);
    if (walker == nullptr) return db_fail(DBE_INDEX_ENGINE);
    std::vector<uint8_t> key(key_buffer.capacity + 1u);
    key[0] = static_cast<uint8_t>(index->number);
    int32_t position = 0;
    int16_t length = 0;
    // The first entry of the index, then each next one while the keys are
    // its own.
    int rc = ix_find(walker, key.data(), 1, &position);
    if (rc == IX_FOUND || rc == IX_NOT_FOUND)
        rc = ix_key_length(walker, &length) == 1 && ix_read_key(walker, key.data(), key_buffer.capacity) == 1 ? 1 : -1;
    RUN run;
    while (rc == IX_ON_ENTRY && length > 0 && key[0] == index->number) {
        std::string text = first_field(key.data(), std::min<int16_t>(length, static_cast<int16_t>(key_buffer.capacity)));
        if (text != run.text) {
            end_run(&run, visit, context);
            run.text = std::move(text);
        }
        run.positions.push_back(static_cast<uint32_t>(position));
        rc = ix_next_key(walker, &position, key.data(), key_buffer.capacity, &length);
    }
    if (rc != -1) end_run(&run, visit, context);
    ix_close(walker);
    return rc == -1 ? db_fail(DBE_INDEX_ENGINE) : 1;
}
