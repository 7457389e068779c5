#pragma once
// trivia-db: export, import, check, repair, back up and restore the trivia
// tables, find, delete and count questions and their duplicates, and undo
// bulk changes, from the command line. The program's main() only calls
// trivia_db_main; tests call it in-process.
#include <istream>
#include <ostream>

// Runs one command line. Data folder: the host's current directory, or
// --dir PATH; it becomes drive C: with C:\ as current directory. Every table
// is closed and the database engine shut down before it returns. Returns the
// exit status: 0 success, 1 failure (refused input, damage found), 2 usage
// error, 128 + N after termination signal N. `progress_allowed`: standard
// error is a terminal, so long imports may draw a progress bar there. `in`:
// what an import of "-" reads, and where undo reads its answer; null for the
// program's standard input. `questions_allowed`: standard input and error
// are a terminal, so undo may ask before it puts tables back.
int trivia_db_main(int argc, char** argv, std::ostream& out, std::ostream& err, bool progress_allowed = false,
                   std::istream* in = nullptr, bool questions_allowed = false);
