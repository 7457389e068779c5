// Module state of the table store, the handle prologue, engine start-up and
// shutdown.
#include <cstdlib>
#include <cstring>

#include "platform/exit_hook.h"
#include "tablestore/db_internal.h"

// Keeps the state shared by all tables: the last error code, the list of open tables and common
// buffers. Calls on a handle pass a prologue that clears db_errno and checks the handle, and
// failures set the code again through db_fail. Shutdown closes the listed tables before the engine
// under them.
int16_t db_errno = DBE_NONE;

DBTABLE* open_tables = nullptr;
KEY_BUFFER key_buffer = {nullptr, 0, 0};
RECORD_SLOT record_slot = {nullptr, 0, nullptr};
NAME_CACHE index_name_cache = {nullptr, 0};
NAME_CACHE key_field_cache = {nullptr, 0};

namespace {

bool shutdown_registered = false;

void shutdown_at_exit() { db_shutdown(); }

}  // namespace

int db_fail(int16_t code) {
    db_errno = code;
    return -1;
}

// Copies exactly length bytes and adds the terminator; the caller frees the result.
char* copy_text(const char* text, size_t length) {
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

bool table_prologue(DBTABLE* table) {
    db_errno = DBE_NONE;
    if (!table_is_open(table)) {
        db_errno = DBE_BAD_TABLE;
        return false;
    }
    return true;
}

bool index_prologue(DBTABLE* table, DBINDEX* index) {
    if (!table_prologue(table)) return false;
    if (!index_of_table(table, index)) {
        db_errno = DBE_BAD_INDEX;
        return false;
    }
    return true;
}

// The exit routine is registered once per program: a later restart of the
// engine after a direct db_shutdown needs no second registration.
int db_init(uint16_t buffer_count, uint16_t buffer_size) {
    // A non-zero block size means the engine is running.
    if (ix_block_size() != 0) return db_fail(DBE_ALREADY_STARTED);
    if (!shutdown_registered && platform_at_exit(shutdown_at_exit) == 0) shutdown_registered = true;
    if (ix_init(buffer_count, buffer_size) != 1) return db_fail(DBE_INDEX_ENGINE);
    db_errno = DBE_NONE;
    return 1;
}

// An explicit db_init must come before the first open, which otherwise starts the engine with
// these values.
int ensure_engine_started() {
    if (ix_block_size() != 0) return 1;
    return db_init(5, 512);
}

int db_shutdown() {
    db_errno = DBE_NONE;
    // Each db_close_table resets db_errno, so the first failure is kept here.
    int16_t remembered = DBE_NONE;
    db_index_names(nullptr);
    db_index_fields(nullptr, nullptr);
    // release_table unlinks the head even after a failed flush, so the loop advances.
    while (open_tables != nullptr) {
        if (db_close_table(open_tables) != 1 && remembered == DBE_NONE) remembered = db_errno;
    }
    if (ix_block_size() != 0 && ix_shutdown() != 1) remembered = DBE_INDEX_ENGINE;
    std::free(key_buffer.bytes);
    // The null pointer makes the next open allocate for the new block size.
    key_buffer = {nullptr, 0, 0};
    db_errno = remembered;
    return remembered == DBE_NONE ? 1 : -1;
}
