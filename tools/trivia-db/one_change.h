#pragma once
// The commands that write make each run one transaction of its table: all
// of it reaches the files, or nothing does (a failure, or a termination
// signal noted while it ran).
#include <functional>
#include <ostream>
#include <string>

#include "tablestore/db.h"

// A termination signal noted during a change: says that `what` ("import",
// "deletion" ...) was undone and returns the exit status the signal asks for
// (128 + its number); EXIT_OK when none came.
int interruption_status(std::ostream& err, const std::string& what);

// Ends the transaction running on `table`: commits it when `status` is
// EXIT_OK and no termination signal came, else rolls it back. Returns the
// final exit status; a failed commit is said on `err`.
int finish_change(DBTABLE* table, const std::string& table_name, const std::string& what, int status,
                  std::ostream& err);

// Begins a transaction on the open table, calls `begun` (when given) once it
// runs, runs `change` (which returns an exit status) and ends it with
// finish_change.
int run_as_one_change(DBTABLE* table, const std::string& table_name, const std::string& what,
                      const std::function<int()>& change, std::ostream& err,
                      const std::function<void()>& begun = nullptr);

// The changes that reached the files in this run ("the import of qvx"),
// noted by finish_change and by restore, so that a report that cannot be
// written does not hide them.
void note_change_made(const std::string& table_name, const std::string& what);
void forget_changes_made();
// ", but the import of qvx was made" (every change noted, joined); empty
// when none was made.
std::string changes_made_text();
