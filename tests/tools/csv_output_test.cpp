// The export's CSV buffer writes exactly what the record writer of the
// rejects file writes for the same stored text: its glyphs in UTF-8, quoted
// where the delimiter or a quote stands.
#include "tools/trivia-db/formats/csv_output.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/formats/csv.h"

namespace {

// What csv_write_record writes for the fields' glyphs.
std::string written_whole(const std::vector<std::string>& stored, char delimiter) {
    std::vector<std::string> fields;
    for (const std::string& value : stored) fields.push_back(cp437_to_utf8(value));
    std::ostringstream out;
    csv_write_record(out, fields, delimiter);
    return out.str();
}

// A stored value as records are read: its NUL, then the bytes a chunked
// read may look at, here not zero so that they must not be taken in.
std::string padded(const std::string& value) { return value + '\0' + std::string(CSV_OUTPUT_OVERREAD, 'x'); }

std::string written_by_buffer(const std::vector<std::string>& stored, char delimiter) {
    std::ostringstream out;
    CSV_OUTPUT output{out, delimiter};
    size_t bytes = 0;
    for (const std::string& value : stored) bytes += value.size() + 1;
    csv_output_begin_record(output, bytes, stored.size());
    for (const std::string& value : stored) csv_output_cp437(output, padded(value).c_str());
    csv_output_end_record(output);
    csv_output_flush(output);
    return out.str();
}

TEST(CsvOutput, StoredTextIsWrittenAsTheRecordWriterWritesItsGlyphs) {
    const std::vector<std::string> cases[] = {
        {"plain", "", "two words"},
        {"a,b", "say \"hi\"", "\""},
        {"exactly8", "exactly8,", ",exactly8", "sixteen bytes!!!"},
        {"line\x0D\x0A" "end", "\x82t\x82", "\x01\x7F\xFF", "tab\there"},
        {"a much longer text, with a comma after twenty bytes", "quote \" after the seventh byte"},
        {"semi;colon", "both;and,"},
    };
    for (const auto& record : cases) {
        for (char delimiter : {',', ';', '\t'}) {
            EXPECT_EQ(written_by_buffer(record, delimiter), written_whole(record, delimiter))
                << record[0] << " with delimiter " << static_cast<int>(delimiter);
        }
    }
}

TEST(CsvOutput, RandomStoredBytesAreWrittenAsTheRecordWriterWritesThem) {
    const uint32_t seed = 20270105;
    std::mt19937 random(seed);
    // Mostly plain text, with the bytes that need care among it.
    const std::string special = ",;\t\"\x01\x0D\x0A\x7F\x80\xFF";
    for (int round = 0; round < 2000; round++) {
        std::vector<std::string> record(1 + random() % 4);
        for (std::string& value : record) {
            const size_t length = random() % 40;
            for (size_t i = 0; i < length; i++)
                value += random() % 8 == 0 ? special[random() % special.size()] : static_cast<char>('a' + random() % 26);
        }
        ASSERT_EQ(written_by_buffer(record, ','), written_whole(record, ','))
            << "seed " << seed << ", round " << round;
    }
}

TEST(CsvOutput, NumbersAndUtf8FieldsAndLargeOutputsGoOutWhole) {
    std::ostringstream out;
    CSV_OUTPUT output{out};
    csv_output_utf8(output, "Number");
    csv_output_utf8(output, "say \"x\", y");
    csv_output_end_record(output);
    csv_output_number(output, 89999999);
    csv_output_number(output, -5);
    csv_output_end_record(output);
    // Far more than one piece of the buffer, so that it goes out part way.
    const std::string long_text(70000, 'x');
    const std::string stored = padded(long_text);
    for (int i = 0; i < 40; i++) {
        csv_output_begin_record(output, long_text.size() + 1, 1);
        csv_output_cp437(output, stored.c_str());
        csv_output_end_record(output);
    }
    csv_output_flush(output);
    const std::string text = out.str();
    const std::string start = "Number,\"say \"\"x\"\", y\"\r\n89999999,-5\r\n";
    EXPECT_EQ(text.substr(0, start.size()), start);
    EXPECT_EQ(text.size(), start.size() + 40 * (long_text.size() + 2));
}

}  // namespace
