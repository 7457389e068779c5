#pragma once
// Every host call that the DOS file layer makes on table files and their
// journals: open, read, write, sync, truncate, delete, rename, stat, lock,
// free space and the listing of a directory. One place, so that tests can count
// the calls and make any one of them fail or end the process, as a crash, a
// power cut or a full disk would.
//
// Each call returns what its POSIX counterpart returns; after a failure
// host_last_error() holds the errno. Reads and writes are whole: they loop
// over partial transfers and EINTR.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct stat;

int host_open(const char* path, int flags);  // mode 0666 (less the umask) when creating
// Creates `path`, which must not exist (O_CREAT | O_EXCL are added to
// `flags`), with exactly the permission bits `mode`, whatever the umask.
int host_create_with_mode(const char* path, int flags, mode_t mode);
int host_close(int fd);
// Bytes read (short only at the end of the file), or -1.
int64_t host_pread(int fd, void* buffer, uint64_t count, int64_t offset);
// `count`, or -1 (bytes may have been written before the failure).
int64_t host_pwrite(int fd, const void* buffer, uint64_t count, int64_t offset);
int host_sync(int fd);  // the file's data and length reach the disk
// The entries of `directory` (names created, deleted) reach the disk.
int host_sync_directory(const char* directory);
int host_sync_directory_of(const char* path);  // of the directory that holds `path`
int host_truncate(int fd, int64_t length);
int host_unlink(const char* path);
int host_chmod(const char* path, mode_t mode);
// Moves `from` to `to` in one step, on the same file system; fails with
// EEXIST when `to` exists (nothing is ever replaced), EXDEV across file
// systems.
int host_rename(const char* from, const char* to);
int host_fstat(int fd, struct stat* status);
int host_stat(const char* path, struct stat* status);
// The names in `directory`, without "." and "..": 0, or -1 when it cannot
// be listed whole (opened or read).
int host_list_directory(const char* directory, std::vector<std::string>* names);
// A whole-file open-file-description lock (F_RDLCK, F_WRLCK or F_UNLCK):
// 0, or -1 with EAGAIN when another holder conflicts.
int host_lock(int fd, short type);
// The bytes that this program may still write on the file system holding
// `path`: 0 with *bytes, or -1.
int host_free_space(const char* path, uint64_t* bytes);

int host_last_error();

// Fault injection for tests. The calls that change a disk (write, sync,
// truncate, delete, rename) are counted from the moment of arming, those of the
// kinds given; the nth one ends the process with HOST_CRASH_STATUS before
// it is made (as a kill would), or fails with the given errno (ENOSPC, EIO,
// EFBIG ...) without doing anything.
//
// A second level, on purpose: dos_file.h injects faults into and counts the
// DOS services above the page cache, many of whose calls never reach the
// host; this level acts on what reaches the disk, where a crash or a full
// disk strikes, and its counters tell what the cache spares.
constexpr int HOST_CRASH_STATUS = 86;
enum HOST_CHANGE_KIND : uint32_t {
    HOST_CHANGE_WRITE = 1,
    HOST_CHANGE_SYNC = 2,  // of a file or of a directory
    HOST_CHANGE_TRUNCATE = 4,
    HOST_CHANGE_DELETE = 8,
    HOST_CHANGE_RENAME = 16,
    HOST_CHANGE_ANY = 31,
};
void host_fault_crash_at(uint32_t nth);
void host_fault_fail_at(uint32_t nth, int error, uint32_t kinds = HOST_CHANGE_ANY);
// A power cut that tears a write: the nth write from now writes its bytes
// except those of sector `sector` (0 to 7, of 512 bytes) of every page it
// covers, which keep what the disk had, and the process then ends with
// HOST_CRASH_STATUS.
void host_fault_tear_at(uint32_t nth, uint32_t sector);
// The disk stops at the nth disk change from now, as at a power cut, while
// the program goes on in memory: that change and every later one report
// success and change nothing, and an open that would create a file fails
// with EROFS. Until host_fault_clear.
void host_fault_freeze_at(uint32_t nth);
// Every open for writing fails with `error` (EROFS: a read-only mount).
void host_fault_refuse_writable_opens(int error);
// host_free_space says at most `bytes` (a nearly full disk).
void host_fault_free_space(uint64_t bytes);
// The nth listing of a directory from now fails with `error`.
void host_fault_fail_listing_at(uint32_t nth, int error);
void host_fault_clear();

struct HOST_CALL_COUNTS {
    uint64_t reads;
    uint64_t writes;
    uint64_t syncs;  // of files and of directories
    uint64_t truncates;
    uint64_t stats;
    uint64_t listings;  // of directories
    uint64_t others;    // opens, closes, deletes, renames, locks
};
HOST_CALL_COUNTS host_call_counts();
// Disk-changing calls made since the program started.
uint64_t host_changes_made();

// The disk-changing calls in the order they are made, for tests that check
// that order: each with its kind and the host path of its file (of the
// directory, for a directory's sync; the file moved, for a rename).
struct HOST_CHANGE {
    HOST_CHANGE_KIND kind;
    std::string path;
};
void host_trace_start();
std::vector<HOST_CHANGE> host_trace_stop();  // what was recorded since the start
