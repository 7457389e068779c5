#pragma once
// What the columns of an import file stand for: a field of the table, a
// joined column whose text is word-wrapped into several fields (Question,
// Hint), or a column the import leaves alone (`reason`, which a rejects
// file adds, and those of --ignore-columns); and the values of --default.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/formats/question_columns.h"

enum class COLUMN_ROLE { FIELD, JOINED, IGNORED, UNKNOWN };

// The table positions of the fields a column fills, in line order.
struct FILLED_FIELDS {
    std::array<int, 5> fields;
    size_t count;

    const int* begin() const { return fields.data(); }
    const int* end() const { return fields.data() + count; }
};

struct IMPORT_COLUMN {
    COLUMN_ROLE role;
    int field = -1;                      // FIELD: its table position
    bool number = false;                 // FIELD: a number, whose surrounding blanks are trimmed
    const JOINED_COLUMN* joined = nullptr;  // JOINED
    FILLED_FIELDS filled = {{}, 0};      // FIELD and JOINED: the fields it fills
    // JOINED: the table position of each line, -1 where the table lacks it.
    std::array<int, 5> line_fields = {};
};

// The column a rejects file adds to the refused rows, and the import leaves
// alone.
constexpr const char* REASON_COLUMN = "reason";

// `name` of an import file, names compared without regard to case; a name
// that is both a field and in `ignored` is ignored. `table_fields`: the
// table's field names as its data file holds them.
IMPORT_COLUMN import_column(std::string_view name, const std::vector<std::string>& table_fields,
                            const std::vector<std::string>& ignored);

// The values that `text` (UTF-8) gives the fields of `column`, one per
// entry of column.filled, into `values` (strings reused): converted to code
// page 437 (folded unless `strict`, each fold counted in `folded`), blanks
// around a number trimmed (" 2" is 2), a joined column's text word-wrapped
// into its lines (those it does not need are empty). Returns "" or why the
// text cannot be stored: "Question1: character U+4E2D is not in code page
// 437", "Question needs 6 lines of 60 characters, 5 at most", "Question
// holds a word longer than 60 characters: \"...\"".
std::string column_values(const IMPORT_COLUMN& column, std::string_view text,
                          const std::vector<std::string>& table_fields, bool strict, CP437_FOLDED& folded,
                          std::vector<std::string>& values);

// Who gave each field of one row (or of a CSV header), to refuse a field
// given twice: by one column named twice, or by a joined column and one of
// its lines.
struct FIELD_GIVERS {
    std::vector<std::string_view> by;  // per table field: the column name that gave it; empty when none did

    // Records that `name` gives `column`'s fields. Empty, or why it cannot:
    // "column \"answer1\" is given twice", "columns \"Question\" and
    // \"Question2\" both give Question2".
    std::string give(const IMPORT_COLUMN& column, std::string_view name, const std::vector<std::string>& table_fields);
};

// A value for a column that a row leaves empty or a file leaves out
// (--default NAME=VALUE): code page 437, one value per field it fills.
struct COLUMN_DEFAULT {
    IMPORT_COLUMN column;
    std::vector<std::string> values;  // per entry of column.filled
};

// Parses the words NAME=VALUE. A VALUE is folded unless `strict`, trimmed
// when it is a number and word-wrapped for a joined column; it must pass
// the rule of its field. Returns "" or why a word cannot be used
// ("--default \"colour=red\": qvx has no column \"colour\"").
std::string parse_defaults(const std::vector<std::string>& words, const std::string& table_name,
                           const std::vector<std::string>& table_fields, bool strict,
                           std::vector<COLUMN_DEFAULT>& defaults);
