// trivia-demo-data: the sample tables it writes are sound and fit the forms.
#include <cstdlib>
#include <filesystem>
#include <map>

#include "tests/editor/screens_e2e_fixture.h"

namespace {

// The tool is built next to the editor.
std::string demo_binary() {
    // The tool is found relative to the editor's own path, so both have to come from the same
    // build folder.
    return (std::filesystem::path(TRIVIA_EDITOR_BINARY).parent_path() / "tools" / "demo-data" / "trivia-demo-data")
        .string();
}

// Widths of the form fields, by field name.
const std::map<std::string, size_t> form_widths = {
    {"usernum", 8},  {"username", 26}, {"points", 10},    {"alias", 20},      {"prompt", 20},    {"xpertmode", 3},
    {"hint", 3},     {"letter", 3},    {"question", 8},   {"xpertquest", 8},  {"libnum", 8},     {"date", 8},
    {"hint1", 60},   {"hint2", 60},    {"Question1", 60}, {"Question2", 60},  {"Question3", 60}, {"Question4", 60},
    {"Question5", 60}, {"Answer1", 60}, {"keyw1", 12},    {"keyw2", 12},      {"keyw3", 12},     {"keyw4", 12},
    {"keyw5", 12},   {"keyw6", 12},    {"retries", 2},    {"difflevel", 1},   {"Number", 8},
};

TEST_F(ScreensE2E, DemoDataWritesSoundTablesThatFitTheForms) {
    // A build without the tool skips the test instead of failing it.
    if (!std::filesystem::exists(demo_binary())) GTEST_SKIP() << "not built: " << demo_binary();
    // The tool is run inside the test's folder, where the tables are read afterwards. With && it
    // does not start if cd fails, and the quotes keep a path with spaces in one piece.
    const std::string command = "cd '" + directory + "' && '" + demo_binary() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    EXPECT_EQ(read_table(config_schema),
              (std::vector<RECORD>{{"Halcyra BBS", "Tobrin", "Beaming back to Halcyra BBS", "2", "2", "ON", "ON", "900",
                                    "600", "300"}}));
    std::vector<RECORD> players = read_table(userfile_schema);
    // More than one page of the user list.
    EXPECT_GT(players.size(), 20u);
    for (const RECORD& player : players)
        for (int f = 0; f < USERFILE_FIELD_COUNT; ++f)
            EXPECT_LE(player[static_cast<size_t>(f)].size(), form_widths.at(userfile_fields[f])) << player[0];
    for (const TABLE_SCHEMA* schema : {&qvx_schema, &advanced_schema}) {
        std::vector<RECORD> records = read_table(*schema);
        EXPECT_GE(records.size(), 20u) << schema->name;
        for (size_t i = 0; i < records.size(); ++i) {
            for (int f = 0; f < schema->field_count; ++f) {
                const std::string name = schema->fields[f];
                const std::string& value = records[i][static_cast<size_t>(f)];
                if (name == "Number") {
                    // Numbers must follow the order of the records without gaps: record 0 holds
                    // the bias plus 1, record 1 the bias plus 2. The exact comparison replaces the
                    // width check, hence the continue.
                    EXPECT_EQ(value, std::to_string(QUESTION_NUMBER_BIAS + static_cast<int>(i) + 1));
                    continue;
                }
                EXPECT_LE(value.size(), form_widths.at(name)) << schema->name << " " << i << " " << name;
            }
            if (schema == &qvx_schema) {
                // atoi gives 0 for an empty or non-numeric value, and 0 lies outside both ranges,
                // so such a value fails as well.
                int retries = std::atoi(records[i][QVX_RETRIES].c_str());
                int difficulty = std::atoi(records[i][QVX_DIFFLEVEL].c_str());
                EXPECT_TRUE(retries >= 1 && retries <= 20) << i;
                EXPECT_TRUE(difficulty >= 1 && difficulty <= 3) << i;
            }
        }
    }
    // Fitting values say nothing about the index, so every table also goes through check_table,
    // which returns an empty text when it finds no fault.
    for (const TABLE_SCHEMA* schema : {&userfile_schema, &config_schema, &qvx_schema, &advanced_schema})
        EXPECT_EQ(check_table(*schema), "") << schema->name;
}

}  // namespace
