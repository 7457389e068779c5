/*
 * Feeds rows to the import's checks in memory, with no table or command involved, and compares the
 * records and refusals that come out. Most tests build cells with good_question, number them as
 * lines with json_file and pass them to prepare_rows. That helper starts one set of checks, gives
 * it the header if there is one, and then the rows in file order. The order matters, because the
 * checks carry state from row to row, such as the next free number and the unknown columns seen so
 * far. The last test stands apart and covers the order in which columns are shown to a reader.
 */
#include "tools/trivia-db/import/import_rows.h"

#include <gtest/gtest.h>

#include "schema/schemas.h"
#include "tools/trivia-db/formats/question_columns.h"

namespace {

using CELLS = std::vector<std::pair<std::string, std::string>>;

// The list must end with a null pointer, which is the sole thing that stops the loop.
std::vector<std::string> fields_of(const char* const* list) {
    std::vector<std::string> names;
    for (int i = 0; list[i] != nullptr; i++) names.emplace_back(list[i]);
    return names;
}

const std::vector<std::string> qvx = fields_of(qvx_fields);
const std::vector<std::string> advanced = fields_of(advanced_fields);

// A question the question form accepts, with `changes` applied.
CELLS good_question(const CELLS& changes = {}) {
    // These cells pass every check for qvx as they stand, so a refusal in a test comes from its
    // `changes`. They give no Number, so the row gets the next free one.
    CELLS cells = {{"Question1", "What is the capital of France?"},
                   {"Answer1", "paris"},
                   {"retries", "3"},
                   {"difflevel", "2"},
                   {"keyw1", "france"}};
    for (const auto& [name, value] : changes) {
        bool replaced = false;
        for (auto& cell : cells) {
            // Names are compared exactly here, unlike in the import. A change to "answer1"
            // therefore does not replace "Answer1" but is appended as a second cell, which is how
            // the case of a column given twice is made.
            if (cell.first == name) cell.second = value, replaced = true;
        }
        if (!replaced) cells.emplace_back(name, value);
    }
    return cells;
}

// What the checks make of a file's rows: as the import used to gather
// them before writing, one record per accepted row.
struct PREPARED_ROWS {
    // records[i] and facts[i] describe the same accepted row. A refused row is in neither, so an
    // index here is not a row's place in the file.
    std::vector<std::vector<std::string>> records;
    std::vector<IMPORT_RECORD> facts;  // one per record
    std::vector<REFUSAL> refusals;
    // The header's own faults, kept apart from those of the rows.
    std::vector<REFUSAL> column_refusals;
    std::vector<std::string> unknown_columns;
    std::vector<size_t> refused_for_lack;
};

// A row as a file gives it: named cells (JSON Lines), or values under the
// header (CSV), or a fault.
struct TEST_ROW {
    uint32_t line;
    CELLS cells;
    // Why the row could not be split into cells; empty for a row that could.
    std::string fault = {};
};

// `header`: a CSV file's, whose columns name the cells of every row.
PREPARED_ROWS prepare_rows(const std::vector<TEST_ROW>& rows, const std::vector<std::string>& fields,
                           int32_t highest, const ROW_OPTIONS& options = {},
                           const std::vector<std::string>& header = {}) {
    PREPARED_ROWS prepared;
    // One set of checks serves the whole file. Starting it anew for each row would give every row
    // without a number the same one.
    ROW_CHECKS checks = start_row_checks(fields, highest, options);
    // Must come before the rows, whose values are matched to the header's columns by position.
    if (!header.empty()) prepared.column_refusals = check_header(checks, header, 1);
    for (const TEST_ROW& test_row : rows) {
        INPUT_ROW row;
        row.line = test_row.line;
        row.fault = test_row.fault;
        for (const auto& [name, value] : test_row.cells) {
            // Rows under a header carry values alone, so the names in their cells are ignored and
            // the tests leave them empty.
            if (header.empty()) row.names.emplace_back(name);
            row.values.emplace_back(value);
        }
        IMPORT_RECORD record;
        std::string refusal;
        if (check_row(checks, row, record, refusal)) {
            prepared.records.push_back(record.values);
            prepared.facts.push_back(record);
        } else {
            prepared.refusals.push_back({row.line, refusal});
        }
    }
    // Read after the loop, because rows with named cells can add to these lists until the last one
    // is checked.
    prepared.unknown_columns = checks.unknown_columns;
    prepared.refused_for_lack = checks.refused_for_lack;
    return prepared;
}

// Numbers the rows from 1, one line each, as in a JSON Lines file without blank lines.
std::vector<TEST_ROW> json_file(const std::vector<CELLS>& rows) {
    std::vector<TEST_ROW> file;
    uint32_t line = 1;
    for (const CELLS& cells : rows) file.push_back({line++, cells});
    return file;
}

// A good question with `changes` applied must be refused for exactly `reason`, so a second,
// unexpected fault fails the case too.
struct REFUSAL_CASE {
    const char* name;
    CELLS changes;
    const char* reason;
};

// One character over the limits of 60 for a text line and 12 for a key word. These strings must be
// defined above the table: globals in a file are built from top to bottom, and the table copies
// them.
const std::string line_61(61, 'x');
const std::string key_13(13, 'K');

// The limits are tried just outside their ends, such as 0 and 21 for retries. A value can break
// two rules at once: 123456789 is both too long and too high, and both reasons are given, joined
// by "; ".
const REFUSAL_CASE refusal_cases[] = {
    {"question of 4 characters", {{"Question1", "Why?"}}, "Question1 must have at least 5 characters"},
    {"empty question", {{"Question1", ""}}, "Question1 must have at least 5 characters"},
    {"empty answer", {{"Answer1", ""}}, "Answer1 must not be empty"},
    {"retry 0", {{"retries", "0"}}, "retries must be a number from 1 to 20"},
    {"retry 21", {{"retries", "21"}}, "retries must be a number from 1 to 20"},
    {"retry empty", {{"retries", ""}}, "retries must be a number from 1 to 20"},
    {"retry not digits", {{"retries", "+5"}}, "retries must be a number from 1 to 20"},
    {"difficulty 0", {{"difflevel", "0"}}, "difflevel must be a number from 1 to 3"},
    {"difficulty 4", {{"difflevel", "4"}}, "difflevel must be a number from 1 to 3"},
    {"question line too wide", {{"Question2", line_61}}, "Question2 is longer than 60 characters"},
    {"key word too wide", {{"keyw3", key_13}}, "keyw3 is longer than 12 characters"},
    {"number 0", {{"Number", "0"}}, "Number must be a number from 1 to 89999999"},
    {"negative number", {{"Number", "-3"}}, "Number must be a number from 1 to 89999999"},
    // Stored with the bias, a higher number would need nine digits.
    {"number above the last", {{"Number", "90000000"}}, "Number must be a number from 1 to 89999999"},
    {"number of 9 digits", {{"Number", "123456789"}},
     "Number is longer than 8 characters; Number must be a number from 1 to 89999999"},
    {"not in the code page", {{"hint1", "costs 5 \xE2\x82\xAC"}}, "hint1: character U+20AC is not in code page 437"},
    {"control character", {{"hint2", "a\x1B[31m"}}, "hint2: control character U+001B"},
    {"unknown column", {{"colour", "red"}}, "unknown column \"colour\""},
    {"column twice", {{"answer1", "PARIS"}}, "column \"answer1\" is given twice"},
    {"several faults", {{"Question1", "Hm"}, {"Answer1", ""}},
     "Question1 must have at least 5 characters; Answer1 must not be empty"},
};

TEST(ImportRows, RefusesWhatTheQuestionFormRefuses) {
    for (const REFUSAL_CASE& c : refusal_cases) {
        const PREPARED_ROWS prepared = prepare_rows(json_file({good_question(c.changes)}), qvx, 0);
        // Ends the test if there is no refusal, since refusals[0] is read next.
        ASSERT_EQ(prepared.refusals.size(), 1u) << c.name;
        EXPECT_EQ(prepared.refusals[0].line, 1u) << c.name;
        EXPECT_EQ(prepared.refusals[0].reason, c.reason) << c.name;
        EXPECT_TRUE(prepared.records.empty()) << c.name;
    }
}

// Sixty é take 120 bytes in UTF-8 but 60 in code page 437, where é is the single byte 0x82. A
// check of the width before the conversion would refuse this line.
TEST(ImportRows, WidthsCountCodePageCharactersNotUtf8Bytes) {
    std::string sixty_accents;
    for (int i = 0; i < 60; i++) sixty_accents += "\xC3\xA9";
    const PREPARED_ROWS prepared =
        prepare_rows(json_file({good_question({{"Question3", sixty_accents}})}), qvx, 0);
    ASSERT_TRUE(prepared.refusals.empty());
    EXPECT_EQ(prepared.records[0][QVX_QUESTION3], std::string(60, '\x82'));
}

TEST(ImportRows, AnswerAndKeyWordsBecomeCapitalsLikeTheForm) {
    const PREPARED_ROWS prepared = prepare_rows(
        json_file({good_question({{"Answer1", "caf\xC3\xA9 au lait"}, {"keyw6", "milk"}, {"hint1", "hot drink"}})}),
        qvx, 0);
    ASSERT_TRUE(prepared.refusals.empty());
    const std::vector<std::string>& record = prepared.records[0];
    EXPECT_EQ(record[QVX_ANSWER1], "CAF\x82 AU LAIT");  // toupper leaves é alone, as the form does
    EXPECT_EQ(record[QVX_KEYW1], "FRANCE");
    EXPECT_EQ(record[QVX_KEYW6], "MILK");
    EXPECT_EQ(record[QVX_HINT1], "hot drink");
    EXPECT_EQ(record[QVX_HINT2], "");  // columns not given are empty
    EXPECT_EQ(record.size(), static_cast<size_t>(QVX_FIELD_COUNT));
}

// The highest number in the table is 41, so the first two rows get 42 and 43. The given 50 raises
// the count, so the next row gets 51. The given 7 is lower and does not move it back, so the last
// row gets 52.
TEST(ImportRows, RowsWithoutANumberGetTheNextFreeOnes) {
    const std::vector<CELLS> rows = {
        good_question(), good_question(), good_question({{"Number", "50"}}),
        good_question(), good_question({{"Number", "7"}}), good_question(),
    };
    const PREPARED_ROWS prepared = prepare_rows(json_file(rows), qvx, 41);
    ASSERT_TRUE(prepared.refusals.empty());
    // Stored numbers have 10000000 added: 42 becomes 10000042.
    const char* expected[] = {"10000042", "10000043", "10000050", "10000051", "10000007", "10000052"};
    ASSERT_EQ(prepared.records.size(), 6u);
    for (size_t i = 0; i < 6; i++) {
        EXPECT_EQ(prepared.records[i][QVX_NUMBER], expected[i]) << i;
        EXPECT_EQ(prepared.facts[i].line, i + 1);
    }
}

TEST(ImportRows, AnEmptyTableStartsAtOne) {
    const PREPARED_ROWS prepared = prepare_rows(json_file({good_question()}), qvx, 0);
    ASSERT_EQ(prepared.records.size(), 1u);
    EXPECT_EQ(prepared.records[0][QVX_NUMBER], "10000001");
}

// The first row takes 89999999 and is accepted. The second would need 90000000, which is above the
// limit, so it is refused rather than given a lower number that is free.
TEST(ImportRows, NoNumberIsInventedAboveTheLargest) {
    const PREPARED_ROWS prepared =
        prepare_rows(json_file({good_question({{"Number", "89999999"}}), good_question()}), qvx, 0);
    ASSERT_EQ(prepared.refusals.size(), 1u);
    EXPECT_EQ(prepared.refusals[0].line, 2u);
    EXPECT_EQ(prepared.refusals[0].reason, "no question number above 89999999 is left");
}

// Highest number 3 gives the new question number 4. A question with just a text and an answer is
// complete in this table.
TEST(ImportRows, AdvancedQuestionsHaveNoRetryOrDifficulty) {
    const CELLS question = {{"Question1", "Name the largest planet."}, {"Answer1", "jupiter"}};
    PREPARED_ROWS prepared = prepare_rows(json_file({question}), advanced, 3);
    ASSERT_TRUE(prepared.refusals.empty());
    EXPECT_EQ(prepared.records[0][ADV_ANSWER1], "JUPITER");
    EXPECT_EQ(prepared.records[0][ADV_NUMBER], "10000004");
    EXPECT_EQ(prepared.records[0].size(), static_cast<size_t>(ADVANCED_FIELD_COUNT));

    // The same cells that are good for qvx fail here, because the two extra columns are unknown to
    // this table. Both are named in one reason, in the order of the cells.
    prepared = prepare_rows(json_file({good_question()}), advanced, 0);
    ASSERT_EQ(prepared.refusals.size(), 1u);
    EXPECT_EQ(prepared.refusals[0].reason, "unknown column \"retries\"; unknown column \"difflevel\"");
}

TEST(ImportRows, CsvHeaderProblemsAreListedOnceAtItsLine) {
    // Two faults: "Colour" with a control character is no column, and "answer1" repeats "Answer1"
    // in another case.
    const std::vector<std::string> header = {"Question1", "Answer1", "Colour\x07", "answer1"};
    // The first row fits the header and the second arrives with a fault from the splitting, which
    // must come out unchanged as its reason.
    const std::vector<TEST_ROW> rows = {{2, {{"", "What is red?"}, {"", "A colour"}, {"", "x"}, {"", "y"}}},
                                        {3, {}, "has 1 fields, the header has 4"}};
    const PREPARED_ROWS prepared = prepare_rows(rows, advanced, 0, {}, header);
    // The header's problems refuse the whole file; the rows say their own.
    ASSERT_EQ(prepared.column_refusals.size(), 2u);
    EXPECT_EQ(prepared.column_refusals[0].line, 1u);
    EXPECT_EQ(prepared.column_refusals[0].reason, "unknown column \"Colour\\x07\"");
    EXPECT_EQ(prepared.column_refusals[1].reason, "column \"answer1\" is given twice");
    // The list keeps the name's raw byte, while the reason above shows it as the text \x07.
    EXPECT_EQ(prepared.unknown_columns, std::vector<std::string>{"Colour\x07"});
    ASSERT_EQ(prepared.refusals.size(), 2u);
    EXPECT_EQ(prepared.refusals[0].line, 2u);
    // The row does not repeat the unknown column, which is reported once for the header, but the
    // repeated one still refuses it.
    EXPECT_EQ(prepared.refusals[0].reason, "column \"answer1\" is given twice");
    EXPECT_EQ(prepared.refusals[1].line, 3u);
    EXPECT_EQ(prepared.refusals[1].reason, "has 1 fields, the header has 4");
}

// A row that uses a joined column. If `lines` is empty the row must be refused for `reason`;
// otherwise `lines` needs all seven entries, as the test reads them by index.
struct JOINED_CASE {
    const char* name;
    CELLS cells;                     // besides an answer, a retry limit and a difficulty
    std::vector<std::string> lines;  // Question1 to Question5, hint1, hint2; empty when refused
    std::string reason;
};

// Words of 60 letters a, b, c ..., one per line.
std::string full_lines(int count) {
    // Each word fills a line exactly, so the number of words is the number of lines needed. Two
    // words make 121 characters with the blank between them.
    std::string text;
    for (int i = 0; i < count; i++) text += (i > 0 ? " " : "") + std::string(60, static_cast<char>('a' + i));
    return text;
}

// One letter more than a line holds, so no break at a blank can make it fit.
const std::string word_61(61, 'w');
const std::string sixty_a(60, 'a');
const std::string sixty_b(60, 'b');

// Five full lines are the most a question holds and two the most a hint holds, so six and three
// are refused, not cut. When columns collide, the reason names them in the order and spelling of
// the row and ends with the first field that both would fill.
const JOINED_CASE joined_cases[] = {
    {"one line", {{"Question", "What is the capital of France?"}},
     {"What is the capital of France?", "", "", "", "", "", ""}, ""},
    {"five lines of 60", {{"Question", full_lines(5)}},
     {sixty_a, sixty_b, std::string(60, 'c'), std::string(60, 'd'), std::string(60, 'e'), "", ""}, ""},
    {"six lines", {{"Question", full_lines(6)}}, {}, "Question needs 6 lines of 60 characters, 5 at most"},
    {"a word longer than a line", {{"Question", "See " + word_61}}, {},
     "Question holds a word longer than 60 characters: \"" + word_61 + "\""},
    {"a hint of two lines", {{"Question1", "What is it?"}, {"Hint", full_lines(2)}},
     {"What is it?", "", "", "", "", sixty_a, sixty_b}, ""},
    {"a hint of three lines", {{"Question1", "What is it?"}, {"Hint", full_lines(3)}}, {},
     "Hint needs 3 lines of 60 characters, 2 at most"},
    {"a joined question too short", {{"Question", "Why?"}}, {}, "Question must have at least 5 characters"},
    {"a joined column and one of its lines", {{"Question1", "What is it?"}, {"Hint", "a hint"}, {"hint2", "more"}},
     {}, "columns \"Hint\" and \"hint2\" both give hint2"},
    {"a line and then its joined column", {{"Question2", "second"}, {"question", "What is it?"}}, {},
     "columns \"Question2\" and \"question\" both give Question2"},
};

TEST(ImportRows, AJoinedColumnIsWrappedIntoItsLines) {
    // In the same order as the entries of JOINED_CASE::lines, since one index walks both.
    const int line_fields[] = {QVX_QUESTION1, QVX_QUESTION2, QVX_QUESTION3, QVX_QUESTION4, QVX_QUESTION5,
                               QVX_HINT1,     QVX_HINT2};
    for (const JOINED_CASE& c : joined_cases) {
        CELLS cells = c.cells;
        // The rest of a good question, so that the joined column is the one thing that can refuse
        // the row.
        cells.insert(cells.end(), {{"Answer1", "paris"}, {"retries", "3"}, {"difflevel", "2"}});
        const PREPARED_ROWS prepared = prepare_rows(json_file({cells}), qvx, 0);
        if (c.lines.empty()) {
            ASSERT_EQ(prepared.refusals.size(), 1u) << c.name;
            EXPECT_EQ(prepared.refusals[0].reason, c.reason) << c.name;
            continue;
        }
        // The text after << is evaluated just when the assertion fails, so refusals[0] is not
        // touched while the list is empty.
        ASSERT_TRUE(prepared.refusals.empty()) << c.name << ": " << prepared.refusals[0].reason;
        for (size_t i = 0; i < std::size(line_fields); i++)
            EXPECT_EQ(prepared.records[0][static_cast<size_t>(line_fields[i])], c.lines[i]) << c.name << " " << i;
    }
}

// "3 " is stored as "3", but " spaced " keeps both blanks. The second row's 7 stands between a
// no-break space and a thin space, which still gives 10000007. Its literal is split in two because
// a 7 directly after \xA0 would be read as part of the escape.
TEST(ImportRows, NumbersLoseTheirBlanksAndTextsKeepThem) {
    const PREPARED_ROWS prepared = prepare_rows(
        json_file({good_question({{"Number", " 2"}, {"retries", "3 "}, {"difflevel", " 1 "}, {"hint1", " spaced "}}),
                   good_question({{"Number", "\xC2\xA0" "7\xE2\x80\x89"}})}),  // a no-break and a thin space
        qvx, 0);
    ASSERT_TRUE(prepared.refusals.empty()) << prepared.refusals[0].reason;
    EXPECT_EQ(prepared.records[0][QVX_NUMBER], "10000002");
    EXPECT_EQ(prepared.records[0][QVX_RETRIES], "3");
    EXPECT_EQ(prepared.records[0][QVX_DIFFLEVEL], "1");
    EXPECT_EQ(prepared.records[0][QVX_HINT1], " spaced ");
    EXPECT_EQ(prepared.records[1][QVX_NUMBER], "10000007");
    // Each of the two special spaces counts as a folded character, even though neither is left in
    // the number. The plain blanks in the first row count as none.
    EXPECT_EQ(prepared.facts[1].folded.count, 2u);
    EXPECT_EQ(prepared.facts[0].folded.count, 0u);
}

TEST(ImportRows, ReasonAndIgnoredColumnsAreLeftAlone) {
    ROW_OPTIONS options;
    // Matched without regard to case: these two cover the row's "SOURCE" and "category". "Reason"
    // needs no entry here, so a rejects file can be imported with its reasons still in it.
    options.ignored = {"source", "Category"};
    const PREPARED_ROWS prepared = prepare_rows(
        json_file({good_question({{"Reason", "line 3: too short"}, {"SOURCE", "web"}, {"category", "geo"}})}), qvx, 0,
        options);
    EXPECT_TRUE(prepared.refusals.empty()) << prepared.refusals[0].reason;
    EXPECT_EQ(prepared.records.size(), 1u);
    const PREPARED_ROWS unknown = prepare_rows(json_file({good_question({{"SOURCE", "web"}}),
                                                          good_question({{"Source", "book"}, {"page", "4"}})}),
                                               qvx, 0);
    // "Source" in the second row is the same column as "SOURCE" in the first, so it is listed
    // once, as first spelled. "page" follows, and the list is in the order of appearance.
    EXPECT_EQ(unknown.unknown_columns, (std::vector<std::string>{"SOURCE", "page"}));
}

TEST(ImportRows, DefaultsFillWhatARowLeavesEmptyOrOut) {
    ROW_OPTIONS options;
    // An empty result means that every default was accepted; any other text is the error. "Hint"
    // is a joined column, so its default is wrapped into lines like a cell would be.
    ASSERT_EQ(parse_defaults({"retries=7", "keyw2=extra", "Hint=Think twice"}, "qvx", qvx, false, options.defaults),
              "");
    const PREPARED_ROWS prepared =
        prepare_rows(json_file({{{"Question1", "What is the capital of Peru?"}, {"Answer1", "lima"},
                                 {"difflevel", "1"}, {"retries", ""}},
                                good_question({{"keyw2", "given"}, {"hint2", "a second line"}})}),
                     qvx, 0, options);
    ASSERT_TRUE(prepared.refusals.empty()) << prepared.refusals[0].reason;
    EXPECT_EQ(prepared.records[0][QVX_RETRIES], "7");
    EXPECT_EQ(prepared.records[0][QVX_KEYW2], "EXTRA");  // capitals, as the form makes them
    EXPECT_EQ(prepared.records[0][QVX_HINT1], "Think twice");
    EXPECT_EQ(prepared.records[1][QVX_RETRIES], "3");
    EXPECT_EQ(prepared.records[1][QVX_KEYW2], "GIVEN");
    // A row that gives one line of the hint keeps its own hint.
    EXPECT_EQ(prepared.records[1][QVX_HINT1], "");
    EXPECT_EQ(prepared.records[1][QVX_HINT2], "a second line");
    // What the row held is what a replacement changes; a default is not.
    EXPECT_TRUE(prepared.facts[0].given[QVX_RETRIES]);
    // retries counts as given because the row has the column, even though its cell was empty and
    // the default filled it. keyw2 has no cell in this row, so it does not count, whatever value
    // the default put in the record.
    EXPECT_FALSE(prepared.facts[0].given[QVX_KEYW2]);
    EXPECT_FALSE(prepared.facts[0].given[QVX_HINT1]);
    EXPECT_TRUE(prepared.facts[1].given[QVX_HINT2]);
    EXPECT_FALSE(prepared.facts[1].given[QVX_HINT1]);
}

TEST(ImportRows, KeepingLeftOutFieldsDefersTheirFaultsToTheNumberCheck) {
    ROW_OPTIONS options;
    // With this option a row that has a number may lack required fields, since it may replace a
    // question that holds them. Whether number 4 exists is not known here, so the row is accepted
    // and its three faults are kept in faults_if_added for whoever looks the number up.
    options.keep_left_out = true;
    const CELLS partial = {{"Number", "4"}, {"Question1", "A new first line"}};
    const CELLS numberless = {{"Question1", "A new question"}};
    const PREPARED_ROWS prepared = prepare_rows(json_file({partial, numberless}), qvx, 10, options);
    // Without a number the row adds a question, so what it lacks refuses it now.
    ASSERT_EQ(prepared.refusals.size(), 1u);
    EXPECT_EQ(prepared.refusals[0].line, 2u);
    EXPECT_EQ(prepared.refusals[0].reason,
              "Answer1 must not be empty; retries must be a number from 1 to 20; difflevel must be a number from 1 "
              "to 3");
    ASSERT_EQ(prepared.records.size(), 1u);
    const IMPORT_RECORD& facts = prepared.facts[0];
    EXPECT_EQ(facts.line, 1u);
    ASSERT_EQ(facts.faults_if_added.size(), 3u);
    EXPECT_EQ(facts.faults_if_added[0].field, QVX_ANSWER1);
    // One counter for each field, indexed like a record. reason_for_lack adds to the counters of
    // the fields at fault and returns the text that an immediate refusal would give. An empty hint
    // is no fault, so its counter stays 0.
    std::vector<size_t> lacking(qvx.size(), 0);
    EXPECT_EQ(reason_for_lack(facts, lacking), prepared.refusals[0].reason);
    EXPECT_EQ(lacking[QVX_RETRIES], 1u);
    EXPECT_EQ(lacking[QVX_HINT1], 0u);
}

// The curly apostrophe U+2019 is not in code page 437. Normally it becomes a plain ' and is
// counted; with `strict` the same row is refused.
TEST(ImportRows, StrictRefusesWhatWouldFold) {
    ROW_OPTIONS options;
    options.strict = true;
    const PREPARED_ROWS strict =
        prepare_rows(json_file({good_question({{"hint1", "It\xE2\x80\x99s"}})}), qvx, 0, options);
    ASSERT_EQ(strict.refusals.size(), 1u);
    EXPECT_EQ(strict.refusals[0].reason, "hint1: character U+2019 is not in code page 437");
    const PREPARED_ROWS folded = prepare_rows(json_file({good_question({{"hint1", "It\xE2\x80\x99s"}})}), qvx, 0);
    ASSERT_TRUE(folded.refusals.empty());
    EXPECT_EQ(folded.records[0][QVX_HINT1], "It's");
    EXPECT_EQ(folded.facts[0].folded.count, 1u);
    // The first character folded is kept as it was in the file, not as what it became.
    EXPECT_EQ(folded.facts[0].folded.first, 0x2019u);
}

TEST(QuestionColumns, AReaderSeesNumberTextAnswerHintsKeyWordsThenTheRest) {
    // With false each line has its own column. With true, as below, Question1 to Question5 become
    // "Question" and the two hint lines become "Hint".
    EXPECT_EQ(reader_order(qvx, false),
              (std::vector<std::string>{"Number", "Question1", "Question2", "Question3", "Question4", "Question5",
                                        "Answer1", "hint1", "hint2", "keyw1", "keyw2", "keyw3", "keyw4", "keyw5",
                                        "keyw6", "retries", "difflevel"}));
    EXPECT_EQ(reader_order(advanced, true),
              (std::vector<std::string>{"Number", "Question", "Answer1", "Hint", "keyw1", "keyw2", "keyw3", "keyw4",
                                        "keyw5", "keyw6"}));
    // A field beyond the schema's is written last rather than lost.
    EXPECT_EQ(reader_order({"Answer1", "extra", "Number"}, false),
              (std::vector<std::string>{"Number", "Answer1", "extra"}));
}

}  // namespace
