#pragma once
// The commands of trivia-db. Each works on the tables in the current
// directory of drive C: and returns the program's exit status.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/trivia-db/input_file.h"

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;  // the command failed, refused its input or found damage
constexpr int EXIT_USAGE = 2;   // the command line is wrong

// Writes every record of the table to `out`, text in UTF-8, question numbers
// without their bias.
int export_command(const std::string& table, FILE_FORMAT format, std::ostream& out,
                   std::ostream& err);

// A bulk import touches many index blocks; a larger pool than the editor's 5
// buffers keeps the upper levels of the B-tree in memory. The import starts
// the engine with it, unless a caller in the same process has started it.
constexpr uint16_t IMPORT_BUFFERS = 128;

// Adds the questions of the file to `qvx` or `advanced`, all of them or, when
// any row is refused, none; every refused row is listed on `err`. A progress
// bar goes to `err` when `show_progress` is set.
int import_command(const std::string& table, const std::string& path, FILE_FORMAT format,
                   std::ostream& out, std::ostream& err, bool show_progress);

// One line per table: sound, or its first problem. EXIT_FAILED when any
// table is damaged or cannot be opened.
int check_command(const std::vector<std::string>& tables, std::ostream& out, std::ostream& err);

// Per table: records, data and index file sizes and free space in the data
// file.
int stats_command(std::ostream& out, std::ostream& err);
