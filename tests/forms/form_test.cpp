// A four-field form driven end to end: drawing, moves in both directions with
// validation on leaving, Esc without validation, F1 help, F10 save, Ins for
// every field, typing into the last position and type-ahead.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/form.h"
#include "tests/forms/screen_probe.h"
#include "toolkit/keyboard.h"
#include "toolkit/line_edit.h"

namespace {

constexpr int ROWS = 4;

struct HOOK_LOG {
    int validated[ROWS];
    int helped;
};
HOOK_LOG hooks;
char values[ROWS][12];

int row_of(const FORMFIELD* row) { return row->label_row - 2; }

int16_t count_and_accept(FORMFIELD* row) {
    ++hooks.validated[row_of(row)];
    return 1;
}

// Refuses an empty answer.
int16_t answer_not_empty(FORMFIELD* row) {
    ++hooks.validated[row_of(row)];
    return row->buffer[0] != 0;
}

int16_t level_one_to_three(FORMFIELD* row) {
    ++hooks.validated[row_of(row)];
    return row->buffer[0] >= '1' && row->buffer[0] <= '3';
}

int16_t show_help(FORMFIELD*) {
    ++hooks.helped;
    return 0;
}

FORMFIELD table[ROWS] = {
    {2, 2, "Name:", 2, 20, values[0], 10, CLASS_ANY | CLASS_UPPER, nullptr, count_and_accept},
    {3, 2, "Answer:", 3, 20, values[1], 10, CLASS_ANY, nullptr, answer_not_empty},
    {4, 2, "Retry:", 4, 20, values[2], 2, CLASS_DIGITS, show_help, nullptr},
    {5, 2, "Level:", 5, 20, values[3], 1, CLASS_DIGITS, nullptr, level_one_to_three},
};

uint16_t ch(char c) { return static_cast<uint16_t>(static_cast<uint8_t>(c)); }

class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless_reset();
        screen_forget();
        record_screens();
        hooks = HOOK_LOG{};
        std::memset(values, 0, sizeof values);
        std::strcpy(values[0], "ALICE");
        std::strcpy(values[2], "3");
        std::strcpy(values[3], "2");
    }

    int run(const std::vector<uint16_t>& keys) {
        headless_push_keys(keys);
        int result = form_run(0x17, 0x5A, ROWS, table, KEY_F10, KEY_F1);
        EXPECT_EQ(headless_keys_left(), 0u);
        return result;
    }

    std::vector<int> validated() const { return {hooks.validated, hooks.validated + ROWS}; }
};

TEST_F(FormTest, DrawsLabelsAndFieldsThenSavesWithF10ValidatingOnlyTheFirstField) {
    EXPECT_EQ(run({KEY_F10}), 1);
    EXPECT_EQ(validated(), (std::vector<int>{1, 0, 0, 0}));
    const SCREEN_SNAPSHOT& shot = recorded_screens().at(0);
    EXPECT_EQ(cells(shot, 2, 2, 5), "Name:");
    EXPECT_EQ(shot.attr(2, 2), 0x17);
    EXPECT_EQ(cells(shot, 2, 20, 10), "ALICE     ");
    EXPECT_EQ(shot.attr(2, 29), 0x5A);
    EXPECT_EQ(cells(shot, 5, 2, 6), "Level:");
    EXPECT_EQ(cells(shot, 5, 20, 1), "2");
    EXPECT_EQ(shot.attr(5, 20), 0x5A);
    EXPECT_EQ(shot.attr(5, 21), 0x07);
    EXPECT_EQ(shot.cursor.row, 2);
    EXPECT_EQ(shot.cursor.col, 20);
    EXPECT_EQ(shot.cursor.shape, 0x0607);  // every field starts in overwrite mode
}

TEST_F(FormTest, EscEndsWithoutValidating) {
    EXPECT_EQ(run({KEY_TAB, KEY_ESC}), -1);
    EXPECT_EQ(validated(), (std::vector<int>{1, 0, 0, 0}));  // the empty answer was never checked
}

TEST_F(FormTest, RefusingHookKeepsTheFocusInEveryDirection) {
    struct {
        const char* name;
        uint16_t leave;
    } cases[] = {
        {"tab", KEY_TAB}, {"shift-tab", KEY_SHIFT_TAB}, {"enter", KEY_ENTER}, {"keypad enter", KEY_PAD_ENTER},
        {"up", KEY_UP}, {"down", KEY_DOWN}, {"right at the end", KEY_RIGHT}, {"F10", KEY_F10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Into the empty answer, try to leave, then type there and save.
        EXPECT_EQ(run({KEY_TAB, c.leave, ch('x'), KEY_F10}), 1);
        EXPECT_STREQ(values[1], "x");
        EXPECT_EQ(hooks.validated[1], 2);
    }
}

TEST_F(FormTest, MovesValidateTheFieldLeftAndWrap) {
    struct {
        const char* name;
        std::vector<uint16_t> keys;
        int field;
    } cases[] = {
        {"shift-tab from the first wraps to the last", {KEY_SHIFT_TAB}, 3},
        {"up from the first wraps to the last", {KEY_UP}, 3},
        {"tab from the last wraps to the first", {KEY_SHIFT_TAB, KEY_TAB}, 0},
        {"typing into the last position of the last field wraps", {KEY_SHIFT_TAB, ch('1')}, 0},
        {"typing into the last position moves on", {KEY_TAB, ch('a'), KEY_TAB, ch('4'), ch('5')}, 3},
        {"down and enter move on", {KEY_DOWN, ch('a'), KEY_ENTER}, 2},
        {"left at the start stays", {KEY_LEFT}, 0},
        {"pgup is ignored", {KEY_PGUP}, 0},
        {"F1 without a help hook is ignored", {KEY_F1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The focus lands at the start of a field in overwrite mode: the
        // marker replaces its first character.
        char marker = table[c.field].char_class == CLASS_DIGITS ? '9' : 'Q';
        std::vector<uint16_t> keys = c.keys;
        keys.push_back(ch(marker));
        keys.push_back(KEY_ESC);
        EXPECT_EQ(run(keys), -1);
        EXPECT_EQ(values[c.field][0], marker);
        EXPECT_EQ(hooks.helped, 0);
    }
}

TEST_F(FormTest, HelpKeyCallsTheHookAndNeverEndsTheForm) {
    EXPECT_EQ(run({KEY_TAB, ch('a'), KEY_TAB, KEY_F1, KEY_F1, ch('7'), KEY_F10}), 1);
    EXPECT_EQ(hooks.helped, 2);
    EXPECT_STREQ(values[2], "7");
}

TEST_F(FormTest, InsSwitchesTheModeOfEveryField) {
    EXPECT_EQ(run({KEY_INS, KEY_TAB, ch('a'), KEY_TAB, ch('1'), KEY_F10}), 1);
    EXPECT_STREQ(values[2], "13");  // inserted before the 3
    EXPECT_EQ(hooks.validated[1], 1);
}

TEST_F(FormTest, RefusedSaveStaysThenSaves) {
    EXPECT_EQ(run({KEY_SHIFT_TAB, ch('9'), KEY_F10, KEY_HOME, ch('3'), KEY_F10}), 1);
    EXPECT_STREQ(values[3], "3");
}

TEST_F(FormTest, TypeAheadReachesEveryFieldInOrder) {
    headless_type_ahead({ch('b'), ch('o'), ch('b'), KEY_DEL, KEY_DEL, KEY_TAB, ch('y'), ch('e'), ch('s'), KEY_TAB,
                         ch('1'), ch('2'), ch('1'), KEY_F10});
    EXPECT_EQ(form_run(0x17, 0x5A, ROWS, table, KEY_F10, KEY_F1), 1);
    EXPECT_STREQ(values[0], "BOB");
    EXPECT_STREQ(values[1], "yes");
    EXPECT_STREQ(values[2], "12");
    EXPECT_STREQ(values[3], "1");
    EXPECT_EQ(headless_keys_left(), 0u);
}

// A paste longer than its field fills that field only: the focus stays,
// no other field changes and no hook sees a move.
TEST_F(FormTest, PasteFillsOnlyItsOwnFieldAndKeepsTheFocus) {
    std::string text;
    while (text.size() < 500) text += "pasted text ";
    headless_push_paste(text);
    headless_push_keys({KEY_F10});
    EXPECT_EQ(form_run(0x17, 0x5A, ROWS, table, KEY_F10, KEY_F1), 1);
    EXPECT_STREQ(values[0], "PASTED TEX");
    EXPECT_STREQ(values[1], "");
    EXPECT_STREQ(values[2], "3");
    EXPECT_STREQ(values[3], "2");
    EXPECT_EQ(validated(), (std::vector<int>{1, 0, 0, 0}));  // only by F10
    EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(FormTest, PasteKeepsWhatTheFieldAcceptsAndTypingGoesOn) {
    headless_push_keys({KEY_TAB, ch('a'), KEY_TAB});
    headless_push_paste("x1y2z3");
    headless_push_keys({ch('7'), ch('3'), KEY_F10});
    EXPECT_EQ(form_run(0x17, 0x5A, ROWS, table, KEY_F10, KEY_F1), 1);
    // The paste ends at the last position of the retry field; the next key
    // typed there overwrites it and moves on, as typing does.
    EXPECT_STREQ(values[2], "17");
    EXPECT_STREQ(values[3], "3");
}

// The check of the whole form: refuses the first empty row, noting the
// context it was given.
struct CHECK_LOG {
    int calls;
    const void* context;
};
CHECK_LOG checks;

int16_t first_empty_row(FORMFIELD* rows, int16_t row_count, const void* context) {
    ++checks.calls;
    checks.context = context;
    for (int16_t i = 0; i < row_count; ++i)
        if (rows[i].buffer[0] == '\0') return i;
    return -1;
}

TEST_F(FormTest, RefusedCheckMovesTheFocusToTheRefusedRowAndKeepsTheForm) {
    checks = CHECK_LOG{};
    int context = 0;
    headless_push_keys({KEY_F10, ch('y'), KEY_F10});
    // F10 in the first field: the check refuses the empty answer, the focus
    // goes there and the next letter lands in it.
    EXPECT_EQ(form_run(0x17, 0x5A, ROWS, table, KEY_F10, KEY_F1, first_empty_row, &context), 1);
    EXPECT_STREQ(values[0], "ALICE");
    EXPECT_STREQ(values[1], "y");
    EXPECT_EQ(checks.calls, 2);
    EXPECT_EQ(checks.context, &context);
    // The check takes the place of the field's own hook on the save key.
    EXPECT_EQ(hooks.validated[0], 0);
    EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(FormTest, EscDoesNotRunTheCheck) {
    checks = CHECK_LOG{};
    headless_push_keys({KEY_ESC});
    EXPECT_EQ(form_run(0x17, 0x5A, ROWS, table, KEY_F10, KEY_F1, first_empty_row, nullptr), -1);
    EXPECT_EQ(checks.calls, 0);
}

// Control characters are ignored in every field, whatever its class; code
// page 437 letters stay.
TEST_F(FormTest, ControlCharactersAreNeverTyped) {
    const uint16_t ctrl_a = 0x1E01, ctrl_c = 0x2E03, ctrl_h = 0x2308, ctrl_j = 0x240A, ctrl_enter = 0x1C0A,
                   escape_char = 0x1A1B, ctrl_backspace = 0x0E7F;
    EXPECT_EQ(run({KEY_TAB, ch('a'), ctrl_a, ctrl_c, ctrl_h, ctrl_j, ctrl_enter, escape_char, ctrl_backspace,
                   ch('\x82'), ch('b'), KEY_F10}),
              1);
    EXPECT_STREQ(values[1], "a\x82" "b");
}

TEST_F(FormTest, CursorIsRestoredAndModuleStateKept) {
    set_cursor_shape(0x2000);
    set_cursor_pos(19, 0);
    EXPECT_EQ(run({KEY_ESC}), -1);
    EXPECT_EQ(get_cursor_shape(), 0x2000);
    EXPECT_EQ(get_cursor_row(), 19);
    EXPECT_EQ(get_cursor_col(), 0);
    EXPECT_EQ(form_save_key, KEY_F10);
    EXPECT_EQ(form_help_key, KEY_F1);
    EXPECT_EQ(form_table, table);
}

}  // namespace
