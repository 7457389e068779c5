#pragma once
// The commands of trivia-db. Each works on the tables in the current
// directory of drive C: and returns the program's exit status. Those that
// change tables in bulk (import, delete, repair, restore, undo) first keep
// a copy of the tables they change, for undo (backup/auto_copy.h).
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "tools/trivia-db/import/input_file.h"

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;  // the command failed, refused its input or found damage
constexpr int EXIT_USAGE = 2;   // the command line is wrong

struct EXPORT_REQUEST {
    std::string table;
    FILE_FORMAT format;
    bool joined = false;                // question tables: Question and Hint stand for their lines
    std::vector<std::string> columns = {};  // the columns in this order; empty: all of them
};

// Writes every record of the table to `out`, text in UTF-8, question numbers
// without their bias. Questions go in number order (through the "Number"
// index) with their columns in a reader's order (question_columns.h); the
// other tables as their data files hold them.
int export_command(const EXPORT_REQUEST& request, std::ostream& out, std::ostream& err);

// A bulk import or repair touches many index blocks; a larger pool than the
// editor's 5 buffers keeps the upper levels of the B-tree in memory. They
// start the engine with it, unless a caller in the same process has started
// it; false (said on `err`) when it cannot start.
constexpr uint16_t IMPORT_BUFFERS = 128;
bool start_bulk_engine(std::ostream& err);

struct IMPORT_REQUEST {
    std::string table;  // qvx or advanced
    std::string path;   // "-": standard input
    FILE_FORMAT format;
    bool format_given;  // false: JSON Lines are told from CSV by their first byte
    bool replace;       // a row whose Number a question holds replaces the columns it gives
    bool show_progress; // a progress bar goes to `err`
    bool replace_whole = false;  // with `replace`: the columns the file leaves out become empty
    bool strict = false;         // characters code page 437 lacks are refused, never folded
    char delimiter = 0;          // CSV; 0: found from the header line
    std::string rejects_path = {};  // refused rows go there and the others are imported; empty: all or none
    bool skip_duplicates = false;    // rows holding a question the table or an earlier row holds are left out
    std::vector<std::string> ignored_columns = {};
    std::vector<std::string> defaults = {};  // NAME=VALUE
};

// Adds the questions of the file to `qvx` or `advanced` as one transaction.
// Without a rejects path: all of them or, when any row is refused, none;
// refused rows are listed on `err` (at most LISTED_AT_MOST of them, then a
// count). With one: the refused rows are written there and the others
// imported. A file whose columns cannot be used is refused whole. Rows that
// hold a question the table holds, or an earlier row, are imported and
// listed on `err`, or with `skip_duplicates` left out (and written to the
// rejects file, when there is one).
int import_command(const IMPORT_REQUEST& request, std::istream& in, std::ostream& out, std::ostream& err);

// One line per table: sound, or its first problem. EXIT_FAILED when any
// table is damaged or cannot be opened.
int check_command(const std::vector<std::string>& tables, std::ostream& out, std::ostream& err);

// Per table, from one read of its records: for the question tables their
// questions by difficulty and retry limit, those without hints or key words,
// the most frequent key words, duplicate groups, shared numbers and the
// highest number; for the user table its players, the best of them by
// points and those not seen for a year; for every table its records, file
// sizes and free space. As text, or as one JSON object. EXIT_FAILED when a
// table cannot be opened, or what it reads is damaged.
int stats_command(bool json, std::ostream& out, std::ostream& err);

// Lists the groups of questions that are there more than once (the same
// text, case, blanks and punctuation set aside) in `table`, or with an empty
// name within each question table and across both. EXIT_FAILED when there
// are any.
int duplicates_command(const std::string& table, std::ostream& out, std::ostream& err);

// Rebuilds each table from the records its data file holds, with the indexes
// of its schema (or, for a table that is none of the four, those its old
// index directory lists), after copying its files into a dated folder under
// backup/ in `data_folder`. Without tables: each of the four that check finds
// damaged. Each table is one transaction under its exclusive locks. A data
// file that holds neither a table header nor a record is left alone unless
// `force`.
int repair_command(const std::vector<std::string>& tables, const std::string& data_folder, bool force,
                   std::ostream& out, std::ostream& err);

// Removes the questions of the given numbers and ranges ("12", "5-9") from
// `qvx` or `advanced`, as one transaction, listing each. A number or range
// that holds no question is reported and, unless `ignore_missing`, nothing is
// deleted; a number that more than one question holds is never deleted.
int delete_command(const std::string& table, const std::vector<std::string>& numbers, bool ignore_missing,
                   std::ostream& out, std::ostream& err);

struct FIND_REQUEST {
    std::string text;   // UTF-8
    std::string table;  // qvx or advanced; empty: both
    std::string field;  // one text field to search; empty: every text field
    bool lines;         // one line per question; false: whole records in `format`
    FILE_FORMAT format;
};

// Lists the questions whose question lines, answer, hints or key words (or
// the one field asked for) contain the text, ASCII letters compared without
// regard to case. EXIT_FAILED when none does.
int find_command(const FIND_REQUEST& request, std::ostream& out, std::ostream& err);

// Copies the two files of each of the four tables, each table read under its
// shared lock, into a new folder named after the date and time under
// `parent` (empty: backup/ in `data_folder`). A journal is never copied.
int backup_command(const std::string& parent, const std::string& data_folder, std::ostream& out,
                   std::ostream& err);

// Puts back the tables of a backup folder (or only `tables`), after checking
// that every copy to put back is sound; each table's files get the copies'
// bytes as one transaction under their exclusive locks. A live data file
// that holds neither a table header nor a record is not replaced unless
// `force`.
int restore_command(const std::string& backup_folder, const std::string& data_folder,
                    const std::vector<std::string>& tables, bool force, std::ostream& out, std::ostream& err);

struct UNDO_REQUEST {
    std::string data_folder;
    bool yes;             // --yes: no question asked
    bool asking_allowed;  // standard input and error are a terminal
};

// Puts back the tables of the newest automatic copy in backup/ of the data
// folder, as restore does, when each is as the command that kept the copy
// left it; else names the tables that changed since and what differs.
// Unless `yes`, asks on `err` for YES, read from `in`.
int undo_command(const UNDO_REQUEST& request, std::istream& in, std::ostream& out, std::ostream& err);
