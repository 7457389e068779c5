#pragma once
// Transactions over the files of one table, with a rollback journal beside
// them (QVX.JNL for QVX.DB and QVX.IDX).
//
// A transaction goes through these states; each arrow is one step of
// dos_journal.cpp, which registers the page cache's hooks (file_state.h) so
// that the cache calls it before a page first changes, before a cut, and
// when a dirty page must leave (a spill):
//
//   begun ──first change──▶ journal open ──a page must reach a file──▶ journal sealed
//     │                      (header and          (spill or commit: records of
//     │                       original pages,      what will be written; the
//     │                       not yet synced)      journal synced, its header
//     │                          │                 sealed with the length synced,
//     │                          │                 synced again; its directory
//     │                          │                 synced the first time)
//     │                          │                        │
//     │                          └────────commit──────────┤ pages written, files synced,
//     │                                                   ▼ journal deleted (or moved away
//     │                                                     to be kept), its directory
//     │                                                     synced: COMMITTED
//     └── rollback or any failure: cached changes dropped, pages that reached a
//         file restored from the journal, lengths restored, files synced,
//         journal deleted, its directory synced: as before the transaction.
//
// Invariants:
//  1. No byte of a file's original length is overwritten or cut on disk
//     before the journal holding its original page is sealed.
//  2. Bytes written beyond a file's original length are not journalled; the
//     original lengths (or that the file did not exist) are.
//  3. Deleting the journal (or moving it away, dos_keep_journal) is the
//     commit point, and the commit is reported
//     only once the deletion has reached the disk (a journal that comes back
//     after a power cut would undo a reported change). A journal that exists
//     when the table is next opened (by any program) is played back
//     (journal_playback.cpp), returning the files byte for byte to their
//     state before the transaction.
//  4. Before any page is written to a file the journal records the
//     checksum of each 512-byte sector of it (and the file's new length), so
//     that playback can tell pages this program wrote, whole or torn by a
//     power cut, from changes made since by another program (the game
//     program takes no locks): such a journal is not played back.
//  5. The sealed length in the journal's header says how much of it was
//     synced before pages reached the files: a journal cut short of it, or
//     damaged within it, is never played back nor deleted.
//  6. A failed write or sync (of the journal, a file or its directory) ends
//     the transaction: on Linux a failed sync may have dropped what it was
//     to write, so a later success proves nothing. Nothing more of the
//     transaction reaches the files, every later change and the commit
//     fail, and it can only be rolled back.
//
// The caller holds the files' exclusive locks (dos_lock.h) for the whole
// transaction and for a playback. Every function returns 0, or -1 with the
// error in dos_error_code()/dos_error_file().
#include <cstdint>
#include <string>

struct DOS_TRANSACTION;

// Begins a transaction over the files at `paths` (DOS paths; they need not
// exist yet) whose journal is `journal_path`; the journal takes the
// permissions of the first of them (the table's data file), whatever the
// umask. Writes, truncations and creations of those files through any DOS
// handle are part of it until it commits or rolls back. Null when a file is
// in another transaction or a journal already exists there.
DOS_TRANSACTION* dos_begin(const char* journal_path, const char* const* paths, int count);
// What dos_commit and dos_rollback return when a transaction failed and
// its undoing could not be completed either: its journal stays beside the
// files, which are partly changed, for the next open to play back.
constexpr int DOS_NOT_UNDONE = -2;
// Makes every change of the transaction durable; or rolls it back (-1), or
// DOS_NOT_UNDONE.
int dos_commit(DOS_TRANSACTION* transaction);
// Undoes every change of the transaction: 0, or DOS_NOT_UNDONE.
int dos_rollback(DOS_TRANSACTION* transaction);
// Asks the commit to keep the journal instead of deleting it: at the commit
// point it is renamed to `host_path` (a host path on the same file system,
// where no file is; the rename is atomic, so the journal is either beside
// the files, before the commit, or at `host_path`, after it, never both),
// then the folders of both are synced. Sealed and synced before any page
// reached the files, it holds every original page the transaction changed
// within the files' original lengths, those lengths, and the checksums of
// all it wrote: what dos_apply_kept_journal needs to undo the change later.
// `*kept` becomes true once a commit has kept it. When the rename fails
// (another file system, a name taken ...) the journal is deleted as usual
// and the commit does not fail; nor does it when it wrote nothing (there is
// no journal to keep).
void dos_keep_journal(DOS_TRANSACTION* transaction, const char* host_path, bool* kept);

enum DOS_KEPT_JOURNAL {
    DOS_KEPT_APPLIED,  // every original page and length is written into the transaction
    // A file is not as the kept journal's transaction left it: another
    // length, or a page it wrote holds other bytes. Nothing written.
    DOS_KEPT_CHANGED,
    // The kept journal's transaction created a file: a journal cannot put
    // back a file that did not exist. Nothing written.
    DOS_KEPT_CREATED_FILE,
    // Not a whole sealed journal, or it names files the transaction does not
    // cover. Nothing written.
    DOS_KEPT_DAMAGED,
    DOS_KEPT_FAILED,  // a read or a write failed (the error kept)
};
// Undoes, inside `transaction`, the committed change whose journal was kept
// at `kept_host_path` (dos_keep_journal): first checks that each file it
// names (DOS names, without regard to case, among the transaction's files)
// has the length the change left and that every sector it wrote still holds
// what it wrote; only then writes back every original page and gives each
// file its original length. `difference` says what differs ("QVX.DB is 1300
// bytes, the change left 1234") when the verdict is not APPLIED. The caller
// commits (or rolls back) the transaction.
DOS_KEPT_JOURNAL dos_apply_kept_journal(DOS_TRANSACTION* transaction, const char* kept_host_path,
                                        std::string* difference);
// For benchmarks and tests only: without safe writes a transaction keeps no
// journal and syncs nothing; its commit writes its pages, and a rollback can
// undo only what never reached the files. On by default.
void dos_set_safe_writes(bool on);
// For benchmarks only: without directory syncs a transaction does not sync
// its journal's directory (after creating the journal, after deleting it).
// On by default.
void dos_set_directory_syncs(bool on);

// Transactions begun and not yet ended in this program (read by signal
// handlers: a signal may end the program at once only when this is 0).
int dos_transactions_running();

enum DOS_RECOVERY {
    DOS_RECOVERY_NONE,             // no journal: nothing to undo
    DOS_RECOVERY_NOTHING_TO_UNDO,  // the journal's transaction had written nothing to the files: deleted
    DOS_RECOVERY_DONE,             // an interrupted transaction was undone
    // The journal holds no whole header (it is empty, cut short inside its
    // header, or zeros): it was never synced, so its transaction wrote
    // nothing to the files, unless the journal was cut afterwards. Left
    // alone: the caller deletes it (dos_discard_journal) once it has found
    // the files sound.
    DOS_RECOVERY_NO_HEADER,
    DOS_RECOVERY_CHANGED_SINCE,  // the files changed after the journal was written: left alone
    // The journal cannot be trusted: its header does not check, it is cut
    // short of what it says was synced or damaged within it, it names other
    // files, or its lengths and records do not fit the files. Left alone.
    DOS_RECOVERY_DAMAGED,
    DOS_RECOVERY_FAILED,  // the journal or the files could not be read or written
};
// Plays back a journal left by an interrupted transaction (see invariant 3)
// over the files at `paths`, which it must name (as DOS names, without
// regard to case; it may name fewer of them). Nothing is written unless the
// journal and the files pass every check. The caller holds the exclusive
// locks and has no handle open on the files.
DOS_RECOVERY dos_recover(const char* journal_path, const char* const* paths, int count);
// Deletes a journal that is known to describe no change (see
// DOS_RECOVERY_NO_HEADER), and syncs its directory.
int dos_discard_journal(const char* journal_path);
// 1 when a journal exists at `journal_path`, 0 when none, -1 on error.
int dos_journal_exists(const char* journal_path);
