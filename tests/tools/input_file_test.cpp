#include "tools/trivia-db/import/input_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tools/trivia-db/formats/jsonl.h"

namespace {

using CELLS = std::vector<std::pair<std::string, std::string>>;

TEST(InputFile, CsvRowsAreNamedByTheHeader) {
    INPUT_FILE file;
    const std::string text = "\xEF\xBB\xBFNumber,Answer1\r\n7,PARIS\r\n,ROME\r\n1,2,3\r\n";
    ASSERT_EQ(read_input_file(text, FILE_FORMAT::CSV, file), "");
    EXPECT_EQ(file.header, (std::vector<std::string>{"Number", "Answer1"}));
    EXPECT_EQ(file.header_line, 1u);
    ASSERT_EQ(file.rows.size(), 3u);
    EXPECT_EQ(file.rows[0].cells, (CELLS{{"Number", "7"}, {"Answer1", "PARIS"}}));
    EXPECT_EQ(file.rows[1].cells, (CELLS{{"Number", ""}, {"Answer1", "ROME"}}));
    EXPECT_EQ(file.rows[2].line, 4u);
    EXPECT_EQ(file.rows[2].fault, "has 3 fields, the header has 2");
}

TEST(InputFile, CsvWithoutAUsableHeaderIsRefusedWhole) {
    INPUT_FILE file;
    EXPECT_EQ(read_input_file("", FILE_FORMAT::CSV, file), "the file has no header row");
    EXPECT_EQ(read_input_file("\r\n\r\n", FILE_FORMAT::CSV, file), "the file has no header row");
    EXPECT_EQ(read_input_file("\n\"Number\nx", FILE_FORMAT::CSV, file),
              "line 2: a quoted field is not closed");
}

TEST(InputFile, JsonLinesNameTheirOwnColumns) {
    INPUT_FILE file;
    const std::string text =
        "{\"Number\": \"3\", \"Answer1\": \"caf\\u00e9\"}\n"
        "\n"
        "{\"Number\": 4}\r\n"
        "[1, 2]\n"
        "{\"Answer1\": null}\n"
        "{\"Answer1\": \"unterminated\n"
        "{\"\\u001b[2J\": 1.5}\n"
        "{\"Answer1\": \"A\", \"Answer1\": \"B\"}\n"
        "{\"Hint\": {\"Answer1\": 1}, \"Answer1\": \"B\"}\n";
    ASSERT_EQ(read_input_file(text, FILE_FORMAT::JSON_LINES, file), "");
    EXPECT_TRUE(file.header.empty());
    ASSERT_EQ(file.rows.size(), 8u);
    EXPECT_EQ(file.rows[0].cells, (CELLS{{"Number", "3"}, {"Answer1", "caf\xC3\xA9"}}));
    EXPECT_EQ(file.rows[1].line, 3u);
    EXPECT_EQ(file.rows[1].cells, (CELLS{{"Number", "4"}}));
    EXPECT_EQ(file.rows[2].fault, "not a JSON object");
    EXPECT_EQ(file.rows[3].fault, "the value of \"Answer1\" is not a text");
    EXPECT_EQ(file.rows[4].line, 6u);
    EXPECT_EQ(file.rows[4].fault, "not valid JSON");
    // A name from the file is shown with its control bytes escaped.
    EXPECT_EQ(file.rows[5].fault, "the value of \"\\x1B[2J\" is not a text");
    // A key given twice would keep only one of its values; a key of an
    // inner object does not count.
    EXPECT_EQ(file.rows[6].fault, "column \"Answer1\" is given twice");
    EXPECT_EQ(file.rows[7].fault, "the value of \"Hint\" is not a text");
}

TEST(InputFile, JsonLinesWriterKeepsFieldOrderAndEscapes) {
    std::ostringstream out;
    jsonl_write_record(out, {"Question1", "Number", "Answer1"},
                       {"Say \"hi\"\\", "5", "\xC3\xA9\xE2\x86\x90"});
    EXPECT_EQ(out.str(), "{\"Question1\":\"Say \\\"hi\\\"\\\\\",\"Number\":\"5\",\"Answer1\":\"\xC3\xA9\xE2\x86\x90\"}\n");
    INPUT_FILE file;
    ASSERT_EQ(read_input_file(out.str(), FILE_FORMAT::JSON_LINES, file), "");
    ASSERT_EQ(file.rows.size(), 1u);
    EXPECT_EQ(file.rows[0].cells[0].second, "Say \"hi\"\\");
}

}  // namespace
