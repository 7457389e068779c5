// A table whose index file is missing or damaged opens without its named
// indexes; every screen then reports it as not opened and changes nothing.
#include <cctype>
#include <filesystem>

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
KEYS add_question() { return KEYS().key(KEY_TAB).text("A question typed here").key(KEY_TAB, 5).text("yes").key(KEY_F10); }

const DamagedCase damaged_cases[] = {
    {"config", &config_schema, config_screen, KEYS().text("Nova").key(KEY_F10)},
    {"user", &userfile_schema, user_editor, KEYS().text("00000001").key(KEY_ENTER).text("Zed").key(KEY_F10)},
    {"question_add", &qvx_schema, [] { question_editor(0); }, add_question()},
    {"question_modify", &qvx_schema, [] { question_editor(1); }, KEYS().text("1").key(KEY_ENTER).then(add_question())},
    {"question_view", &qvx_schema, question_viewer, KEYS().text("1").key(KEY_ENTER)},
    {"advanced_add", &advanced_schema, [] { advanced_editor(0); }, add_question()},
    {"advanced_modify", &advanced_schema, [] { advanced_editor(1); }, KEYS().text("1").key(KEY_ENTER).then(add_question())},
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
    // The files are named after the table, in capitals.
    std::string stem = c.schema->name;
    for (char& ch : stem) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    damage(stem + ".IDX", std::get<1>(GetParam()));
    const std::string data_before = file_bytes(stem + ".DB");
    const std::string index_before = file_bytes(stem + ".IDX");

    SCRIPT_RUN shown = run_screen(c.screen, KEYS());
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    EXPECT_TRUE(shown.shows("DataBase OPEN Failure")) << shown.report();

    SCRIPT_RUN run = run_screen(c.screen, KEYS().key(KEY_SPACE).then(c.change_keys));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
    EXPECT_EQ(file_bytes(stem + ".DB"), data_before);
    EXPECT_EQ(file_bytes(stem + ".IDX"), index_before);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedIndex,
                         ::testing::Combine(::testing::ValuesIn(damaged_cases),
                                            ::testing::Values(Damage::Missing, Damage::Truncated)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Damage::Missing ? "_missing" : "_truncated");
                         });

}  // namespace
