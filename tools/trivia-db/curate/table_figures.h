#pragma once
// The figures of trivia-db stats, gathered in one read of each table
// through the table store (its records in data file order).
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tablestore/db.h"

// How many key words and players the lists hold.
constexpr size_t LISTED_FIGURES = 10;

struct FILE_FIGURES {
    uint64_t records;
    int64_t data_bytes;   // -1 when the size cannot be had
    int64_t index_bytes;  // -1 when the table has no index file
    int64_t free_bytes;   // free blocks in the data file, with their length words
};

struct QUESTION_FIGURES {
    // Index 1 to 3: "1" hard, "2" medium, "3" easy; 0: any other value.
    std::array<uint64_t, 4> by_difficulty;
    // Index 1 to 20: the retry limit; 0: any other value.
    std::array<uint64_t, 21> by_retries;
    uint64_t without_hints;      // both hint lines empty
    uint64_t without_key_words;  // all six empty
    std::vector<std::pair<std::string, uint64_t>> key_words;  // the most frequent, code page 437, most first
    // Groups of questions with equal compared texts (question_text.h), told
    // by their hashes, and the questions in them.
    uint64_t duplicate_groups;
    uint64_t duplicate_questions;
    uint64_t shared_numbers;     // numbers that more than one question holds
    std::string highest_number;  // stored; "" for an empty table
};

struct PLAYER_FIGURES {
    std::vector<std::pair<std::string, uint64_t>> best;  // by points, most first; names in code page 437
    uint64_t not_seen_for_a_year;  // last on more than 365 days before `today`
    uint64_t undated;              // no date that can be read (MM/DD/YY)
};

struct TABLE_FIGURES {
    std::string table;
    FILE_FIGURES files;
    bool has_questions;  // a question table: `questions` holds its figures
    QUESTION_FIGURES questions;
    bool has_players;    // the user table: `players` holds its figures
    PLAYER_FIGURES players;
};

// A day as a count of days since 1 January 1970.
int64_t day_number(int year, unsigned month, unsigned day);
// Today's date on this machine.
int64_t today_number();

// Gathers the figures of the open table `name` (one of the four) in one
// read of its records; `today` (a day_number) for the players not seen.
// "" with the figures, or why the table cannot be read: its records run past
// its data file's end, a record cannot be read, or a field the figures need
// is missing from its data file.
std::string gather_figures(DBTABLE* table, const std::string& name, int64_t today, TABLE_FIGURES& figures);
