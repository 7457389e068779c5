#pragma once
// What an import says: the refused rows and columns with advice on the
// options that help, the duplicates, and the summary line of an import
// that was written.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/import/import_rows.h"

// The first LISTED_AT_MOST lines of a kind (refusals, duplicates), and how
// many there were: what a listing shows, whatever the size of the file.
struct LISTING {
    std::vector<REFUSAL> first;
    size_t count = 0;

    void add(uint32_t line, const std::string& reason);
};

// Lists the problems of a CSV header that refuse the file (at most
// LISTED_AT_MOST, then a count), with the advice of advise_options, and
// says that nothing was written.
void list_column_refusals(const std::vector<REFUSAL>& refusals, const ROW_CHECKS& checks, const std::string& source,
                          std::ostream& err);

// Lists the refused rows (at most LISTED_AT_MOST, then a count that names
// --rejects), with the advice of advise_options, and says that nothing was
// written.
void list_row_refusals(const LISTING& refusals, const ROW_CHECKS& checks, size_t row_count,
                       const std::string& source, std::ostream& err);

// The options that would have let refused rows in: "give --ignore-columns
// colour,source to leave out the unknown columns", and for a number the
// rows lacked, "1377 rows give no retries; --default retries=VALUE fills
// it". Nothing when none would.
void advise_options(const ROW_CHECKS& checks, const std::string& source, std::ostream& err);

// Lists the duplicate rows (at most LISTED_AT_MOST, then a count): "line 5:
// the same question as question 12", with "; left out" when they were.
void list_duplicates(const LISTING& duplicates, bool left_out, const std::string& source, std::ostream& err);

struct IMPORT_COUNTS {
    size_t read = 0;  // rows of the file
    size_t added = 0;
    size_t replaced = 0;
    size_t refused = 0;                // rows written to the rejects file
    size_t duplicates = 0;             // rows holding a question the table or an earlier row holds
    bool duplicates_left_out = false;  // --skip-duplicates: they were not imported
    // Of the imported rows: those with characters folded, how many, and
    // the first such row.
    size_t folded_rows = 0;
    uint64_t folded_characters = 0;
    uint32_t first_folded_line = 0;
    CP437_FOLDED first_folded = {0, 0};

    // Counts the folds of an imported record.
    void imported(const IMPORT_RECORD& record);
};

// "qvx: 40 rows read, 35 imported (33 added, 2 replaced), 5 refused (in
// rejects.csv), 12 folded (37 characters, first on line 3: U+2019 ’ as ')";
// with duplicates, ", 3 duplicates" (", 3 duplicates left out (in
// rejects.csv)") after the refused rows.
std::string summary_line(const std::string& table, const IMPORT_COUNTS& counts, const std::string& rejects_path);
