// Every editor screen as a terminal of 80x24 shows it: rows 1 to 24 of the
// 25, each cell and the cursor one row higher, so that the ownership notice
// of the form screens on row 24 stays in sight and row 0, which no screen
// writes, is the one left out. The same runs check that the cursor is hidden
// wherever no field takes input.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "editor/program_entry.h"
#include "editor/notices.h"
#include "platform/backend.h"
#include "platform/bios_video.h"
#include "platform/cp437.h"
#include "platform/platform_headless.h"
#include "platform/terminal/presenter.h"
#include "tests/editor/screens_e2e_fixture.h"
#include "tests/terminal_grid.h"
#include "toolkit/keyboard.h"

namespace {

constexpr int SCREEN_ROWS = 25;
constexpr int TERMINAL_ROWS = 24;
constexpr int COLUMNS = 80;

// What one wait for a key looked like, on the screen and on the terminal.
struct WAIT_SEEN {
    std::vector<std::string> rows;  // the screen, code page 437
    std::string last_terminal_row;  // glyphs
    bool cursor_visible;
};

struct SHORT_VIEW_LOG {
    std::vector<WAIT_SEEN> waits;
    std::string problems;
};

SHORT_VIEW_LOG short_view_log;

std::string glyphs(int row) {
    std::string text;
    for (int col = 0; col < COLUMNS; ++col) text += cp437_glyph_utf8(headless_char(row, col));
    return text;
}

void note_problem(const std::string& what) {
    if (!short_view_log.problems.empty()) return;
    short_view_log.problems = "wait " + std::to_string(short_view_log.waits.size()) + ": " + what + "\n";
    for (int row = 0; row < SCREEN_ROWS; ++row) short_view_log.problems += "|" + headless_row_text(row) + "|\n";
}

// Presents the screen to a terminal of 80x24 as the editor's program sets
// it up, and checks what that terminal shows against the screen.
void check_short_view() {
    std::vector<uint8_t> cells;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int col = 0; col < COLUMNS; ++col) {
            cells.push_back(headless_char(row, col));
            cells.push_back(headless_attr(row, col));
        }
    }
    const BIOS_CURSOR cursor = bios_get_cursor(bios_get_video_mode().page);
    const PRESENTER_SCREEN screen{cells.data(), SCREEN_ROWS,     COLUMNS, cursor.row, cursor.col,
                                  cursor.shape, TERMINAL_ROWS, COLUMNS, EDITOR_SHORT_VIEW_FIRST_ROW};
    PRESENTER_STATE state;
    std::string frame;
    presenter_frame(&screen, &state, &frame);
    TERMINAL_GRID terminal(TERMINAL_ROWS, COLUMNS);
    terminal.apply(frame);

    if (headless_row_text(0) != std::string(COLUMNS, ' ')) note_problem("row 0 was written");
    for (int row = 0; row < TERMINAL_ROWS; ++row)
        if (terminal.row_text(row) != glyphs(row + 1)) note_problem("terminal row " + std::to_string(row) + " differs");
    const bool visible = presenter_cursor_kind(cursor.shape) != PRESENTER_CURSOR_HIDDEN;
    if (visible && cursor.row == 0) note_problem("the cursor stands on row 0");
    if (visible && cursor.row > 0 &&
        (!terminal.cursor_visible || terminal.row != cursor.row - 1 || terminal.col != cursor.col))
        note_problem("the cursor is not on the terminal one row higher");

    WAIT_SEEN seen;
    for (int row = 0; row < SCREEN_ROWS; ++row) seen.rows.push_back(headless_row_text(row));
    seen.last_terminal_row = terminal.row_text(TERMINAL_ROWS - 1);
    seen.cursor_visible = visible;
    short_view_log.waits.push_back(seen);
}

// A blocking read is checked before it takes its key; a polling loop is
// checked when it reads the key it found, and when the keys run out.
uint16_t checking_key_read() {
    check_short_view();
    return HEADLESS_BACKEND.key_read();
}

bool checking_key_status(uint16_t* key) {
    try {
        return HEADLESS_BACKEND.key_status(key);
    } catch (const HEADLESS_SCRIPT_EXHAUSTED&) {
        check_short_view();
        throw;
    }
}

const PLATFORM_BACKEND CHECKING_BACKEND = [] {
    PLATFORM_BACKEND backend = HEADLESS_BACKEND;
    backend.key_read = checking_key_read;
    backend.key_status = checking_key_status;
    return backend;
}();

bool shows(const WAIT_SEEN& wait, const std::string& text) {
    for (const std::string& row : wait.rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

struct SCREEN_CASE {
    const char* name;
    KEYS keys;                            // from the title window on
    bool notice_on_row_24;                // a form screen: its ownership notice must be in sight
    std::vector<std::string> no_cursor;   // on every wait showing one of these, the cursor is hidden
    const char* in_sight = nullptr;       // a text that some wait shows on the terminal's 24 rows
};

void PrintTo(const SCREEN_CASE& c, std::ostream* os) { *os << c.name; }

// The problems of one run, "" when there were none.
std::string judge(const SCREEN_CASE& c) {
    std::string problems = short_view_log.problems;
    if (short_view_log.waits.empty()) problems += "no key was ever waited for\n";
    bool notice_seen = false;
    for (const WAIT_SEEN& wait : short_view_log.waits)
        notice_seen = notice_seen || wait.last_terminal_row.find(ownership_notice) != std::string::npos;
    if (c.notice_on_row_24 && !notice_seen) problems += "the ownership notice was never on the terminal's last row\n";
    for (const std::string& text : c.no_cursor) {
        bool found = false;
        for (const WAIT_SEEN& wait : short_view_log.waits) {
            if (!shows(wait, text)) continue;
            found = true;
            if (wait.cursor_visible) problems += "the cursor shows while \"" + text + "\" waits for a key\n";
        }
        if (!found) problems += "\"" + text + "\" never waited for a key\n";
    }
    if (c.in_sight != nullptr) {
        bool seen = false;
        for (const WAIT_SEEN& wait : short_view_log.waits)
            for (int row = 1; row < SCREEN_ROWS; ++row)
                seen = seen || wait.rows[static_cast<size_t>(row)].find(c.in_sight) != std::string::npos;
        if (!seen) problems += "\"" + std::string(c.in_sight) + "\" was never on the terminal\n";
    }
    return problems;
}

KEYS from_menu(int item) { return title_key().then(menu_item(item)); }

class ShortTerminal : public ScreensE2E, public ::testing::WithParamInterface<SCREEN_CASE> {
protected:
    void SetUp() override {
        ScreensE2E::SetUp();
        create_table(userfile_schema, {user_record("00000001", "Ann"), user_record("00000002", "Bob")});
        create_table(config_schema, {RECORD(default_config_values, default_config_values + CONFIG_FIELD_COUNT)});
        create_table(qvx_schema, {qvx_record(1), qvx_record(2)});
        create_table(advanced_schema, {advanced_record(1), advanced_record(2)});
    }
};

TEST_P(ShortTerminal, ShowsRowsOneToTwentyFourWithTheCursorHiddenWhereNothingIsTyped) {
    const SCREEN_CASE& c = GetParam();
    SCRIPT_RUN run = run_screen(
        [&c] {
            platform_select_backend(&CHECKING_BACKEND);
            short_view_log = SHORT_VIEW_LOG{};
            std::string program = "trivia-editor", qinit = "qinit";
            char* argv[] = {program.data(), qinit.data(), nullptr};
            try {
                editor_main(2, argv);
            } catch (const HEADLESS_SCRIPT_EXHAUSTED&) {
            }
            const std::string problems = judge(c);
            if (!problems.empty()) throw std::runtime_error(problems);
        },
        c.keys);
    EXPECT_TRUE(run.returned) << run.report();
}

const SCREEN_CASE screen_cases[] = {
    {"title_and_menu", title_key().then(menu_exit()), false, {" TRIVIA EDITOR "}},
    {"initialise", from_menu(0).text("YES").key(KEY_ENTER).key(KEY_SPACE), false, {"---[ Press ANY Key ]---"}},
    {"configuration", from_menu(1).key(KEY_F1), true, {}},
    {"user_by_number", from_menu(2).text("00000001").key(KEY_ENTER), true, {}},
    {"user_from_the_list", from_menu(2).key(KEY_ENTER).key(KEY_DOWN).key(KEY_ENTER), true, {}},
    {"question_modify", from_menu(3).text("1").key(KEY_ENTER).key(KEY_TAB).key(KEY_F1), true, {}},
    {"question_add", from_menu(4), true, {}},
    {"question_view",
     from_menu(5).text("1").key(KEY_ENTER).key(KEY_SPACE).key(KEY_ENTER).key(KEY_SPACE).text("0").key(KEY_ENTER),
     false,
     {"  Answer:"}},
    {"question_view_past_the_end", from_menu(5).text("9").key(KEY_ENTER), false, {}},
    // The list's keys stand in its frame, in sight of a 24-row terminal.
    {"question_list",
     from_menu(3).text("0").key(KEY_ENTER).key(KEY_DOWN).text("2").key(KEY_ENTER),
     false,
     {"[ Questions:  Number, Question ]"},
     "Enter = Open  Del = Delete  PgUp PgDn Home End = Page  Esc = Back"},
    {"advanced_list", from_menu(6).text("0").key(KEY_ENTER), false, {"[ Questions:  Number, Question ]"},
     "Esc = Back"},
    {"advanced_modify", from_menu(6).text("2").key(KEY_ENTER), true, {}},
    {"advanced_add", from_menu(7), true, {}},
    {"advanced_view", from_menu(8).text("1").key(KEY_ENTER).key(KEY_SPACE), false, {"  Answer:"}},
    {"library", from_menu(9).key(KEY_SPACE), false, {" SORRY!! "}},
    {"catalogue", from_menu(10).key(KEY_SPACE), false, {" PRODUCT CATALOG "}},
};

INSTANTIATE_TEST_SUITE_P(EveryScreen, ShortTerminal, ::testing::ValuesIn(screen_cases),
                         [](const ::testing::TestParamInfo<SCREEN_CASE>& tested) { return tested.param.name; });

}  // namespace
