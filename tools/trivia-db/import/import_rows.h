#pragma once
// Turns the rows of an import file into question records, checking each row
// as the editor's question form checks what the operator types.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/trivia-db/import/input_file.h"

struct REFUSAL {
    uint32_t line;
    std::string reason;
};

struct PREPARED_ROWS {
    // One record per accepted row: code page 437 values in table field order,
    // the question number in its stored (biased) form.
    std::vector<std::vector<std::string>> records;
    std::vector<uint32_t> lines;  // file line of each record
    // Per record: true when it replaces the question of its number (import
    // --replace), false when it is added.
    std::vector<bool> replaces;
    std::vector<REFUSAL> refusals;  // in file order; records are only usable when this is empty
};

// `table_fields`: the table's field names as its data file holds them.
// `highest_number`: the highest visible question number in the table (0 when
// it is empty). Rows without a number get the next numbers above the highest
// one stored or given by an earlier row, as the editor's add mode offers
// them; given numbers are kept as they are. Cannot fail.
PREPARED_ROWS prepare_rows(const INPUT_FILE& file, const std::vector<std::string>& table_fields,
                           int32_t highest_number);
