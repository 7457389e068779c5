#pragma once
// SQLite as every benchmark runs it against the table files: opened through a
// VFS that counts the file calls SQLite makes (each of the default unix VFS's
// reads, writes, syncs, truncations and size queries is one system call;
// locks, opens, closes and deletes are counted as others), with the safety
// and the page cache a run asks for.
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "bench/support/call_counts.h"

enum class SQLITE_SAFETY {
    OFF,       // journal_mode=OFF, synchronous=OFF: what ours does with safe writes off
    OPERATOR,  // the default rollback journal with synchronous=FULL: what ours does as an operator runs it
};

// The default page cache of SQLite (cache_size=-2000), or one of the given
// number of bytes (the memory our page cache and block buffers may take).
struct SQLITE_CACHE {
    uint64_t bytes;  // 0: SQLite's default
};

// Opens (creating) the database at `path` with the given safety and cache,
// without SQLite's mutexes (every connection is used by one thread). Null,
// with the reason in `error`, when that fails.
sqlite3* sqlite_open(const std::string& path, SQLITE_SAFETY safety, SQLITE_CACHE cache, std::string* error);
bool sqlite_exec(sqlite3* db, const char* sql);

// The calls SQLite has made through the counting VFS since the program
// started.
CALL_COUNTS sqlite_call_counts();
