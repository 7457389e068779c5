/*
 * Feeds CSV and JSON Lines text to the import's row reader and checks the column names, values,
 * line numbers and fault messages it gives back. read_text opens a string as if it were standard
 * input, then asks for one row after another and copies each into strings of its own. Faults come
 * at two levels: one from opening refuses the whole text and leaves no rows, while one held by a
 * row leaves the rows after it readable. The last test sizes its text by SOURCE_BUFFER_BYTES, so
 * that the reader's buffer cuts through rows.
 */
#include "tools/trivia-db/import/input_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tools/trivia-db/formats/jsonl.h"

namespace {

using CELLS = std::vector<std::pair<std::string, std::string>>;

// A row as read, its strings copied.
struct ROW_READ {
    uint32_t line;
    // Stays empty for a row with the wrong number of fields.
    CELLS cells;  // CSV: named by the header
    std::string fault;
};

struct FILE_READ {
    std::string fault;  // why the file as a whole cannot be read
    std::vector<std::string> header;
    uint32_t header_line = 0;
    std::vector<ROW_READ> rows;
};

// Every row of `text`, read as the import reads standard input.
FILE_READ read_text(const std::string& text, FILE_FORMAT format) {
    std::istringstream in(text);
    INPUT_FILE file;
    FILE_READ read;
    read.fault = open_input_file("-", in, &format, 0, file);
    if (!read.fault.empty()) return read;
    read.header = file.header;
    read.header_line = file.header_line;
    INPUT_ROW row;
    std::string fault;
    // The loop ends on any result but 1, so the check of `fault` after it is what tells a failed
    // read from the end of the text.
    while (read_input_row(file, row, fault) == 1) {
        ROW_READ copy{row.line, {}, row.fault};
        // A miscounted row is not copied: three values under a header of two would index
        // header[2], past its end.
        for (size_t i = 0; i < row.values.size() && !row.miscounted; i++)
            copy.cells.emplace_back(row.names.empty() ? file.header[i] : std::string(row.names[i]),
                                    std::string(row.values[i]));
        read.rows.push_back(copy);
    }
    EXPECT_EQ(fault, "");
    return read;
}

TEST(InputFile, CsvRowsAreNamedByTheHeader) {
    // The byte order mark in front must not become part of the first column's name.
    const std::string text = "\xEF\xBB\xBFNumber,Answer1\r\n7,PARIS\r\n,ROME\r\n1,2,3\r\n";
    const FILE_READ file = read_text(text, FILE_FORMAT::CSV);
    ASSERT_EQ(file.fault, "");
    EXPECT_EQ(file.header, (std::vector<std::string>{"Number", "Answer1"}));
    EXPECT_EQ(file.header_line, 1u);
    ASSERT_EQ(file.rows.size(), 3u);
    EXPECT_EQ(file.rows[0].cells, (CELLS{{"Number", "7"}, {"Answer1", "PARIS"}}));
    EXPECT_EQ(file.rows[1].cells, (CELLS{{"Number", ""}, {"Answer1", "ROME"}}));
    EXPECT_EQ(file.rows[2].line, 4u);
    EXPECT_EQ(file.rows[2].fault, "has 3 fields, the header has 2");
}

TEST(InputFile, CsvWithoutAUsableHeaderIsRefusedWhole) {
    EXPECT_EQ(read_text("", FILE_FORMAT::CSV).fault, "the file has no header row");
    EXPECT_EQ(read_text("\r\n\r\n", FILE_FORMAT::CSV).fault, "the file has no header row");
    EXPECT_EQ(read_text("\n\"Number\nx", FILE_FORMAT::CSV).fault, "line 2: a quoted field is not closed");
}

TEST(InputFile, JsonLinesNameTheirOwnColumns) {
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
    const FILE_READ file = read_text(text, FILE_FORMAT::JSON_LINES);
    ASSERT_EQ(file.fault, "");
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
    // The names are not in alphabetical order, so a writer that sorted its keys would fail here.
    jsonl_write_record(out, {"Question1", "Number", "Answer1"},
                       {"Say \"hi\"\\", "5", "\xC3\xA9\xE2\x86\x90"});
    EXPECT_EQ(out.str(), "{\"Question1\":\"Say \\\"hi\\\"\\\\\",\"Number\":\"5\",\"Answer1\":\"\xC3\xA9\xE2\x86\x90\"}\n");
    const FILE_READ file = read_text(out.str(), FILE_FORMAT::JSON_LINES);
    ASSERT_EQ(file.rows.size(), 1u);
    EXPECT_EQ(file.rows[0].cells[0].second, "Say \"hi\"\\");
}

// Rows longer than a read of the buffer, and a file many times its size:
// every row comes whole, on its line, however the reads cut the file.
TEST(InputFile, RowsAcrossTheBufferComeWholeOnTheirLines) {
    std::string text = "Question1,Answer1\r\n";
    const std::string long_field(SOURCE_BUFFER_BYTES / 5, 'q');
    const size_t rows = 3 * SOURCE_BUFFER_BYTES / long_field.size();
    // Odd rows hold a line break inside quotes; rows 0, 3, 6 and so on end in a lone \r instead of
    // \n.
    for (size_t i = 0; i < rows; i++)
        text += (i % 2 ? "\"" + long_field + "\r\n\"" : long_field) + "," + std::to_string(i) + (i % 3 ? "\n" : "\r");
    const FILE_READ file = read_text(text, FILE_FORMAT::CSV);
    ASSERT_EQ(file.fault, "");
    ASSERT_EQ(file.rows.size(), rows);
    uint32_t line = 2;
    for (size_t i = 0; i < rows; i++) {
        ASSERT_EQ(file.rows[i].fault, "") << i;
        EXPECT_EQ(file.rows[i].line, line) << i;
        EXPECT_EQ(file.rows[i].cells[0].second, i % 2 ? long_field + "\r\n" : long_field) << i;
        EXPECT_EQ(file.rows[i].cells[1].second, std::to_string(i)) << i;
        line += i % 2 ? 2 : 1;
    }
}

}  // namespace
