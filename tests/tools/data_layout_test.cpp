// What repair takes a damaged data file of a table to be: the four tables
// keep their schema's size and names through a damaged header, any other
// table needs a sound one.
#include "tools/trivia-db/repair/data_layout.h"

#include <gtest/gtest.h>

#include "tablestore/db_salvage.h"
#include "tests/tablestore/data_file_bytes.h"

namespace {

using namespace data_file_bytes;

// The damage in each case keeps the header's length, apart from the last case, which has hardly
// any bytes. That is why one data_start, the size of a sound header, is expected throughout. Names
// that differ only in case count as sound and are kept, while an unreadable name brings back all
// the schema's names and a note.
TEST(DataLayout, TheHeaderOfATableOfTheFour) {
    std::vector<std::string> qvx(qvx_fields, qvx_fields + QVX_FIELD_COUNT);
    std::vector<std::string> lower = qvx;
    lower[4] = "NUMBER";
    std::vector<std::string> overwritten = qvx;
    // One byte is replaced and none added, so the names keep their total size and the record after
    // them stays where it was.
    overwritten[4] = "Nu\xFF" "ber";
    const std::string records = record(std::vector<std::string>(QVX_FIELD_COUNT, "x"));
    struct HEADER_CASE {
        const char* name;
        std::string bytes;
        std::vector<std::string> names;
        bool noted;
        bool refused;
    } cases[] = {
        {"sound", header(qvx) + records, qvx, false, false},
        {"names differing in case are kept as stored", header(lower) + records, lower, false, false},
        {"an overwritten field name", header(overwritten) + records, qvx, true, false},
        {"a names size word overwritten", "\xFF\xFF" + header(qvx).substr(2) + records, qvx, true, false},
        {"a field count overwritten", header(qvx).substr(0, 2) + word(3) + header(qvx).substr(4) + records, qvx,
         true, false},
        {"another table's header", header({"num", "text", "level"}) + records, {}, false, true},
        {"no header at all", "\x01", qvx, true, false},
    };
    for (const HEADER_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const DATA_LAYOUT layout = data_layout(c.bytes, &qvx_schema);
        EXPECT_EQ(!layout.refusal.empty(), c.refused) << layout.refusal;
        // A refused layout carries only its reason; the other members are not looked at.
        if (c.refused) continue;
        EXPECT_EQ(layout.field_names, c.names);
        EXPECT_EQ(!layout.header_note.empty(), c.noted) << layout.header_note;
        EXPECT_EQ(layout.field_count, QVX_FIELD_COUNT);
        EXPECT_EQ(layout.data_start, header(qvx).size());
        // The one-byte file ends before data_start, so there is no record to search for. In the
        // other cases exactly one record must be found, which shows that data_start and
        // field_count fit the bytes behind the header.
        if (c.bytes.size() > layout.data_start) {
            EXPECT_EQ(db_salvage_records(c.bytes, layout.data_start, layout.field_count).records.size(), 1u);
        }
    }
    EXPECT_NE(data_layout("\x05\x00\x01\x00" "ab", nullptr).refusal, "") << "another table needs its header";
}

// What repair and restore leave alone unless forced: a file without a
// table header and without a single record.
TEST(DataLayout, AFileWithoutAHeaderOrARecordHoldsNoTable) {
    std::vector<std::string> qvx(qvx_fields, qvx_fields + QVX_FIELD_COUNT);
    const std::string one_record = record(std::vector<std::string>(QVX_FIELD_COUNT, "x"));
    // A readable header or a single record is enough to count as a table, so a sound header alone
    // and a record behind a damaged header both pass. Only files with neither fail.
    const struct {
        const char* name;
        std::string bytes;
        bool holds;
    } cases[] = {
        {"a sound table", header(qvx) + one_record, true},
        {"a sound header alone", header(qvx), true},
        {"a damaged header before a record", "\xFF\xFF" + header(qvx).substr(2) + one_record, true},
        {"an empty file", "", false},
        {"a text file", "Remember: buy milk.\nCall the sysop on Friday about the new questions.\n", false},
        {"zeros", std::string(300, '\0'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DATA_LAYOUT layout = data_layout(c.bytes, &qvx_schema);
        // The answer needs both the layout and what the salvage finds with it. The salvage runs
        // here for the empty file too, unlike in the test above.
        EXPECT_EQ(holds_a_table(layout, db_salvage_records(c.bytes, layout.data_start, layout.field_count)), c.holds);
    }
    EXPECT_EQ(not_a_table_text("QVX.DB", 57), "QVX.DB is not a table file (neither a table header nor a record in its "
                                              "57 bytes)");
}

}  // namespace
