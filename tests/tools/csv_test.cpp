/*
 * Runs the CSV reader, writer and delimiter guess on small literal texts and compares lines,
 * fields, faults and kept source text. Most tests hand csv_records a whole text. The last one
 * drives csv_next_record by hand on a text that arrives in two pieces, and takes the csv_records
 * result for the same text as its measure. Nothing is shared between tests but the constant case
 * tables, so they can run in any order.
 */
#include "tools/trivia-db/formats/csv.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/tools/tables_fixture.h"

namespace {

using FIELDS = std::vector<std::string>;

// The expected records are given as line, fields and fault. A faulty record is listed with empty
// fields, since only its line and fault are compared.
struct PARSE_CASE {
    const char* name;
    std::string text;
    std::vector<CSV_TEXT_RECORD> expected;
};

const PARSE_CASE parse_cases[] = {
    {"crlf lines", "a,b\r\nc,d\r\n", {{1, {"a", "b"}, ""}, {2, {"c", "d"}, ""}}},
    {"lf lines, no final line end", "a,b\nc,d", {{1, {"a", "b"}, ""}, {2, {"c", "d"}, ""}}},
    {"empty fields", ",x,\r\n", {{1, {"", "x", ""}, ""}}},
    {"quoted comma and quote", "\"a,b\",\"say \"\"hi\"\"\"\n", {{1, {"a,b", "say \"hi\""}, ""}}},
    {"quoted line end counts lines", "\"one\r\ntwo\",x\r\nnext\r\n",
     {{1, {"one\r\ntwo", "x"}, ""}, {3, {"next"}, ""}}},
    {"blank lines skipped", "a\n\n\r\nb\n", {{1, {"a"}, ""}, {4, {"b"}, ""}}},
    {"spaces kept", " a , b \n", {{1, {" a ", " b "}, ""}}},
    {"CR-only line ends", "a\rb\r\rc", {{1, {"a"}, ""}, {2, {"b"}, ""}, {4, {"c"}, ""}}},
    {"CR-only line ends inside quotes count lines", "\"one\rtwo\",x\rnext\r",
     {{1, {"one\rtwo", "x"}, ""}, {3, {"next"}, ""}}},
    {"unclosed quote", "ok\n\"never closed\nmore\n", {{1, {"ok"}, ""}, {2, {}, "a quoted field is not closed"}}},
    {"quote inside plain field, then recovery", "ab\"c,d\nnext\n",
     {{1, {}, "a quote inside an unquoted field"}, {2, {"next"}, ""}}},
    {"text after closing quote", "\"a\"b,c\nnext\n",
     {{1, {}, "unexpected text after a closing quote"}, {2, {"next"}, ""}}},
};

TEST(Csv, ParsesRecordsWithTheirLines) {
    for (const PARSE_CASE& c : parse_cases) {
        const std::vector<CSV_TEXT_RECORD> records = csv_records(c.text);
        ASSERT_EQ(records.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < records.size(); i++) {
            EXPECT_EQ(records[i].line, c.expected[i].line) << c.name << " record " << i;
            EXPECT_EQ(records[i].fault, c.expected[i].fault) << c.name << " record " << i;
            // What a faulty record holds in its fields is left open here, so the reader may leave
            // a partial row in them.
            if (c.expected[i].fault.empty()) {
                EXPECT_EQ(records[i].fields, c.expected[i].fields) << c.name << " record " << i;
            }
        }
    }
}

TEST(Csv, ARowOverTheLimitIsRefusedAndReadingGoesOn) {
    const std::string long_field(CSV_MAX_RECORD_BYTES, 'x');
    // Each row is two bytes over the limit: by a delimiter and one more field, by the quotes
    // alone, and by a short field in front. The second shows that quotes count towards the length
    // although they are no part of the value.
    for (const std::string& row : {long_field + ",y", "\"" + long_field + "\"", "a," + long_field}) {
        const std::vector<CSV_TEXT_RECORD> records = csv_records("head\n" + row + "\nnext\n");
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[1].line, 2u);
        EXPECT_EQ(records[1].fault, "the row is longer than 1 MiB");
        EXPECT_EQ(records[2].fields, FIELDS{"next"});
    }
    // The limit itself is still allowed: a row of exactly CSV_MAX_RECORD_BYTES, ended by the end
    // of the text, has no fault.
    const std::string just_fits(CSV_MAX_RECORD_BYTES, 'x');
    EXPECT_EQ(csv_records(just_fits)[0].fault, "");
}

TEST(Csv, WritesQuotesOnlyWhereNeeded) {
    std::ostringstream out;
    // A delimiter, a quote or a line end calls for quotes; blanks at the ends and an empty value
    // do not. The line feed inside the field stays a bare LF while the record itself ends in CR
    // LF.
    csv_write_record(out, {"plain", "a,b", "say \"hi\"", "two\nlines", "", " spaced "});
    EXPECT_EQ(out.str(), "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",, spaced \r\n");
}

TEST(Csv, WrittenRecordsReadBackTheSame) {
    // Values that are hardest to bring back: a lone quote is written as four quotes, and a CR LF
    // inside a value must not end the record or be turned into a plain LF.
    const std::vector<FIELDS> records = {
        {"Number", "Question1", "Answer1"},
        {"1", "What is \"pi\", roughly?", "3.14"},
        {"2", "", "line\r\nbreak"},
        {"3", ",", "\""},
    };
    std::ostringstream out;
    for (const FIELDS& fields : records) csv_write_record(out, fields);
    const std::vector<CSV_TEXT_RECORD> back = csv_records(out.str());
    ASSERT_EQ(back.size(), records.size());
    for (size_t i = 0; i < records.size(); i++) {
        EXPECT_EQ(back[i].fault, "");
        EXPECT_EQ(back[i].fields, records[i]);
    }
}

TEST(Csv, SemicolonsAndTabsCanSeparateTheFields) {
    const std::vector<CSV_TEXT_RECORD> semicolons = csv_records("a;\"b;c\";d,e\r\n", ';');
    ASSERT_EQ(semicolons.size(), 1u);
    // With a semicolon as delimiter a comma is ordinary text, so "d,e" stays one field. The writer
    // follows the same rule below and leaves c,d without quotes.
    EXPECT_EQ(semicolons[0].fields, (FIELDS{"a", "b;c", "d,e"}));
    const std::vector<CSV_TEXT_RECORD> tabs = csv_records("a\tb c\t\n", '\t');
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0].fields, (FIELDS{"a", "b c", ""}));
    std::ostringstream out;
    csv_write_record(out, {"a;b", "c,d", ""}, ';');
    EXPECT_EQ(out.str(), "\"a;b\";c,d;\r\n");
}

struct DELIMITER_CASE {
    const char* name;
    const char* text;
    char delimiter;
};

// Only the first line that is not empty is counted. In the first case its two commas win although
// the next line has three semicolons. The comma is also the answer when nothing is found or the
// counts are equal.
const DELIMITER_CASE delimiter_cases[] = {
    {"commas", "Number,Question1,Answer1\n1;2;3;4\n", ','},
    {"semicolons", "Number;Question1;Answer1\n", ';'},
    {"tabs", "Number\tQuestion1\tAnswer1", '\t'},
    {"one column", "Question1\n", ','},
    {"empty", "", ','},
    {"a tie goes to the comma", "a,b;c\n", ','},
    {"quoted delimiters do not count", "\"a;b;c\",d\n", ','},
    {"empty lines first", "\r\n\na;b\n", ';'},
};

TEST(Csv, TheDelimiterIsToldFromTheFirstLine) {
    for (const DELIMITER_CASE& c : delimiter_cases) EXPECT_EQ(csv_delimiter_of(c.text), c.delimiter) << c.name;
}

TEST(Csv, AMalformedRecordKeepsItsText) {
    const std::vector<CSV_TEXT_RECORD> records = csv_records("ok\nsay \"hi\",x\r\nnext\n");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].fault, "a quote inside an unquoted field");
    // The source is the row as it stood in the text, without its line end. Sound records leave it
    // empty, as the next check shows.
    EXPECT_EQ(records[1].source, "say \"hi\",x");
    EXPECT_EQ(records[2].source, "");
}

// The records of a text given in two pieces, the first cut at `cut`: a
// record that reaches the end of the first piece is read again once the
// whole text is there, as the import's buffer does it.
std::vector<CSV_TEXT_RECORD> records_read_in_pieces(const std::string& text, size_t cut) {
    std::vector<CSV_TEXT_RECORD> records;
    CSV_READER reader = csv_reader(',');
    CSV_RECORD record;
    // An offset from the start of the text, not of a piece. Both pieces start at the same byte, so
    // it stays valid when the longer one takes over.
    size_t at = 0;
    std::string_view piece = std::string_view(text).substr(0, cut);
    for (;;) {
        // The third argument says that no more text will come. It is already true in the first
        // call when the cut is at the very end.
        const CSV_READ read = csv_next_record(reader, piece, piece.size() == text.size(), at, record);
        if (read == CSV_READ::END) break;
        if (read == CSV_READ::MORE) {
            EXPECT_LT(piece.size(), text.size()) << "cut " << cut;
            // A reader that asked for more at the end of the whole text would otherwise keep this
            // loop running for ever; the failed check above reports it.
            if (piece.size() == text.size()) break;
            piece = text;
            continue;
        }
        // The values are copied out at once, because the same record is filled again by the next
        // call.
        records.push_back({record.line, std::vector<std::string>(record.fields.begin(), record.fields.end()),
                           record.fault, std::string(record.source)});
    }
    return records;
}

// Every record shape of the cases above, each cut at every byte: the same
// records, lines, faults and texts as read whole.
TEST(Csv, ARecordCutByTheEndOfWhatIsReadIsReadAgainWhole) {
    // Eight records: a quoted CR LF with doubled quotes, a row ending in an empty field and CR, a
    // plain row ending in CR, a lone quote, two faulty rows, two empty fields, and an unclosed
    // quote. Some cuts fall between a CR and its LF or between two doubled quotes, where the
    // reader can't yet tell what the last byte means.
    std::string text = "a,\"b\r\nc\",\"say \"\"hi\"\"\"\r\n\r\n\nx,y,\rlast\r\"\"\"\"\nab\"c,d\n\"a\"b,c\r\n";
    text += ",\n\"never closed\nmore";
    const std::vector<CSV_TEXT_RECORD> whole = csv_records(text);
    ASSERT_EQ(whole.size(), 8u);
    // Cut 0 starts with an empty piece, and a cut at the full size gives everything at once, so
    // both ends are included.
    for (size_t cut = 0; cut <= text.size(); cut++) {
        const std::vector<CSV_TEXT_RECORD> pieces = records_read_in_pieces(text, cut);
        ASSERT_EQ(pieces.size(), whole.size()) << "cut " << cut;
        for (size_t i = 0; i < whole.size(); i++) {
            EXPECT_EQ(pieces[i].line, whole[i].line) << "cut " << cut << " record " << i;
            EXPECT_EQ(pieces[i].fields, whole[i].fields) << "cut " << cut << " record " << i;
            EXPECT_EQ(pieces[i].fault, whole[i].fault) << "cut " << cut << " record " << i;
            EXPECT_EQ(pieces[i].source, whole[i].source) << "cut " << cut << " record " << i;
        }
    }
}

}  // namespace
