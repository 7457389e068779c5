#pragma once
// A data folder in a fresh temporary directory, the four tables created in
// it as the editor's initialisation creates them, and trivia-db run
// in-process on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "schema/schemas.h"

using RECORD = std::vector<std::string>;

struct RUN_RESULT {
    int status;
    std::string out;
    std::string err;
};

// A new empty temporary directory, removed again by remove_folder.
std::filesystem::path make_folder();
void remove_folder(const std::filesystem::path& folder);

// Makes `folder` drive C: with C:\ current, for direct table store calls.
void use_folder(const std::filesystem::path& folder);

// Creates the four tables with their indexes in the folder in use, and the
// default configuration record; every table is closed again.
void create_tables();

// Adds records (code page 437 values in table field order) to a table of the
// folder in use.
void add_records(const char* table, const std::vector<RECORD>& records);

// Every record of a table of the folder in use, in data file order.
std::vector<RECORD> read_records(const char* table);

// Runs trivia-db with `args` (after the program name) on `folder`.
RUN_RESULT run_trivia_db(const std::filesystem::path& folder, std::vector<std::string> args,
                         bool progress_allowed = false);
// Runs it as on a terminal, where it may ask, with `typed` as what the
// operator types.
RUN_RESULT run_trivia_db_typing(const std::filesystem::path& folder, std::vector<std::string> args,
                                const std::string& typed);

// `err` without the line that says where the copy kept for undo before a
// bulk change is ("trivia-db: qvx as it was before the import is in ...").
std::string without_copy_note(const std::string& err);

std::string read_file(const std::filesystem::path& path);

// A CSV text's records with their fields copied, as csv_next_record reads
// them from the whole text.
struct CSV_TEXT_RECORD {
    uint32_t line;
    std::vector<std::string> fields;
    std::string fault;
    std::string source = {};
};
std::vector<CSV_TEXT_RECORD> csv_records(std::string_view text, char delimiter = ',');
void write_file(const std::filesystem::path& path, const std::string& text);

// A question record of `qvx` with the given stored number and texts.
RECORD qvx_record(const std::string& stored_number, const std::string& question,
                  const std::string& answer);
// The same for `advanced`.
RECORD advanced_record(const std::string& stored_number, const std::string& question, const std::string& answer);

class TablesTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    RUN_RESULT run(std::vector<std::string> args, bool progress_allowed = false) {
        return run_trivia_db(folder, std::move(args), progress_allowed);
    }
    std::filesystem::path folder;
};
