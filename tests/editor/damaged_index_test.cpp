// A table whose index file is missing or damaged opens without its named
// indexes; every screen then reports it as not opened and changes nothing.
// An index file that opens but whose tree cannot be searched is not an empty
// table either.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "editor/screens.h"
#include "tests/editor/screens_e2e_fixture.h"
#include "toolkit/keyboard.h"

namespace {

struct DamagedCase {
    const char* name;
    const TABLE_SCHEMA* schema;
    void (*screen)();
    // Keys a working screen would take to change the table; they must not
    // reach a form.
    KEYS change_keys;
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

// The table's files are named after it, in capitals.
std::string file_stem(const TABLE_SCHEMA& schema) {
    std::string stem = schema.name;
    for (char& ch : stem) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    return stem;
}

RECORD config_record() {
    return {"Halcyra BBS", "Tobrin", "Beaming back to Halcyra BBS", "2", "2", "ON", "ON", "900", "600", "300"};
}

std::vector<RECORD> records_of(const TABLE_SCHEMA& schema) {
    if (&schema == &config_schema) return {config_record()};
    if (&schema == &userfile_schema) return {user_record("00000001", "Ada"), user_record("00000002", "Basil")};
    RECORD (*record)(int) = &schema == &qvx_schema ? qvx_record : advanced_record;
    return {record(1), record(2), record(3)};
}

// From the number field of a question form: question line 1, the answer, F10.
KEYS add_question() {
    return KEYS().key(KEY_TAB).text("A question typed here").key(KEY_TAB, 5).text("yes").key(KEY_F10);
}

KEYS modify_first() { return KEYS().text("1").key(KEY_ENTER).then(add_question()); }

const DamagedCase damaged_cases[] = {
    {"config", &config_schema, config_screen, KEYS().text("Nova").key(KEY_F10)},
    {"user", &userfile_schema, user_editor, KEYS().text("00000001").key(KEY_ENTER).text("Zed").key(KEY_F10)},
    {"question_add", &qvx_schema, [] { question_editor(QUESTION_ADD); }, add_question()},
    {"question_modify", &qvx_schema, [] { question_editor(QUESTION_MODIFY); }, modify_first()},
    {"question_view", &qvx_schema, question_viewer, KEYS().text("1").key(KEY_ENTER)},
    {"advanced_add", &advanced_schema, [] { advanced_editor(QUESTION_ADD); }, add_question()},
    {"advanced_modify", &advanced_schema, [] { advanced_editor(QUESTION_MODIFY); }, modify_first()},
    {"advanced_view", &advanced_schema, advanced_viewer, KEYS().text("1").key(KEY_ENTER)},
};

enum class Damage { Missing, Truncated };

class DamagedIndex : public ScreensE2E, public ::testing::WithParamInterface<std::tuple<DamagedCase, Damage>> {
protected:
    void damage(const std::string& index_file, Damage how) {
        const std::string path = directory + "/" + index_file;
        if (how == Damage::Missing) {
            std::filesystem::remove(path);
        } else {
            // Half a block: no index block can be read from it.
            std::filesystem::resize_file(path, 256);
        }
    }
};

TEST_P(DamagedIndex, ReportsOpenFailureAndChangesNothing) {
    const DamagedCase& c = std::get<0>(GetParam());
    create_table(*c.schema, records_of(*c.schema));
    const std::string stem = file_stem(*c.schema);
    damage(stem + ".IDX", std::get<1>(GetParam()));
    const std::string data_before = file_bytes(stem + ".DB");
    const std::string index_before = file_bytes(stem + ".IDX");

    SCRIPT_RUN shown = run_screen(c.screen, KEYS());
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    // What to run stands under the message.
    EXPECT_EQ(shown.row_of("DataBase OPEN Failure"), 7) << shown.report();
    EXPECT_EQ(shown.row_of(std::string("Run: trivia-db repair ") + c.schema->name), 9) << shown.report();

    SCRIPT_RUN run = run_screen(c.screen, KEYS().key(KEY_SPACE).then(c.change_keys));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
    EXPECT_EQ(file_bytes(stem + ".DB"), data_before);
    EXPECT_EQ(file_bytes(stem + ".IDX"), index_before);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedIndex,
                         ::testing::Combine(::testing::ValuesIn(damaged_cases),
                                            ::testing::Values(Damage::Missing, Damage::Truncated)),
                         [](const auto& case_info) {
                             return std::string(std::get<0>(case_info.param).name) +
                                    (std::get<1>(case_info.param) == Damage::Missing ? "_missing" : "_truncated");
                         });

uint32_t header_word(const std::string& bytes, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    return value;
}

struct UnsearchableCase {
    const char* name;
    const TABLE_SCHEMA* schema;
    void (*screen)();
    KEYS keys;         // up to the message
    KEYS change_keys;  // what a working screen would take to change the table
    const char* message;
    bool repair_advised;  // the index cannot be read: what to run stands under the message
    bool damage_last_leaf = false;  // else the root
};

// Enough records for a tree of two levels.
std::vector<RECORD> many_records(const TABLE_SCHEMA& schema) {
    std::vector<RECORD> records;
    for (int n = 1; n <= 40; ++n) {
        char number[9];
        snprintf(number, sizeof number, "%08d", n);
        records.push_back(&schema == &qvx_schema ? qvx_record(n)
                                                 : user_record(number, "Player number " + std::string(number)));
    }
    return records;
}

void PrintTo(const UnsearchableCase& c, std::ostream* os) { *os << c.name; }

class UnsearchableIndex : public ScreensE2E, public ::testing::WithParamInterface<UnsearchableCase> {};

// The directory is read from the leftmost leaf, so the table opens; a search
// through the overwritten root (or last leaf) fails.
TEST_P(UnsearchableIndex, IsReportedAndNothingIsWritten) {
    const UnsearchableCase& c = GetParam();
    create_table(*c.schema, many_records(*c.schema));
    const std::string stem = file_stem(*c.schema);
    const std::string index_file = directory + "/" + stem + ".IDX";
    const std::string index_bytes = file_bytes(stem + ".IDX");
    // Header words: the root at byte 2, the first leaf at 10, the last at 14.
    const uint32_t damaged = header_word(index_bytes, c.damage_last_leaf ? 14 : 2);
    ASSERT_NE(damaged, header_word(index_bytes, 10)) << "the tree needs two levels";
    {
        std::fstream file(index_file, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(damaged) * 512);
        file.write(std::string(512, '\xFF').data(), 512);
    }
    const std::string data_before = file_bytes(stem + ".DB");

    SCRIPT_RUN shown = run_screen(c.screen, c.keys);
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    EXPECT_TRUE(shown.shows(c.message)) << shown.report();
    EXPECT_EQ(shown.shows(std::string("Run: trivia-db repair ") + c.schema->name), c.repair_advised)
        << shown.report();

    SCRIPT_RUN run = run_screen(c.screen, KEYS(c.keys).key(KEY_SPACE).then(c.change_keys));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
    EXPECT_EQ(file_bytes(stem + ".DB"), data_before);
}

const UnsearchableCase unsearchable_cases[] = {
    {"question_add", &qvx_schema, [] { question_editor(QUESTION_ADD); }, KEYS(), add_question(), "ERROR Retrieving Question", true},
    {"question_modify", &qvx_schema, [] { question_editor(QUESTION_MODIFY); }, KEYS(), modify_first(), "ERROR Retrieving Question", true},
    {"question_view", &qvx_schema, question_viewer, KEYS(), KEYS().text("1").key(KEY_ENTER),
     "ERROR Retrieving Question", true},
    // The first user lies in an earlier leaf; the typed one in the damaged
    // last leaf. The record under the cursor is not the one asked for.
    {"user_by_number", &userfile_schema, user_editor, KEYS().text("00000040").key(KEY_ENTER),
     KEYS().text("Zed").key(KEY_F10), "ERROR: User Record NOT Found", false, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnsearchableIndex, ::testing::ValuesIn(unsearchable_cases),
                         [](const ::testing::TestParamInfo<UnsearchableCase>& case_info) { return case_info.param.name; });

}  // namespace
