// The counting VFS wraps the default one: every file it opens is the default
// VFS's file, preceded in the same allocation by a header whose methods count
// each call and hand it on. Its methods are of version 1: no shared memory
// (the benchmarks use no WAL) and no memory-mapped reads (off by default).
#include "bench/support/sqlite_side.h"

namespace {

// Shared by every file and connection and never reset, so a run's calls are the difference of two
// snapshots.
CALL_COUNTS counts{};

// SQLite sees this header as a plain sqlite3_file, so base must stay the first member for the
// casts to hold.
struct COUNTED_FILE {
    sqlite3_file base;
    sqlite3_file* real;  // directly after this header
};

sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs counting_vfs;

sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<COUNTED_FILE*>(file)->real; }

// Closes the default VFS's file only; the memory of header and file belongs to SQLite and is not
// freed here.
int counted_close(sqlite3_file* file) {
    ++counts.others;
    return real_of(file)->pMethods->xClose(real_of(file));
}

int counted_read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    ++counts.reads;
    return real_of(file)->pMethods->xRead(real_of(file), buffer, amount, offset);
}

int counted_write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    ++counts.writes;
    return real_of(file)->pMethods->xWrite(real_of(file), buffer, amount, offset);
}

int counted_truncate(sqlite3_file* file, sqlite3_int64 size) {
    ++counts.others;
    return real_of(file)->pMethods->xTruncate(real_of(file), size);
}

int counted_sync(sqlite3_file* file, int flags) {
    ++counts.syncs;
    return real_of(file)->pMethods->xSync(real_of(file), flags);
}

int counted_file_size(sqlite3_file* file, sqlite3_int64* size) {
    ++counts.others;
    return real_of(file)->pMethods->xFileSize(real_of(file), size);
}

int counted_lock(sqlite3_file* file, int level) {
    ++counts.others;
    return real_of(file)->pMethods->xLock(real_of(file), level);
}

int counted_unlock(sqlite3_file* file, int level) {
    ++counts.others;
    return real_of(file)->pMethods->xUnlock(real_of(file), level);
}

int counted_check_reserved(sqlite3_file* file, int* out) {
    ++counts.others;
    return real_of(file)->pMethods->xCheckReservedLock(real_of(file), out);
}

// File controls, sector size and device characteristics are handed on without being counted.
int counted_file_control(sqlite3_file* file, int op, void* argument) {
    return real_of(file)->pMethods->xFileControl(real_of(file), op, argument);
}

int counted_sector_size(sqlite3_file* file) { return real_of(file)->pMethods->xSectorSize(real_of(file)); }

int counted_device_characteristics(sqlite3_file* file) {
    return real_of(file)->pMethods->xDeviceCharacteristics(real_of(file));
}

// The entries must keep the order of SQLite's struct. The six nulls are the shared memory and
// memory-mapping methods, which SQLite does not look for at version 1.
const sqlite3_io_methods counted_methods = {
    1,
    counted_close,
    counted_read,
    counted_write,
    counted_truncate,
    counted_sync,
    counted_file_size,
    counted_lock,
    counted_unlock,
    counted_check_reserved,
    counted_file_control,
    counted_sector_size,
    counted_device_characteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Opens the default VFS's file in the space behind the header, then gives the header its methods.
// The default VFS is passed to its own xOpen, not the counting one that SQLite called.
int counted_open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
    ++counts.others;
    auto* counted = reinterpret_cast<COUNTED_FILE*>(file);
    // One whole header further on; install_counting_vfs reserves this space through szOsFile.
    counted->real = reinterpret_cast<sqlite3_file*>(counted + 1);
    const int rc = real_vfs->xOpen(real_vfs, name, counted->real, flags, out_flags);
    // SQLite closes a file whose open failed only when it has methods.
    counted->base.pMethods = counted->real->pMethods != nullptr ? &counted_methods : nullptr;
    return rc;
}

int counted_delete(sqlite3_vfs*, const char* name, int sync_directory) {
    ++counts.others;
    // A delete that also syncs the directory counts twice, once under others and once under syncs.
    if (sync_directory) ++counts.syncs;
    return real_vfs->xDelete(real_vfs, name, sync_directory);
}

int counted_access(sqlite3_vfs*, const char* name, int flags, int* out) {
    ++counts.others;
    return real_vfs->xAccess(real_vfs, name, flags, out);
}

// Makes the counting VFS SQLite's default, once.
void install_counting_vfs() {
    // A second pass would find the counting VFS as the default and make it its own real_vfs, so
    // that counted_open would call itself without end.
    if (real_vfs != nullptr) return;
    real_vfs = sqlite3_vfs_find(nullptr);
    // The copy takes over the default's limits, its private data and the methods that are not
    // replaced below.
    counting_vfs = *real_vfs;
    counting_vfs.iVersion = 1;
    // SQLite allocates this many bytes per file. With 8-byte pointers the header takes 16, so a
    // default file of 120 bytes would make 136.
    counting_vfs.szOsFile = static_cast<int>(sizeof(COUNTED_FILE)) + real_vfs->szOsFile;
    counting_vfs.zName = "counting";
    counting_vfs.pNext = nullptr;
    counting_vfs.xOpen = counted_open;
    counting_vfs.xDelete = counted_delete;
    counting_vfs.xAccess = counted_access;
    // The 1 makes it the default, so sqlite3_open reaches it without naming a VFS.
    sqlite3_vfs_register(&counting_vfs, 1);
}

}  // namespace

bool sqlite_exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

sqlite3* sqlite_open(const std::string& path, SQLITE_SAFETY safety, SQLITE_CACHE cache, std::string* error) {
    install_counting_vfs();
    sqlite3* db = nullptr;
    std::string pragmas = safety == SQLITE_SAFETY::OFF ? "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                                                       : "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;";
    // A negative cache size is in KiB.
    if (cache.bytes > 0) pragmas += "PRAGMA cache_size=-" + std::to_string(cache.bytes / 1024) + ";";
    // One thread uses each connection, as in a program of one thread: no mutexes.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK || !sqlite_exec(db, pragmas.c_str())) {
        *error = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

CALL_COUNTS sqlite_call_counts() { return counts; }
