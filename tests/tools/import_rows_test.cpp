#include "tools/trivia-db/import/import_rows.h"

#include <gtest/gtest.h>

#include "schema/schemas.h"

namespace {

using CELLS = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> fields_of(const char* const* list) {
    std::vector<std::string> names;
    for (int i = 0; list[i] != nullptr; i++) names.emplace_back(list[i]);
    return names;
}

const std::vector<std::string> qvx = fields_of(qvx_fields);
const std::vector<std::string> advanced = fields_of(advanced_fields);

// A question the question form accepts, with `changes` applied.
CELLS good_question(const CELLS& changes = {}) {
    CELLS cells = {{"Question1", "What is the capital of France?"},
                   {"Answer1", "paris"},
                   {"retries", "3"},
                   {"difflevel", "2"},
                   {"keyw1", "france"}};
    for (const auto& [name, value] : changes) {
        bool replaced = false;
        for (auto& cell : cells) {
            if (cell.first == name) cell.second = value, replaced = true;
        }
        if (!replaced) cells.emplace_back(name, value);
    }
    return cells;
}

INPUT_FILE json_file(const std::vector<CELLS>& rows) {
    INPUT_FILE file{{}, 0, {}};
    uint32_t line = 1;
    for (const CELLS& cells : rows) file.rows.push_back({line++, cells, ""});
    return file;
}

struct REFUSAL_CASE {
    const char* name;
    CELLS changes;
    const char* reason;
};

const std::string line_61(61, 'x');
const std::string key_13(13, 'K');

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
        ASSERT_EQ(prepared.refusals.size(), 1u) << c.name;
        EXPECT_EQ(prepared.refusals[0].line, 1u) << c.name;
        EXPECT_EQ(prepared.refusals[0].reason, c.reason) << c.name;
        EXPECT_TRUE(prepared.records.empty()) << c.name;
    }
}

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

TEST(ImportRows, RowsWithoutANumberGetTheNextFreeOnes) {
    const std::vector<CELLS> rows = {
        good_question(), good_question(), good_question({{"Number", "50"}}),
        good_question(), good_question({{"Number", "7"}}), good_question(),
    };
    const PREPARED_ROWS prepared = prepare_rows(json_file(rows), qvx, 41);
    ASSERT_TRUE(prepared.refusals.empty());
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

TEST(ImportRows, NoNumberIsInventedAboveTheLargest) {
    const PREPARED_ROWS prepared =
        prepare_rows(json_file({good_question({{"Number", "89999999"}}), good_question()}), qvx, 0);
    ASSERT_EQ(prepared.refusals.size(), 1u);
    EXPECT_EQ(prepared.refusals[0].line, 2u);
    EXPECT_EQ(prepared.refusals[0].reason, "no question number above 89999999 is left");
}

TEST(ImportRows, AdvancedQuestionsHaveNoRetryOrDifficulty) {
    const CELLS question = {{"Question1", "Name the largest planet."}, {"Answer1", "jupiter"}};
    PREPARED_ROWS prepared = prepare_rows(json_file({question}), advanced, 3);
    ASSERT_TRUE(prepared.refusals.empty());
    EXPECT_EQ(prepared.records[0][ADV_ANSWER1], "JUPITER");
    EXPECT_EQ(prepared.records[0][ADV_NUMBER], "10000004");
    EXPECT_EQ(prepared.records[0].size(), static_cast<size_t>(ADVANCED_FIELD_COUNT));

    prepared = prepare_rows(json_file({good_question()}), advanced, 0);
    ASSERT_EQ(prepared.refusals.size(), 1u);
    EXPECT_EQ(prepared.refusals[0].reason, "unknown column \"retries\"; unknown column \"difflevel\"");
}

TEST(ImportRows, CsvHeaderProblemsAreListedOnceAtItsLine) {
    INPUT_FILE file{{"Question1", "Answer1", "Colour\x07", "answer1"}, 1, {}};
    file.rows.push_back({2, {{"Question1", "What is red?"}, {"Answer1", "A colour"}, {"Colour\x07", "x"}, {"answer1", "y"}}, ""});
    file.rows.push_back({3, {}, "has 1 fields, the header has 4"});
    const PREPARED_ROWS prepared = prepare_rows(file, advanced, 0);
    // The header's problems refuse the whole file; the rows say their own.
    ASSERT_EQ(prepared.column_refusals.size(), 2u);
    EXPECT_EQ(prepared.column_refusals[0].line, 1u);
    EXPECT_EQ(prepared.column_refusals[0].reason, "unknown column \"Colour\\x07\"");
    EXPECT_EQ(prepared.column_refusals[1].reason, "column \"answer1\" is given twice");
    EXPECT_EQ(prepared.unknown_columns, std::vector<std::string>{"Colour\x07"});
    ASSERT_EQ(prepared.refusals.size(), 2u);
    EXPECT_EQ(prepared.refusals[0].line, 2u);
    EXPECT_EQ(prepared.refusals[0].reason, "column \"answer1\" is given twice");
    EXPECT_EQ(prepared.refusals[1].line, 3u);
    EXPECT_EQ(prepared.refusals[1].reason, "has 1 fields, the header has 4");
}

}  // namespace
