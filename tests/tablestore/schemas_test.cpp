// The editor's four tables, created as its initialisation creates them.
#include "tests/tablestore/table_fixture.h"

namespace {

// The field lists end with a null pointer, which is how db_create_table learns their length.
const char* const userfile_fields[] = {"usernum",  "username", "points",     "alias",  "prompt", "xpertmode", "hint",
                                       "letter",   "question", "xpertquest", "libnum", "date",   nullptr};
const char* const config_fields[] = {"BBS",    "SysOp",  "lomess",  "Time",   "example",
                                     "LocalM", "LocalB", "pt_hard", "pt_med", "pt_easy", nullptr};
const char* const qvx_fields[] = {"hint1",     "hint2",     "Question1", "Question5", "Number",    "Answer1",
                                  "keyw1",     "keyw2",     "keyw3",     "Question2", "Question3", "Question4",
                                  "keyw4",     "keyw5",     "keyw6",     "retries",   "difflevel", nullptr};
// The order differs from qvx_fields, for example Question4 before Question3, and retries and
// difflevel are absent. Values go by position, so a record laid out for one table does not fit the
// other.
const char* const advanced_fields[] = {"Question1", "Question5", "Number", "Answer1", "keyw1",
                                       "keyw2",     "keyw3",     "Question2", "Question4", "Question3",
                                       "keyw4",     "hint1",     "hint2",  "keyw5",   "keyw6",     nullptr};
// One value for each of the ten config fields, matched by position: 900, 600 and 300 belong to
// pt_hard, pt_med and pt_easy.
const char* const default_config[] = {"Halcyra BBS", "Tobrin", "Beaming back to Halcyra BBS", "2", "2", "ON", "ON",
                                      "900",         "600",    "300",                         nullptr};

// The fields must end with nullptr, because the vector's data is passed on as a bare array without
// its size.
struct INDEX_DEFINITION {
    const char* name;
    std::vector<const char*> fields;
};

struct SCHEMA {
    const char* table;
    const char* const* fields;
    std::vector<INDEX_DEFINITION> indexes;
    std::vector<std::string> listed;  // index names in list order after an open
};

// The indexes are given in the order of creation, which need not be the order of the list:
// userfile creates Name, Pts, Number and lists Pts, Physical Index, Number, Name.
const SCHEMA schemas[] = {
    {"userfile",
     userfile_fields,
     {{"Name", {"username", nullptr}}, {"Pts", {"points", "username", nullptr}}, {"Number", {"usernum", nullptr}}},
     {"Pts", "Physical Index", "Number", "Name"}},
    {"config", config_fields, {{"BBS", {"BBS", nullptr}}}, {"Physical Index", "BBS"}},
    {"qvx",
     qvx_fields,
     {{"Number", {"Number", nullptr}}, {"difficulty", {"difflevel", "Number", nullptr}}},
     {"Physical Index", "Number", "difficulty"}},
    {"advanced", advanced_fields, {{"Number", {"Number", nullptr}}}, {"Physical Index", "Number"}},
};

using SchemasTest = TableStoreTest;

// Works in two passes, so that the second reads what was stored in the files: the first creates
// and closes the four tables, the second opens each one and checks its index list, its records and
// its soundness.
TEST_F(SchemasTest, InitialisationCreatesTheFourTables) {
    for (const SCHEMA& schema : schemas) {
        table = db_create_table(schema.table, 0, schema.fields);
        ASSERT_NE(table, nullptr) << schema.table;
        for (const INDEX_DEFINITION& index : schema.indexes)
            ASSERT_EQ(db_create_index(table, index.name, index.fields.data()), 1) << schema.table << " " << index.name;
        if (std::string(schema.table) == "config") {
            EXPECT_EQ(db_add_record(table, nullptr, default_config), 1);
        }
        ASSERT_EQ(db_close_table(table), 1);
    }
    for (const SCHEMA& schema : schemas) {
        table = db_open_table(schema.table);
        ASSERT_NE(table, nullptr) << schema.table;
        EXPECT_EQ(db_errno, DBE_NONE) << schema.table;
        std::vector<std::string> listed;
        for (FIELDLIST names = db_index_names(table); *names != nullptr; ++names) listed.push_back(*names);
        EXPECT_EQ(listed, schema.listed) << schema.table;
        int records = 0;
        physical = db_get_index(table, "Physical Index");
        for (int rc = db_first_record(table, physical); rc == DB_ON_RECORD; rc = db_next_record(table, physical)) {
            // The end is moved back by one to leave out the closing null pointer, from which no
            // std::string may be built.
            EXPECT_EQ(read_current(table, physical),
                      std::vector<std::string>(std::begin(default_config), std::end(default_config) - 1));
            ++records;
        }
        // Only config was given a record, and the count also catches a scan that ends early, since
        // the comparison inside the loop would then not run.
        EXPECT_EQ(records, std::string(schema.table) == "config" ? 1 : 0) << schema.table;
        ASSERT_EQ(db_close_table(table), 1);
        expect_sound(schema.table);
    }
    for (const char* file : {"USERFILE.DB", "USERFILE.IDX", "CONFIG.DB", "CONFIG.IDX", "QVX.DB", "QVX.IDX",
                             "ADVANCED.DB", "ADVANCED.IDX"})
        EXPECT_TRUE(file_exists(file)) << file;
}

TEST_F(SchemasTest, CreatingAgainEmptiesTheTable) {
    table = db_create_table("config", 0, config_fields);
    ASSERT_NE(table, nullptr);
    // The temporary vector lives until the call has returned, so the pointer from data() stays
    // valid throughout it.
    ASSERT_EQ(db_create_index(table, "BBS", std::vector<const char*>{"BBS", nullptr}.data()), 1);
    ASSERT_EQ(db_add_record(table, nullptr, default_config), 1);
    ASSERT_EQ(db_close_table(table), 1);
    table = db_create_table("config", 0, config_fields);
    ASSERT_NE(table, nullptr);
    // Just the physical index is left: the second creation drops the BBS index along with the
    // record.
    EXPECT_EQ(table->index_count, 1);
    EXPECT_EQ(db_first_record(table, db_get_index(table, "Physical Index")), DB_PAST_END);
    ASSERT_EQ(db_close_table(table), 1);
    // The 67 bytes are the ten field names, each with its null: 4 + 6 + 7 + 5 + 8 + 7 + 7 + 8 + 7
    // + 8. With 4 bytes more that is the whole file, so no record is left in it.
    EXPECT_EQ(file_bytes("CONFIG.DB").size(), 4u + 67u);
    EXPECT_EQ(file_bytes("CONFIG.IDX").size(), 1024u);
}

TEST_F(SchemasTest, BlockSizeAboveTheBuffersIsRefused) {
    EXPECT_EQ(db_create_table("config", 1024, config_fields), nullptr);
    EXPECT_EQ(db_errno, DBE_BLOCK_TOO_LARGE);
    // The refusal comes before a file is made, so a bad block size leaves nothing behind.
    EXPECT_FALSE(file_exists("CONFIG.DB"));
    EXPECT_EQ(db_create_table("config", 0, nullptr), nullptr);
    EXPECT_EQ(db_errno, DBE_NO_SUCH_FIELD);
}

}  // namespace
