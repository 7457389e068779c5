#pragma once
// Whole-file locks that keep other programs out of a table while this one
// has it open: shared for reading, exclusive for writing. They are POSIX
// open-file-description record locks, so they conflict with every program
// that takes POSIX record locks (and are not lost when this program closes
// another descriptor of the same file); a program that takes no locks, as
// the game program, is not kept out. A file's cached pages are dropped when
// its lock is released, and its length and pages are read afresh when a
// lock is taken (another program may have changed the file while this one
// waited, or before it took the lock at all).
#include <cstdint>

enum DOS_LOCK_MODE { DOS_LOCK_SHARED, DOS_LOCK_EXCLUSIVE };

// Takes (or changes to) `mode` on the file at `path`, waiting up to wait_ms
// for a conflicting lock to go. A shared lock needs only read access, so
// read-only files and mounts can be read under it. With `create`, a missing
// file is created empty (and counts as not existing before for a
// transaction). The lock is on the file that the path names when it is
// granted: one replaced meanwhile is opened afresh (ESTALE when a handle of
// this program is still open on the old one). 0, or -1: dos_error_code() is
// EAGAIN when another program holds a conflicting lock, else the reason.
int dos_lock(const char* path, DOS_LOCK_MODE mode, bool create, uint32_t wait_ms);
// Releases the lock taken on `path`. 0 or -1.
int dos_unlock(const char* path);
