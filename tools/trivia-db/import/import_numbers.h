#pragma once
// The question numbers of an import against each other and against the
// table, row by row: a number is given to one question only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tablestore/db.h"
#include "tools/trivia-db/import/import_rows.h"
#include "tools/trivia-db/import/line_map.h"

// The line of the first row that took each question number. Numbers that
// rise as the rows go, as those the import gives rows without one and
// those of an exported file do, are kept as runs of numbers on consecutive
// lines; the others in a map.
struct NUMBER_LINES {
    struct RUN {
        uint32_t first;  // visible number
        uint32_t line;   // of the first
        uint32_t count;
    };
    std::vector<RUN> runs;  // in number order
    LINE_MAP<1> others;

    // The line noted for `number`; when it has none, notes `line` for it and
    // returns 0.
    uint32_t note(uint32_t number, uint32_t line);
};

struct NUMBER_CHECK {
    DBTABLE* table;
    DBINDEX* number_index;
    int number_field;  // -1: the table has no question numbers, and none are checked
    bool replace;
    // No question of the table holds a number above this one, whose rows
    // need no search (import_duplicates.h finds it); the largest number
    // until then.
    uint32_t largest_in_table = UINT32_MAX;
    std::map<std::string, std::vector<uint32_t>> shared;  // filled with `replace` only
    NUMBER_LINES lines;
};

// Starts the checks of one import; with `replace`, reads the numbers that
// more than one question holds. 1, or -1 when the table cannot be read
// (db_errno says why).
int start_number_checks(DBTABLE* table, DBINDEX* number_index, bool replace, NUMBER_CHECK& check);

// Whether the record of a checked row (import_rows.h) goes in. A record whose
// number an earlier row of the file gives, or a question of the table holds
// already, is refused. With `replace`, a record whose number one question
// holds is marked to replace that question instead, and one whose number
// more than one question holds is refused (the editor allows shared
// numbers; which of them to replace cannot be told). A record that adds a
// question is refused for the faults of the fields its row left out
// (IMPORT_RECORD::faults_if_added), counted in `refused_for_lack`. 1 with
// `refusal` empty or saying why, or -1 when the table cannot be read
// (db_errno says why). A record that replaces a question leaves the "Number"
// index on it.
int check_number(NUMBER_CHECK& check, IMPORT_RECORD& record, std::vector<size_t>& refused_for_lack,
                 std::string& refusal);
