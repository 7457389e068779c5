#pragma once
// Transactions over the files of one table, with a rollback journal beside
// them (QVX.JNL for QVX.DB and QVX.IDX).
//
// A transaction goes through these states; each arrow is one step of
// dos_journal.cpp, which registers the page cache's hooks (file_state.h) so
// that the cache calls it before a page first changes, before a cut, and
// when a dirty page must leave (a spill):
//
//   begun ──first change──▶ journal open ──a page must reach a file──▶ journal synced
//     │                      (header and          (spill or commit: records
//     │                       original pages,      of what will be written,
//     │                       not yet synced)      then one sync)
//     │                          │                        │
//     │                          └────────commit──────────┤ pages written, files synced,
//     │                                                   ▼ journal deleted: COMMITTED
//     └── rollback or any failure: cached changes dropped, pages that reached a
//         file restored from the journal, lengths restored, files synced,
//         journal deleted: as before the transaction.
//
// Invariants:
//  1. No byte of a file's original length is overwritten or cut on disk
//     before the journal holding its original page is synced.
//  2. Bytes written beyond a file's original length are not journalled; the
//     original lengths (or that the file did not exist) are.
//  3. Deleting the journal is the commit point: a journal that exists when
//     the table is next opened (by any program) is played back
//     (journal_playback.cpp), returning the files byte for byte to their
//     state before the transaction.
//  4. Before any page is written to a file the journal records the page's
//     checksum (and the file's new length), so that playback can tell pages
//     this program wrote from changes made since by another program (the
//     game program takes no locks): such a journal is not played back.
//
// The caller holds the files' exclusive locks (dos_lock.h) for the whole
// transaction and for a playback. Every function returns 0, or -1 with the
// error in dos_error_code()/dos_error_file().
#include <cstdint>

struct DOS_TRANSACTION;

// Begins a transaction over the files at `paths` (DOS paths; they need not
// exist yet) whose journal is `journal_path`. Writes, truncations and
// creations of those files through any DOS handle are part of it until it
// commits or rolls back. Null when a file is in another transaction or a
// journal already exists there.
DOS_TRANSACTION* dos_begin(const char* journal_path, const char* const* paths, int count);
// Makes every change of the transaction durable, or rolls it back (-1).
int dos_commit(DOS_TRANSACTION* transaction);
// Undoes every change of the transaction. -1 when the files could not be
// restored: the journal then stays for the next open to play back.
int dos_rollback(DOS_TRANSACTION* transaction);
// For benchmarks and tests only: without safe writes a transaction keeps no
// journal and syncs nothing; its commit writes its pages, and a rollback can
// undo only what never reached the files. On by default.
void dos_set_safe_writes(bool on);

// Transactions begun and not yet ended in this program (read by signal
// handlers: a signal may end the program at once only when this is 0).
int dos_transactions_running();

enum DOS_RECOVERY {
    DOS_RECOVERY_NONE,           // no journal: nothing to undo
    DOS_RECOVERY_DONE,           // an interrupted transaction was undone (it may have written nothing yet)
    DOS_RECOVERY_CHANGED_SINCE,  // the files changed after the journal was written: left alone
    DOS_RECOVERY_FAILED,         // the journal or the files could not be read or written
};
// Plays back a journal left by an interrupted transaction (see invariant 3).
// The caller holds the exclusive locks and has no handle open on the files.
DOS_RECOVERY dos_recover(const char* journal_path, const char* const* paths, int count);
// 1 when a journal exists at `journal_path`, 0 when none, -1 on error.
int dos_journal_exists(const char* journal_path);
