// A focus group of one line editor, check box, radio group, date field and
// push button, driven end to end by scripted keys.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "forms/group.h"
#include "platform/platform_headless.h"
#include "toolkit/button.h"
#include "toolkit/check_box.h"
#include "toolkit/control.h"
#include "toolkit/date_field.h"
#include "toolkit/keyboard.h"
#include "toolkit/line_edit.h"
#include "toolkit/radio_group.h"

namespace {

constexpr uint16_t KEY_X = 0x2D78;

enum { SLOT_EDIT, SLOT_CHECK, SLOT_RADIO, SLOT_DATE, SLOT_BUTTON, SLOT_COUNT };

const RADIOITEM LEVELS[] = {{8, 4, "Easy"}, {9, 4, "Normal"}, {10, 4, "Hard"}, {0, 0, nullptr}};

// What a filter saw after its control ran, with the button's focus mark at that moment.
struct SEEN {
    int16_t slot;
    int16_t code;
    uint16_t key;
    int16_t button_focused;
    uint8_t button_corner;
};

struct ControlsGroupTest : ::testing::Test {
    static ControlsGroupTest* active;

    char name[21] = {};
    EDITCTL edit{};
    CHECKCTL check{};
    RADIOCTL radio{};
    DATECTL date{};
    BUTTONCTL button{};
    GROUPSLOT slots[SLOT_COUNT + 1] = {};
    GROUPSTATE state{};
    std::vector<SEEN> seen;

    static int16_t recording_filter(GROUPSTATE* s) {
        ControlsGroupTest* t = active;
        t->seen.push_back({s->current, s->code, s->key, t->button.focused, headless_char(t->button.top, t->button.left)});
        return group_default_filter(s);
    }

    void SetUp() override {
        active = this;
        headless_reset();
        headless_set_clock(2026, 12, 18, 12, 0, 0, 0);

        edit_proc(MSG_INIT, &edit);
        edit.prompt = "Name:";
        edit.prompt_row = 2;
        edit.prompt_col = 2;
        edit.row = 2;
        edit.col = 8;
        edit.width = 20;
        edit.max_len = 20;
        edit.buffer = name;

        check_proc(MSG_INIT, &check);
        check.row = 5;
        check.col = 2;
        check.label = "Sound";

        radio_proc(MSG_INIT, LEVELS, &radio);
        radio.caption_row = 7;
        radio.caption_col = 2;
        radio.caption = "Level";

        date_proc(MSG_INIT, &date);
        date.top = 2;
        date.left = 40;

        button_proc(MSG_INIT, &button);
        button.top = 20;
        button.left = 10;
        button.bottom = 22;
        button.right = 19;
        button.label_row = 21;
        button.label_col = 13;
        button.label = "OK";
        button.framed = 1;

        slots[SLOT_EDIT] = {GROUP_KIND_EDIT, &edit, nullptr, recording_filter};
        slots[SLOT_CHECK] = {GROUP_KIND_CHECK, &check, nullptr, recording_filter};
        slots[SLOT_RADIO] = {GROUP_KIND_RADIO, const_cast<RADIOITEM*>(LEVELS), &radio, recording_filter};
        slots[SLOT_DATE] = {GROUP_KIND_DATE, &date, nullptr, recording_filter};
        slots[SLOT_BUTTON] = {GROUP_KIND_BUTTON, &button, nullptr, recording_filter};
        group_proc(GROUP_INIT, slots, &state);
        group_proc(GROUP_START, slots, &state);
    }
    void TearDown() override { active = nullptr; }

    // The filter calls that followed a run of the control in slot.
    std::vector<SEEN> runs_of(int16_t slot) const {
        std::vector<SEEN> out;
        for (const SEEN& s : seen)
            if (s.slot == slot && s.code != ENTER_FIRST && s.code != ENTER_FIELD) out.push_back(s);
        return out;
    }
};

ControlsGroupTest* ControlsGroupTest::active = nullptr;

TEST_F(ControlsGroupTest, StartDrawsEveryControlWithTheButtonUnfocused) {
    EXPECT_EQ(state.count, SLOT_COUNT);
    EXPECT_EQ(headless_row_text(5).substr(2, 9), "( ) Sound");
    EXPECT_EQ(headless_row_text(8).substr(4, 8), "(\xFB) Easy");
    EXPECT_EQ(headless_char(2, 40), 0xC9);   // the date box
    EXPECT_EQ(headless_char(20, 10), 0xDA);  // single frame: no focus
    EXPECT_EQ(radio.count, 3);
}

TEST_F(ControlsGroupTest, TabArrowsSpaceAndEnterDriveEveryControl) {
    headless_push_text("Ann");
    headless_push_keys({KEY_TAB,                     // to the check box
                        KEY_SPACE, KEY_RIGHT,        // toggle; Right is not the box's: next field
                        KEY_DOWN, KEY_DOWN, KEY_TAB,  // radio: Easy -> Normal -> Hard; next
                        KEY_RIGHT, KEY_PGUP, KEY_PLUS, KEY_TAB,  // date: 19 Nov 2027; next
                        KEY_X, KEY_TAB,              // button: x stays; Tab wraps to the editor
                        KEY_SHIFT_TAB,               // and Shift-Tab wraps back to the button
                        KEY_ENTER});
    group_proc(GROUP_RUN, slots, &state);

    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_STREQ(name, "Ann");
    EXPECT_EQ(check.checked, 1);
    EXPECT_EQ(radio.selected, 2);
    EXPECT_EQ(date.month, 11);
    EXPECT_EQ(date.day, 19);
    EXPECT_EQ(date.year, 2027);
    EXPECT_EQ(state.current, SLOT_BUTTON);
    EXPECT_EQ(state.key, KEY_ENTER);
    EXPECT_EQ(state.code, RESULT_EXIT_KEY);

    // The button carries its focus mark while it runs ...
    std::vector<SEEN> presses = runs_of(SLOT_BUTTON);
    ASSERT_EQ(presses.size(), 3u);
    const uint16_t keys[] = {KEY_X, KEY_TAB, KEY_ENTER};
    const int16_t codes[] = {RESULT_UNHANDLED, RESULT_EXIT_KEY, RESULT_EXIT_KEY};
    for (size_t i = 0; i < presses.size(); ++i) {
        EXPECT_EQ(presses[i].key, keys[i]);
        EXPECT_EQ(presses[i].code, codes[i]);
        EXPECT_EQ(presses[i].button_focused, 1);
        EXPECT_EQ(presses[i].button_corner, 0xC9);
    }
    // ... loses it when the focus moves to the editor ...
    const SEEN back = runs_of(SLOT_EDIT).back();
    EXPECT_EQ(back.key, KEY_SHIFT_TAB);
    EXPECT_EQ(back.button_focused, 0);
    EXPECT_EQ(back.button_corner, 0xDA);
    // ... and once Enter has ended the group.
    EXPECT_EQ(button.focused, 0);
    EXPECT_EQ(headless_char(20, 10), 0xDA);

    // Space and the radio arrows are handled by the controls and keep the focus.
    std::vector<SEEN> checks = runs_of(SLOT_CHECK);
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].code, RESULT_MOVED);
    EXPECT_EQ(checks[1].code, RESULT_UNHANDLED);
    EXPECT_EQ(checks[1].key, KEY_RIGHT);
    std::vector<SEEN> radios = runs_of(SLOT_RADIO);
    ASSERT_EQ(radios.size(), 3u);
    EXPECT_EQ(radios[0].code, RESULT_MOVED);
    EXPECT_EQ(radios[1].code, RESULT_MOVED);
    EXPECT_EQ(radios[2].key, KEY_TAB);
}

// A paste goes into the line editor, cut at its end, and no other control
// takes it: the check box is not toggled by its blanks, the radio group,
// the date and the button do not move.
TEST_F(ControlsGroupTest, PasteStaysInTheEditorAndNoOtherControlTakesIt) {
    headless_push_paste("Ann Marie of the Hills, Esquire");
    for (int slot = SLOT_CHECK; slot <= SLOT_BUTTON; ++slot) {
        headless_push_keys({KEY_TAB});
        headless_push_paste("    + - x ");
    }
    headless_push_keys({KEY_ENTER});
    group_proc(GROUP_RUN, slots, &state);
    EXPECT_EQ(headless_keys_left(), 0u);
    EXPECT_STREQ(name, "Ann Marie of the Hil");
    EXPECT_EQ(check.checked, 0);
    EXPECT_EQ(radio.selected, 0);
    EXPECT_EQ(date.day, 18);
    EXPECT_EQ(date.month, 12);
    EXPECT_EQ(date.year, 2026);
    EXPECT_EQ(state.current, SLOT_BUTTON);
    EXPECT_EQ(state.key, KEY_ENTER);
    // The editor ran once for the paste, which it reports cut (its rest is
    // not carried anywhere), and once for the Tab; every other control ran
    // only for the key that left it.
    EXPECT_EQ(runs_of(SLOT_EDIT).size(), 2u);
    EXPECT_EQ(runs_of(SLOT_EDIT).front().code, RESULT_FULL);
    for (int slot = SLOT_CHECK; slot <= SLOT_BUTTON; ++slot)
        EXPECT_EQ(runs_of(static_cast<int16_t>(slot)).size(), 1u) << slot;
}

TEST_F(ControlsGroupTest, UnhandledArrowsMoveTheFocusBothWays) {
    // Up on the check box goes back to the editor; Left on the date box is
    // the date's own key, so Tab leaves it; Up on the button goes back.
    headless_push_keys({KEY_TAB, KEY_UP,                          // editor -> check box -> editor
                        KEY_TAB, KEY_DOWN,                        // -> check box -> radio
                        KEY_TAB, key_enhanced(KEY_LEFT), KEY_TAB,  // -> date (17 Dec) -> button
                        key_enhanced(KEY_UP),                     // -> date
                        KEY_ESC});
    group_proc(GROUP_RUN, slots, &state);
    EXPECT_EQ(state.current, SLOT_DATE);
    EXPECT_EQ(state.key, KEY_ESC);
    EXPECT_EQ(date.day, 17);
    EXPECT_EQ(radio.selected, 0);
    EXPECT_EQ(check.checked, 0);
    EXPECT_EQ(button.focused, 0);
    EXPECT_EQ(headless_char(20, 10), 0xDA);
}

TEST_F(ControlsGroupTest, EnterOnOtherControlsMovesOnAndEscEndsAnywhere) {
    headless_push_keys({KEY_ENTER, KEY_PAD_ENTER, KEY_ENTER, KEY_ESC});
    group_proc(GROUP_RUN, slots, &state);
    EXPECT_EQ(state.current, SLOT_DATE);
    EXPECT_EQ(date.last_key, static_cast<int16_t>(KEY_ESC));
    EXPECT_EQ(date.month * 100 + date.day, 1218);

    // A second run starts where the first ended.
    headless_push_keys({KEY_PAD_ENTER, KEY_PAD_ENTER});
    group_proc(GROUP_RUN, slots, &state);
    EXPECT_EQ(state.current, SLOT_BUTTON);
    EXPECT_EQ(state.key, KEY_PAD_ENTER);
}

TEST_F(ControlsGroupTest, StartResetsEveryControl) {
    button.focused = 1;
    button.last_key = KEY_X;
    check.last_key = KEY_X;
    radio.last_key = KEY_X;
    radio.exit_keys = nullptr;
    date.month = 3;
    date.exit_keys = nullptr;
    group_proc(GROUP_START, slots, &state);
    EXPECT_EQ(button.focused, 0);
    EXPECT_EQ(button.last_key, 0);
    EXPECT_EQ(check.last_key, 0);
    EXPECT_EQ(radio.last_key, 0);
    EXPECT_EQ(radio.exit_keys, RADIO_DEFAULT_EXIT_KEYS);
    EXPECT_EQ(date.month, 12);
    EXPECT_EQ(date.exit_keys, DATE_DEFAULT_EXIT_KEYS);
}

TEST_F(ControlsGroupTest, SetAttrsReachesEveryControl) {
    group_proc(GROUP_SET_ATTRS, slots, &state, 0x17, 0x1F);
    EXPECT_EQ(button.attr, 0x17);
    EXPECT_EQ(button.focus_attr, 0x1F);
    EXPECT_EQ(check.attr, 0x17);
    EXPECT_EQ(radio.attr, 0x17);
    EXPECT_EQ(date.attr, 0x17);
    EXPECT_EQ(date.sel_attr, 0x1F);
    group_proc(GROUP_REDRAW, slots, &state);
    EXPECT_EQ(headless_attr(5, 2), 0x17);
    EXPECT_EQ(headless_attr(9, 4), 0x17);
    EXPECT_EQ(headless_attr(20, 10), 0x17);
    EXPECT_EQ(headless_attr(2, 40), 0x17);
}

}  // namespace
