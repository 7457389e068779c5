#pragma once
// Turns the rows of an import file into question records, one row at a
// time, checking each row as the editor's question form checks what the
// operator types.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "schema/field_rules.h"
#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/import/import_columns.h"
#include "tools/trivia-db/import/input_file.h"

struct REFUSAL {
    uint32_t line;
    std::string reason;
};

// A fault of a field that a row leaves out (empty, or filled by --default).
struct LEFT_OUT_FAULT {
    int field;
    std::string fault;
};

// The record of a row that passed its checks, and what the import knows of
// it besides its values. Its strings are reused from row to row.
struct IMPORT_RECORD {
    uint32_t line = 0;  // file line of its row
    // Code page 437 values in table field order, the question number in its
    // stored (biased) form.
    std::vector<std::string> values;
    // Per table field, 1 when the row holds it, in a column of its own or as
    // a line of a joined column. A --default for a column the row leaves out
    // does not count.
    std::vector<uint8_t> given;
    // With ROW_OPTIONS::keep_left_out, a row with a Number defers the faults
    // of the fields it leaves out: they refuse it only when it adds a
    // question rather than replacing one.
    std::vector<LEFT_OUT_FAULT> faults_if_added;
    CP437_FOLDED folded = {0, 0};  // the characters of the row that were folded
    bool replaces = false;         // it replaces the question of its number (set by the number check)
};

struct ROW_OPTIONS {
    bool strict = false;         // characters code page 437 lacks are refused, never folded
    bool keep_left_out = false;  // a row replacing a question changes only the fields it holds
    std::vector<std::string> ignored;      // column names the import leaves alone, besides `reason`
    std::vector<COLUMN_DEFAULT> defaults;  // from parse_defaults
};

// A fault of a field's value against its rule.
struct RULE_FAULT {
    int field;
    std::string fault;
    bool given;  // the row holds the field
};

// What every row of one file is checked against, what the checks have
// found over the rows so far, and room for the row being checked.
struct ROW_CHECKS {
    std::vector<std::string> table_fields;  // as the table's data file holds them
    ROW_OPTIONS options;
    std::vector<const FIELD_RULE*> rules;  // per field; null for fields the question forms lack
    int number_field;                      // -1 for a table without question numbers
    int64_t highest;                       // the highest question number stored or given so far
    // CSV: the header's names, what each of its columns stands for and the
    // column that gives each field, found once for all rows; a header
    // without problems gives every row the same givers.
    std::vector<std::string> header_names;
    std::vector<IMPORT_COLUMN> header_columns;
    FIELD_GIVERS header_givers;
    bool has_header = false;
    bool header_sound = false;

    std::vector<std::string> unknown_columns;  // their names, each once, in the order met
    std::unordered_set<std::string> unknown_seen;  // in capitals
    // Per table field: how many refused rows lacked it (no column, or an
    // empty one, and no --default) while a question needs it.
    std::vector<size_t> refused_for_lack;

    // The row being checked.
    FIELD_GIVERS givers;
    std::vector<uint8_t> refused;  // per field, 1: its cell was refused already, its rule is not checked
    std::vector<std::string> faults;
    std::vector<RULE_FAULT> rule_faults;
    std::vector<std::string> cell_values;
};

// `table_fields`: the table's field names as its data file holds them.
// `highest_number`: the highest visible question number in the table (0 when
// it is empty).
ROW_CHECKS start_row_checks(const std::vector<std::string>& table_fields, int32_t highest_number,
                            const ROW_OPTIONS& options = {});

// A CSV file's header, whose columns stand for every row: its problems (an
// unknown column, a field given twice), at line `line`, refuse the file as a
// whole.
std::vector<REFUSAL> check_header(ROW_CHECKS& checks, const std::vector<std::string>& header, uint32_t line);

// Checks one row. True with the row's record in `record`, numbered: rows
// without a number get the next numbers above the highest one stored or
// given by an earlier row, as the editor's add mode offers them; given
// numbers are kept as they are. False with why the row is refused in
// `refusal` ("Question1 must have at least 5 characters; Answer1 must not
// be empty"). Cannot fail.
bool check_row(ROW_CHECKS& checks, const INPUT_ROW& row, IMPORT_RECORD& record, std::string& refusal);

// Why a record that adds a question is refused for the faults of the fields
// its row left out (IMPORT_RECORD::faults_if_added); counts each such field
// in `refused_for_lack`.
std::string reason_for_lack(const IMPORT_RECORD& record, std::vector<size_t>& refused_for_lack);
