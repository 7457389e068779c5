// Table names to normalised DOS paths, and the file names derived from them.
#include <cstring>
#include <filesystem>

#include "tests/tablestore/table_fixture.h"

namespace {

// Runs a table of names through normalize_path(), each from its own current directory, then checks
// set_extension() alone and last the full path from name to data and index files through
// table_paths(), db_create_table() and db_open_table(). The fixture adds the directories A and A/B
// on the host, which the cases make current as \A\B. A name counts as refused when the call
// returns null; for create and open, db_errno then tells why.
struct PATH_CASE {
    const char* current_directory;
    std::string name;
    std::string expected;  // empty: the name does not normalise
};

// Between two backslashes dir61 gives a directory part of 1 + 61 + 1 = 63 characters, the longest
// accepted; dir62 gives 64 and is refused.
const std::string dir61(61, 'D');
const std::string dir62(62, 'D');

const PATH_CASE path_cases[] = {
    {"\\", "userfile", "C:\\USERFILE"},
    {"\\", "qvx.dat", "C:\\QVX.DAT"},
    {"\\", "QVX", "C:\\QVX"},
    {"\\", "c:qvx", "C:\\QVX"},
    {"\\", "C:\\data\\qvx", "C:\\DATA\\QVX"},
    {"\\", "/data/qvx", "C:\\DATA\\QVX"},
    {"\\", "abcdefgh.ijk", "C:\\ABCDEFGH.IJK"},
    {"\\", "x.", "C:\\X"},
    {"\\", ".\\x", "C:\\X"},
    {"\\", "a.b.c", "C:\\A.B.C"},
    {"\\", "c:x.y:z", "C:\\Z"},               // the name follows the last colon
    {"\\", "C:\\data\\a.b:qvx", "C:\\DATA\\QVX"},
    {"\\", "abcdefghi", ""},      // base name of 9
    {"\\", "abc.defg", ""},       // extension of 4 after the dot
    {"\\", "cc:x", ""},           // drive part of three characters
    {"\\", ":x", ""},             // drive part of one character
    {"\\", "..\\x", ""},          // above the root
    {"\\A\\B", "..\\x", "C:\\A\\X"},
    {"\\A\\B", "..\\..\\x", "C:\\X"},
    {"\\A\\B", "..\\..\\..\\x", ""},
    {"\\A\\B", ".\\..\\x", "C:\\A\\X"},
    {"\\A\\B", "sub\\x", "C:\\A\\B\\SUB\\X"},
    {"\\A\\B", "\\x", "C:\\X"},
    {"\\A\\B", "..", "C:\\A\\"},
    // The directory part holds at most 63 characters, the absolute
    // directory 64, the whole name 77.
    {"\\", "\\" + dir61 + "\\x", "C:\\" + dir61 + "\\X"},
    {"\\", "\\" + dir62 + "\\x", ""},
    {"\\A\\B", std::string(59, 'E') + "\\x", ""},
    {"\\", "\\" + dir61 + "\\abcdefgh.ijk", "C:\\" + dir61 + "\\ABCDEFGH.IJK"},
};

class PathTest : public TableStoreTest {
protected:
    void SetUp() override {
        TableStoreTest::SetUp();
        std::filesystem::create_directories(root / "A" / "B");
    }
};

TEST_F(PathTest, NormalisesTableNames) {
    for (const PATH_CASE& c : path_cases) {
        // Set anew for each case, as the directory of the case before would otherwise still apply.
        // A failed switch ends the test, since later results would be relative to the wrong place.
        ASSERT_EQ(dos_set_current_directory(c.current_directory), 0);
        char out[PATH_BUFFER_SIZE];
        const char* result = normalize_path(c.name.c_str(), out, NORMALIZED_CAPACITY);
        // The message reads out only when the expectation fails, that is after a non-null result.
        if (c.expected.empty())
            EXPECT_EQ(result, nullptr) << c.name << " gave " << out;
        else
            EXPECT_STREQ(result, c.expected.c_str()) << c.name << " in " << c.current_directory;
    }
}

TEST_F(PathTest, ExtensionIsReplacedOrAppended) {
    // Only a dot after the last backslash starts an extension, so the one in directory A.B stays,
    // and of A.B.C only .C is replaced.
    const struct {
        const char* path;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"C:\\QVX", ".DB", "C:\\QVX.DB"},
        {"C:\\QVX.DAT", ".IDX", "C:\\QVX.IDX"},
        {"C:\\A.B\\QVX", ".DB", "C:\\A.B\\QVX.DB"},
        {"C:\\A.B.C", ".DB", "C:\\A.B.DB"},
    };
    for (const auto& c : cases) {
        // set_extension() edits in place and may lengthen the path, so the literal is copied into
        // a full-sized buffer.
        char path[PATH_BUFFER_SIZE];
        std::strcpy(path, c.path);
        set_extension(path, c.extension);
        EXPECT_STREQ(path, c.expected);
    }
}

TEST_F(PathTest, LongestNameKeepsRoomForTheIndexExtension) {
    char data_path[PATH_BUFFER_SIZE];
    char index_path[PATH_BUFFER_SIZE];
    const std::string name = "\\" + dir61 + "\\abcdefgh";
    ASSERT_EQ(table_paths(name.c_str(), data_path, index_path), 1);
    EXPECT_EQ(std::string(index_path), "C:\\" + dir61 + "\\ABCDEFGH.IDX");
    // Drive 2, directory with both backslashes 63, base name 8, extension 4: 77 in all.
    EXPECT_EQ(std::strlen(index_path), 2u + 63u + 8u + 4u);
}

const char* const two_fields[] = {"a", "b", nullptr};

TEST_F(PathTest, NamesOfOneTableAreOneTable) {
    table = db_create_table("qvx", 0, two_fields);
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->data_path, "C:\\QVX.DB");
    EXPECT_STREQ(table->index_path, "C:\\QVX.IDX");
    // qvx.dat collides too, because its extension is replaced by .DB and .IDX like that of the
    // others.
    for (const char* other : {"qvx", "QVX", "qvx.dat", "c:\\qvx"}) {
        EXPECT_EQ(db_open_table(other), nullptr) << other;
        EXPECT_EQ(db_errno, DBE_ALREADY_OPEN) << other;
        EXPECT_EQ(db_create_table(other, 0, two_fields), nullptr) << other;
        EXPECT_EQ(db_errno, DBE_ALREADY_OPEN) << other;
    }
    EXPECT_TRUE(file_exists("QVX.DB"));
    EXPECT_TRUE(file_exists("QVX.IDX"));
}

TEST_F(PathTest, BadNamesAreRefusedAndNothingStaysOpen) {
    for (const char* name : {"abcdefghi", "abc.defg", "cc:x", "..\\x"}) {
        EXPECT_EQ(db_create_table(name, 0, two_fields), nullptr) << name;
        EXPECT_EQ(db_errno, DBE_BAD_NAME) << name;
        EXPECT_EQ(db_open_table(name), nullptr) << name;
        EXPECT_EQ(db_errno, DBE_BAD_NAME) << name;
    }
    // The refused calls must leave no entry in the list of open tables.
    EXPECT_EQ(open_tables, nullptr);
}

TEST_F(PathTest, RelativeNameUsesTheCurrentDirectory) {
    ASSERT_EQ(dos_set_current_directory("\\A\\B"), 0);
    table = db_create_table("..\\x", 0, two_fields);
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->data_path, "C:\\A\\X.DB");
    EXPECT_TRUE(file_exists("A/X.DB"));
    EXPECT_TRUE(file_exists("A/X.IDX"));
}

}  // namespace
