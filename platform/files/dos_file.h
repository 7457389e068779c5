#pragma once
// The DOS file, drive and directory services, on host files.
//
// Drive C: is a host directory (the directory the program was started in,
// unless a test sets another), and C:\ is its current directory at start.
// A DOS path ("C:\QVX.DB", "\A\QVX.DB", "QVX.DB", "A\B.IDX"; either slash)
// is resolved against the current drive and directory; each component is
// matched to the host names of its directory without regard to case. A file
// that is created gets its DOS name in upper case unless a host file that
// differs only in case already exists, which is then reused. A path that
// names another drive, or that would climb above the drive's root, fails.
//
// Handles are small non-negative integers; every service returns -1 on failure.
// Several handles on one file share its bytes, length and cached pages.
#include <cstdint>

constexpr int DOS_SEEK_SET = 0;
constexpr int DOS_SEEK_CUR = 1;
constexpr int DOS_SEEK_END = 2;

int dos_create(const char* path);  // create or truncate, open for reading and writing
int dos_open(const char* path);    // an existing file, reading and writing, binary
int dos_open_read_only(const char* path);  // an existing file, reading only: writes fail
int32_t dos_seek(int handle, int32_t offset, int whence);  // the new position
int32_t dos_read(int handle, void* buffer, uint16_t count);  // bytes read, 0 at end of file
int32_t dos_write(int handle, const void* buffer, uint16_t count);  // bytes written
// Reading in place: `count` bytes at `offset` of the file, viewed in the
// page cache instead of copied out. They stay as they are until dos_view_end,
// whatever is done to the file meanwhile (file_state.h, rule 6), so a view
// is for a short read. Counted, and failed by an armed fault, as a read; the
// file position does not move. 1; 0 when the bytes cannot be viewed (they
// cross a page of the cache or the end of the file: read them instead); -1.
struct PAGE;
struct DOS_VIEW {
    const uint8_t* bytes;
    PAGE* page;
    uint32_t count;  // of the bytes
};
int dos_view(int handle, int32_t offset, uint16_t count, DOS_VIEW* view);
void dos_view_end(const DOS_VIEW& view);
// A reader's note on the bytes of a view (that it has checked them, say):
// whether it is set, and setting it. It stays set while the bytes stay as
// they are and goes when any of them changes (file_state.h, rule 7). Notes
// are kept for each 64 bytes: they serve views that start and end on 64-byte
// boundaries of the file and never overlap in part (blocks of one size that
// is a multiple of 64), which see no other view's note as their own.
bool dos_view_marked(const DOS_VIEW& view);
void dos_view_mark(const DOS_VIEW& view);
int dos_close(int handle);    // 0
int dos_delete(const char* path);  // 0; a file inside a running transaction is not deleted
// Gives the file the host's permission bits `mode` (for a file just made
// for a copy's contents, before they are written). 0, or -1 with the error
// kept.
int dos_set_permissions(const char* path, uint32_t mode);
int dos_truncate(int handle, int32_t length);  // 0
// Outside a transaction: the file's data and length reach the disk. Inside
// one, its commit does that. 0.
int dos_sync(int handle);
int32_t dos_length(int handle);  // the file's length, known without a host call

// Reads and writes go through a page cache shared by every open file (see
// file_state.h), sized in bytes. Transactions over a table's files are in
// dos_journal.h, locks in dos_lock.h.
void dos_set_cache_bytes(uint64_t bytes);
uint64_t dos_cache_bytes();

// The last failure of a file service: the host's errno (ENOSPC, EACCES,
// EAGAIN for a lock held by another program ...), 0 when none, and the name
// of the file it concerns as the disk has it ("QVX.DB").
int dos_error_code();
const char* dos_error_file();
void dos_error_clear();

// DOS service 19h: the current drive letter ('C').
char dos_current_drive();
// DOS service 47h: the current directory of `drive` ('C', or 0 for the
// current drive) without the drive and the leading backslash ("" at the root,
// "A\B" below it), into `out` of `size` bytes. 0, or -1 for a drive that does
// not exist or a buffer too small.
int dos_current_directory(char drive, char* out, uint32_t size);

// The host directory that is drive C:, and the current directory of drive C:
// as a DOS path ("\", "\A\B"). The host directory must exist. 0 or -1.
int dos_set_drive_root(const char* host_directory);
int dos_set_current_directory(const char* dos_directory);

// Fault injection for tests: the `nth` call (1 = the next one) of the given
// kind from now on fails; with DOS_FAULT_SHORT_WRITE the nth write writes
// only part of its bytes and returns that count. Counters of calls made so
// far let tests and benchmarks count the file calls of an operation.
//
// The file layer injects faults and counts calls at two levels, because
// they are different calls: these are the DOS services that the engines
// call, above the page cache, so a test can fail the nth dos_read whether or
// not the cache serves it, and a write can come back short, which the host
// calls never do (they loop over partial transfers). host_io.h injects
// faults into and counts what reaches the host below the cache: crashes and
// disk errors at any disk-changing call.
enum DOS_FAULT_KIND { DOS_FAULT_SEEK, DOS_FAULT_READ, DOS_FAULT_WRITE, DOS_FAULT_SHORT_WRITE };
void dos_fault_arm(DOS_FAULT_KIND kind, uint32_t nth);
void dos_fault_clear();
struct DOS_CALL_COUNTS {
    uint32_t seeks;
    uint32_t reads;
    uint32_t writes;
};
DOS_CALL_COUNTS dos_call_counts();
