#pragma once
// Which questions a repair could not keep: the old index file still names
// them, by the entries of its "Number" index whose records lay in the
// stretches of the data file that the salvage skipped.
#include <string>
#include <vector>

#include "tablestore/db_salvage.h"
#include "tools/trivia-db/repair/data_layout.h"

// What the report says of them, one line each: "lost 2 questions, as
// QVX.IDX lists them: 21 and 22", that none it lists was lost, or why they
// cannot be named. Nothing for a table without a question number, or when no
// bytes were skipped. Read before the held files change.
std::vector<std::string> lost_question_lines(const DBFILES& files, bool index_exists, const DATA_LAYOUT& layout,
                                             const SALVAGE& salvage);
