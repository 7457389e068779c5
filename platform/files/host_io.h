#pragma once
// Every host call that the DOS file layer makes on table files and their
// journals: open, read, write, sync, truncate, delete, stat, lock and free
// space. One place, so that tests can count the calls and make any one of
// them fail or end the process, as a crash or a full disk would.
//
// Each call returns what its POSIX counterpart returns; after a failure
// host_last_error() holds the errno. Reads and writes are whole: they loop
// over partial transfers and EINTR.
#include <sys/types.h>

#include <cstdint>

struct stat;

int host_open(const char* path, int flags);  // mode 0666 when creating
int host_close(int fd);
// Bytes read (short only at the end of the file), or -1.
int64_t host_pread(int fd, void* buffer, uint64_t count, int64_t offset);
// `count`, or -1 (bytes may have been written before the failure).
int64_t host_pwrite(int fd, const void* buffer, uint64_t count, int64_t offset);
int host_sync(int fd);  // the file's data and length reach the disk
int host_sync_directory_of(const char* path);
int host_truncate(int fd, int64_t length);
int host_unlink(const char* path);
int host_fstat(int fd, struct stat* status);
int host_stat(const char* path, struct stat* status);
// A whole-file open-file-description lock (F_RDLCK, F_WRLCK or F_UNLCK):
// 0, or -1 with EAGAIN when another holder conflicts.
int host_lock(int fd, short type);
// The bytes that this program may still write on the file system holding
// `path`: 0 with *bytes, or -1.
int host_free_space(const char* path, uint64_t* bytes);

int host_last_error();

// Fault injection for tests. The calls that change a disk (write, sync,
// truncate, delete) are counted from the moment of arming; the nth one
// ends the process with HOST_CRASH_STATUS before it is made (as a kill
// would), or fails with the given errno (ENOSPC, EIO, EFBIG ...) without
// doing anything.
//
// A second level, on purpose: dos_file.h injects faults into and counts the
// DOS services above the page cache, many of whose calls never reach the
// host; this level acts on what reaches the disk, where a crash or a full
// disk strikes, and its counters tell what the cache spares.
constexpr int HOST_CRASH_STATUS = 86;
void host_fault_crash_at(uint32_t nth);
void host_fault_fail_at(uint32_t nth, int error);
// Every open for writing fails with `error` (EROFS: a read-only mount).
void host_fault_refuse_writable_opens(int error);
// host_free_space says at most `bytes` (a nearly full disk).
void host_fault_free_space(uint64_t bytes);
void host_fault_clear();

struct HOST_CALL_COUNTS {
    uint64_t reads;
    uint64_t writes;
    uint64_t syncs;
    uint64_t truncates;
    uint64_t stats;
    uint64_t others;  // opens, closes, deletes, locks
};
HOST_CALL_COUNTS host_call_counts();
// Disk-changing calls made since the program started.
uint64_t host_changes_made();
