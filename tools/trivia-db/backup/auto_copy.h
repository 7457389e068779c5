#pragma once
// The copy that trivia-db keeps before every command that changes tables in
// bulk (import, delete, repair, restore, undo), in
// backup/auto-DATE-TIME-COMMAND/ beside the tables, with the record of the
// change (change_record.h) once it is made: for a change through an open
// table (import, --replace, delete) and for an undo of one, the change's
// own journal, kept at its commit; for repair, restore and the undo of
// those, the files of the tables it is about to change, read under the
// locks that the change then runs under. `trivia-db undo` puts them back.
// The KEPT_AUTO_COPIES newest of these folders are kept.
//
// A copy never makes its command fail: one that cannot be kept (too little
// room left on the disk, a write that fails) is said as a warning, and the
// command goes on without one.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tablestore/db.h"
#include "tools/trivia-db/backup/table_copies.h"
#include "tools/trivia-db/backup/table_fingerprint.h"

constexpr size_t KEPT_AUTO_COPIES = 10;
constexpr const char* AUTO_COPY_PREFIX = "auto-";

// A copy of whole files is kept only when the disk has room for it and
// twice the size of the tables besides, for the change itself (its journal,
// the tables' growth). A kept journal needs no room of its own.
constexpr uint64_t ROOM_BESIDE_COPY = 2;

// Where the copies go (backup/ in `data_folder`), and whether they are
// wanted (--no-backup: not). Until this is called, or after it was called
// with an empty folder, no copy is kept: the commands run as a library.
void auto_copies_configure(const std::string& data_folder, bool wanted);

struct AUTO_COPY {
    std::string command;    // "import", "delete", ...
    std::string folder;     // made when the first table is kept; "" before
    bool wanted;            // configured and not --no-backup
    bool abandoned;         // a table could not be kept: the command has no copy
    int64_t made;           // when the first table was kept, nanoseconds since 1970
    uint64_t kept_bytes;    // of the files kept so far
    // The permission bits that every file kept so far has: the record of the
    // change gets them, so that it tells no one of a table kept from them.
    mode_t shared_mode;
    std::vector<std::string> kept;          // the tables kept, in order
    std::vector<TABLE_FINGERPRINT> after;   // the tables changed, as the command left them
};

AUTO_COPY auto_copy_begin(const std::string& command);

// Keeps the held files of a table as they are before its change (files the
// hold created did not exist before and are not kept). Cannot fail; warns on
// `err` when the copy is given up.
void auto_copy_keep_held(AUTO_COPY& copy, const DBFILES& files, const std::string& name, std::ostream& err);

// Notes the fingerprint of a kept table after its change, under the same
// lock: the data file `data_path` and the index file beside it. Cannot fail;
// a table whose files cannot be read gives up the copy, with a warning.
void auto_copy_changed(AUTO_COPY& copy, const std::string& name, const std::string& data_path, std::ostream& err);

// The name a kept journal has in a copy's folder: "QVX.JNL" for "QVX.DB".
std::string kept_journal_name(const std::string& data_name);

// A copy of a table kept as its change's own journal (db_keep_journal): its
// commit renames the journal into the copy's folder, so nothing is read or
// written for the copy, and the free-room rule does not apply (the journal
// takes no room beyond what the change's journal took anyway). Makes the
// folder and returns the host path in it where the commit is to keep the
// journal of the table whose data file is `data_path`; "" when no copy is
// taken (with a warning when it was given up).
std::string auto_copy_journal_path(AUTO_COPY& copy, const std::string& data_path, std::ostream& err);
// After the commit: notes the table as kept by its journal with its
// fingerprint, or, when the journal was not `kept`, gives the copy up with
// a warning.
void auto_copy_journal_kept(AUTO_COPY& copy, const std::string& name, const std::string& data_path, bool kept,
                            std::ostream& err);

// The command is over. With a table changed: writes the record of the
// change, says in one line where the copy is, and removes the oldest
// automatic copies beyond KEPT_AUTO_COPIES. With none (the command failed or
// changed nothing): removes the folder.
void auto_copy_finish(AUTO_COPY& copy, std::ostream& err);

// run_as_one_change (one_change.h) on a table open for writing, with the
// automatic copy of `command` kept as the change's journal when
// `copy_first` (the change has something to change), noted after the
// commit and finished.
int run_as_kept_change(DBTABLE* table, const std::string& name, const std::string& command, const std::string& what,
                       bool copy_first, const std::function<int()>& change, std::ostream& err);

// The folders of automatic copies under backup/ in `data_folder`, oldest
// first: by the date and time of their names, then by when their copy was
// taken.
struct AUTO_COPY_FOLDER {
    std::string path;
    bool recorded;  // it holds a readable record of its change
    int64_t made;   // from the record; 0 without one
};
std::vector<AUTO_COPY_FOLDER> auto_copy_folders(const std::string& data_folder);
