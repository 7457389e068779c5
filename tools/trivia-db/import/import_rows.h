#pragma once
// Turns the rows of an import file into question records, checking each row
// as the editor's question form checks what the operator types.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/import/import_columns.h"
#include "tools/trivia-db/import/input_file.h"

constexpr size_t NO_ROW = static_cast<size_t>(-1);

struct REFUSAL {
    uint32_t line;
    std::string reason;
    size_t row = NO_ROW;  // index in INPUT_FILE::rows; NO_ROW for a problem of the CSV header
};

// A fault of a field that a row leaves out (empty, or filled by --default).
struct LEFT_OUT_FAULT {
    int field;
    std::string fault;
};

// What the import knows of an accepted record besides its values.
struct RECORD_FACTS {
    uint32_t line;  // file line of its row
    size_t row;     // index of its row in INPUT_FILE::rows
    // Per table field: the row holds it, in a column of its own or as a line
    // of a joined column. A --default for a column the row leaves out does
    // not count.
    std::vector<bool> given;
    // With ROW_OPTIONS::keep_left_out, a row with a Number defers the faults
    // of the fields it leaves out: they refuse it only when it adds a
    // question rather than replacing one.
    std::vector<LEFT_OUT_FAULT> faults_if_added;
    CP437_FOLDED folded;  // the characters of the row that were folded
    bool replaces;        // it replaces the question of its number (set by check_import_numbers)
};

struct ROW_OPTIONS {
    bool strict = false;         // characters code page 437 lacks are refused, never folded
    bool keep_left_out = false;  // a row replacing a question changes only the fields it holds
    std::vector<std::string> ignored;      // column names the import leaves alone, besides `reason`
    std::vector<COLUMN_DEFAULT> defaults;  // from parse_defaults
};

struct PREPARED_ROWS {
    // One record per accepted row: code page 437 values in table field order,
    // the question number in its stored (biased) form.
    std::vector<std::vector<std::string>> records;
    std::vector<RECORD_FACTS> facts;  // one per record
    std::vector<REFUSAL> refusals;    // in file order; records are only usable when this is empty
    // Problems of a CSV header (an unknown column, a field given twice):
    // they refuse the file as a whole.
    std::vector<REFUSAL> column_refusals;
    std::vector<std::string> unknown_columns;  // their names, each once, in the order met
    // Per table field: how many refused rows lacked it (no column, or an
    // empty one, and no --default) while a question needs it.
    std::vector<size_t> refused_for_lack;
};

// `table_fields`: the table's field names as its data file holds them.
// `highest_number`: the highest visible question number in the table (0 when
// it is empty). Rows without a number get the next numbers above the highest
// one stored or given by an earlier row, as the editor's add mode offers
// them; given numbers are kept as they are. Cannot fail.
PREPARED_ROWS prepare_rows(const INPUT_FILE& file, const std::vector<std::string>& table_fields,
                           int32_t highest_number, const ROW_OPTIONS& options = {});

// The refusal of a record that adds a question for the faults of the fields
// its row left out (RECORD_FACTS::faults_if_added); counts each such field
// in `refused_for_lack`.
REFUSAL refusal_for_lack(const RECORD_FACTS& facts, std::vector<size_t>& refused_for_lack);
