// The four tables of the schema library, created as initialisation creates
// them. The door reads the same files, so the expected names below are
// written out here rather than taken from the library.
#include "schema/schemas.h"
#include "schema/schemas_create.h"
#include "tests/tablestore/table_fixture.h"

namespace {

// Compares the library's table descriptions with independent lists, then creates the tables and
// judges what reached the disk. The rows of schemas tie a TABLE_SCHEMA to its expected names, and
// texts turns null-terminated pointer lists into string vectors, so that comparing them compares
// text and not addresses. The creation test makes two passes, closing every table in the first and
// reopening it by name in the second. The tests work through the fixture's table member, so one
// table is closed before the next takes its place.
const char* const expected_userfile_fields[] = {"usernum",  "username", "points",     "alias",  "prompt", "xpertmode", "hint",
                                       "letter",   "question", "xpertquest", "libnum", "date",   nullptr};
const char* const expected_config_fields[] = {"BBS",    "SysOp",  "lomess",  "Time",   "example",
                                     "LocalM", "LocalB", "pt_hard", "pt_med", "pt_easy", nullptr};
const char* const expected_qvx_fields[] = {"hint1",     "hint2",     "Question1", "Question5", "Number",    "Answer1",
                                  "keyw1",     "keyw2",     "keyw3",     "Question2", "Question3", "Question4",
                                  "keyw4",     "keyw5",     "keyw6",     "retries",   "difflevel", nullptr};
// The order differs from qvx and is part of what is compared: Question1 is field 0 here but field
// 2 there, and Question4 comes before Question3. A field position from one table must not be used
// on the other.
const char* const expected_advanced_fields[] = {"Question1", "Question5", "Number", "Answer1", "keyw1",
                                       "keyw2",     "keyw3",     "Question2", "Question4", "Question3",
                                       "keyw4",     "hint1",     "hint2",  "keyw5",   "keyw6",     nullptr};
// Values follow the order of expected_config_fields, so the two "2" entries fill Time and example,
// and "300" fills pt_easy.
const char* const expected_default_config[] = {"Halcyra BBS", "Tobrin", "Beaming back to Halcyra BBS", "2", "2", "ON", "ON",
                                      "900",         "600",    "300",                         nullptr};

struct INDEX_DEFINITION {
    const char* name;
    // Ends in its own nullptr, because data() is handed to texts, which has no other way to find
    // the end.
    std::vector<const char*> fields;
};

struct SCHEMA {
    const TABLE_SCHEMA* schema;
    const char* table;
    const char* const* fields;
    std::vector<INDEX_DEFINITION> indexes;
    // Includes the Physical Index, which indexes leaves out, and need not follow creation order:
    // userfile creates Name, Pts, Number but lists Pts, Physical Index, Number, Name.
    std::vector<std::string> listed;  // index names in list order after an open
};

const SCHEMA schemas[] = {
    {&userfile_schema,
     "userfile",
     expected_userfile_fields,
     {{"Name", {"username", nullptr}}, {"Pts", {"points", "username", nullptr}}, {"Number", {"usernum", nullptr}}},
     {"Pts", "Physical Index", "Number", "Name"}},
    {&config_schema, "config", expected_config_fields, {{"BBS", {"BBS", nullptr}}}, {"Physical Index", "BBS"}},
    {&qvx_schema,
     "qvx",
     expected_qvx_fields,
     {{"Number", {"Number", nullptr}}, {"difficulty", {"difflevel", "Number", nullptr}}},
     {"Physical Index", "Number", "difficulty"}},
    {&advanced_schema, "advanced", expected_advanced_fields, {{"Number", {"Number", nullptr}}}, {"Physical Index", "Number"}},
};

using SchemasTest = TableStoreTest;

std::vector<std::string> texts(const char* const* list) {
    std::vector<std::string> result;
    for (; *list != nullptr; ++list) result.emplace_back(*list);
    return result;
}

TEST_F(SchemasTest, TheLibraryDescribesTheFixedTables) {
    for (const SCHEMA& expected : schemas) {
        const TABLE_SCHEMA& schema = *expected.schema;
        EXPECT_STREQ(schema.name, expected.table);
        EXPECT_EQ(texts(schema.fields), texts(expected.fields)) << expected.table;
        EXPECT_EQ(static_cast<size_t>(schema.field_count), texts(expected.fields).size()) << expected.table;
        // Has to be an ASSERT: the loop below runs to the library's index_count and would read
        // past the expected vector if that count were larger.
        ASSERT_EQ(static_cast<size_t>(schema.index_count), expected.indexes.size()) << expected.table;
        for (int i = 0; i < schema.index_count; ++i) {
            EXPECT_STREQ(schema.indexes[i].name, expected.indexes[static_cast<size_t>(i)].name);
            EXPECT_EQ(texts(schema.indexes[i].key_fields), texts(expected.indexes[static_cast<size_t>(i)].fields.data()));
        }
    }
    EXPECT_EQ(texts(default_config_values), texts(expected_default_config));
}

TEST_F(SchemasTest, InitialisationCreatesTheFourTables) {
    for (const SCHEMA& schema : schemas) {
        ASSERT_EQ(create_schema_table(*schema.schema, &table), SCHEMA_CREATED) << schema.table;
        if (std::string(schema.table) == "config") {
            EXPECT_EQ(db_add_record(table, nullptr, default_config_values), 1);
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
        // Any code other than DB_ON_RECORD ends the walk, an error included, so the record count
        // afterwards is what shows that config's one record was reached. A record in another table
        // fails both the comparison with the config defaults and the count.
        for (int rc = db_first_record(table, physical); rc == DB_ON_RECORD; rc = db_next_record(table, physical)) {
            EXPECT_EQ(read_current(table, physical), texts(expected_default_config));
            ++records;
        }
        EXPECT_EQ(records, std::string(schema.table) == "config" ? 1 : 0) << schema.table;
        ASSERT_EQ(db_close_table(table), 1);
        expect_sound(schema.table);
    }
    for (const char* file : {"USERFILE.DB", "USERFILE.IDX", "CONFIG.DB", "CONFIG.IDX", "QVX.DB", "QVX.IDX",
                             "ADVANCED.DB", "ADVANCED.IDX"})
        EXPECT_TRUE(file_exists(file)) << file;
}

TEST_F(SchemasTest, CreatingAgainEmptiesTheTable) {
    table = db_create_table("config", 0, expected_config_fields);
    ASSERT_NE(table, nullptr);
    // The temporary vector lives until the end of the full expression, so its data() pointer stays
    // valid for the whole call.
    ASSERT_EQ(db_create_index(table, "BBS", std::vector<const char*>{"BBS", nullptr}.data()), 1);
    ASSERT_EQ(db_add_record(table, nullptr, expected_default_config), 1);
    ASSERT_EQ(db_close_table(table), 1);
    table = db_create_table("config", 0, expected_config_fields);
    ASSERT_NE(table, nullptr);
    // One index is left, the Physical Index; the BBS index made before the second creation is gone
    // along with the record.
    EXPECT_EQ(table->index_count, 1);
    EXPECT_EQ(db_first_record(table, db_get_index(table, "Physical Index")), DB_PAST_END);
    ASSERT_EQ(db_close_table(table), 1);
    // Four bytes hold the size of the names and the field count, and 67 hold the ten names with
    // their NULs: 4+6+7+5+8+7+7+8+7+8. One leftover record byte would make the file longer.
    EXPECT_EQ(file_bytes("CONFIG.DB").size(), 4u + 67u);
    EXPECT_EQ(file_bytes("CONFIG.IDX").size(), 1024u);
}

TEST_F(SchemasTest, BlockSizeAboveTheBuffersIsRefused) {
    EXPECT_EQ(db_create_table("config", 1024, expected_config_fields), nullptr);
    EXPECT_EQ(db_errno, DBE_BLOCK_TOO_LARGE);
    // Tested before the next call, so that it shows the refused block size alone left no data file
    // behind.
    EXPECT_FALSE(file_exists("CONFIG.DB"));
    EXPECT_EQ(db_create_table("config", 0, nullptr), nullptr);
    EXPECT_EQ(db_errno, DBE_NO_SUCH_FIELD);
}

}  // namespace
