#pragma once
// What an import says: the refused rows and columns with advice on the
// options that help, and the summary line of an import that was written.
#include <ostream>
#include <string>
#include <vector>

#include "tools/trivia-db/import/import_duplicates.h"
#include "tools/trivia-db/import/import_rows.h"

// Lists the problems of a CSV header that refuse the file (at most
// LISTED_AT_MOST, then a count), with the advice of advise_options, and
// says that nothing was written.
void list_column_refusals(const PREPARED_ROWS& prepared, const std::string& source, std::ostream& err);

// Lists the refused rows (at most LISTED_AT_MOST, then a count that names
// --rejects), with the advice of advise_options, and says that nothing was
// written.
void list_row_refusals(const PREPARED_ROWS& prepared, const std::vector<std::string>& table_fields,
                       size_t row_count, const std::string& source, std::ostream& err);

// The options that would have let refused rows in: "give --ignore-columns
// colour,source to leave out the unknown columns", and for a number the
// rows lacked, "1377 rows give no retries; --default retries=VALUE fills
// it". Nothing when none would.
void advise_options(const PREPARED_ROWS& prepared, const std::vector<std::string>& table_fields,
                    const std::string& source, std::ostream& err);

struct IMPORT_COUNTS {
    size_t read;      // rows of the file
    size_t added;
    size_t replaced;
    size_t refused;   // rows written to the rejects file
    size_t duplicates = 0;             // rows holding a question the table or an earlier row holds
    bool duplicates_left_out = false;  // --skip-duplicates: they were not imported
};

// Lists the duplicate rows (at most LISTED_AT_MOST, then a count): "line 5:
// the same question as question 12", with "; left out" when they were.
void list_duplicates(const std::vector<DUPLICATE_ROW>& duplicates, bool left_out, const std::string& source,
                     std::ostream& err);

// "qvx: 40 rows read, 35 imported (33 added, 2 replaced), 5 refused (in
// rejects.csv), 12 folded (37 characters, first on line 3: U+2019 ’ as ')";
// with duplicates, ", 3 duplicates" (", 3 duplicates left out (in
// rejects.csv)") after the refused rows.
std::string summary_line(const std::string& table, const IMPORT_COUNTS& counts, const PREPARED_ROWS& imported,
                         const std::string& rejects_path);
