// The focus group over line editors and a menu: moves and wrap-around, the
// default filter, Ins shared by every line editor, validation of all slots,
// the custom kind, attributes and type-ahead.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/group.h"
#include "platform/platform_headless.h"
#include "toolkit/keyboard.h"
#include "toolkit/line_edit.h"
#include "toolkit/list.h"
#include "toolkit/menu.h"
#include "toolkit/screen.h"

namespace {

// Number of line editors in the fixture; buffers and editors have this size, while slots has one
// entry more for the terminator.
constexpr int FIELDS = 3;

// One entry into a slot as the filter was told of it: the slot index and the code, ENTER_FIRST or
// ENTER_FIELD.
struct ENTRY {
    int16_t slot;
    int16_t code;
};

class GroupTest : public ::testing::Test {
protected:
    // A filter is a plain function that receives nothing but the GROUPSTATE, so recording_filter
    // finds the running fixture through this pointer. SetUp must set it before a group runs.
    static GroupTest* active;

    // Table-driven tests also call this directly between cases, so it has to rebuild whatever a
    // case can change: recorded entries, texts, editors, slot kinds and filters.
    void SetUp() override {
        active = this;
        entered.clear();
        headless_reset();
        screen_forget();
        std::memset(buffers, 0, sizeof buffers);
        for (int i = 0; i < FIELDS; ++i) {
            edit_proc(MSG_INIT, &editors[i]);
            editors[i].row = static_cast<int16_t>(2 + i);
            editors[i].col = 10;
            // With max_len 5 the fifth character typed lands in the last position, which moves the
            // focus on. The text and its terminator take 6 of the 8 bytes in a buffer.
            editors[i].width = editors[i].max_len = 5;
            editors[i].buffer = buffers[i];
            editors[i].insert = 0;
            slots[i] = GROUPSLOT{GROUP_KIND_EDIT, &editors[i], nullptr, recording_filter};
        }
        // group_proc is given no slot count; this empty slot ends the table, and GROUP_START
        // counts up to it.
        slots[FIELDS] = GROUPSLOT{};
        group_proc(GROUP_INIT, slots, &state);
    }

    // Remembers every slot entered, then behaves as the default filter.
    static int16_t recording_filter(GROUPSTATE* s) {
        // The filter is also called with result codes after a control has run; those calls are
        // passed on unrecorded.
        if (s->code == ENTER_FIRST || s->code == ENTER_FIELD) active->entered.push_back({s->current, s->code});
        return group_default_filter(s);
    }

    // Leaves out ENTER_FIRST, which would list the starting slot twice. A slot is listed again
    // each time its control is about to run, even if the focus did not move: Left and then Esc in
    // slot 0 give {0, 0}.
    std::vector<int16_t> entered_slots() const {
        std::vector<int16_t> result;
        for (const ENTRY& e : entered)
            if (e.code == ENTER_FIELD) result.push_back(e.slot);
        return result;
    }

    // The keys are queued up front, so the list must contain what ends the group, and a key left
    // over fails the test. GROUP_START puts the focus back on slot 0; tests that continue from the
    // current slot send GROUP_RUN themselves.
    void run(const std::vector<uint16_t>& keys) {
        headless_push_keys(keys);
        group_proc(GROUP_START, slots, &state);
        group_proc(GROUP_RUN, slots, &state);
        EXPECT_EQ(headless_keys_left(), 0u);
    }

    char buffers[FIELDS][8];
    EDITCTL editors[FIELDS];
    GROUPSLOT slots[FIELDS + 1];
    GROUPSTATE state;
    std::vector<ENTRY> entered;
};

GroupTest* GroupTest::active = nullptr;

// The step through uint8_t prevents sign extension: where char is signed, '\x82' would otherwise
// become 0xFF82 instead of 0x0082.
uint16_t ch(char c) { return static_cast<uint16_t>(static_cast<uint8_t>(c)); }

// Each key here is one run of a control, so an expected list is as long as its key list: slot 0
// first, then the slot focused after each key before Esc. Five letters in slot 0 give five zeros,
// and the fifth letter leads to slot 1.
TEST_F(GroupTest, MovesAndWrapAround) {
    struct {
        const char* name;
        std::vector<uint16_t> keys;  // Esc ends each run
        std::vector<int16_t> entered;
    } cases[] = {
        {"tab walks on and wraps to the first", {KEY_TAB, KEY_TAB, KEY_TAB, KEY_ESC}, {0, 1, 2, 0}},
        {"shift-tab on the first goes to the last", {KEY_SHIFT_TAB, KEY_ESC}, {0, 2}},
        {"up on the first goes to the last", {KEY_UP, KEY_ESC}, {0, 2}},
        {"down, enter and keypad enter move on", {KEY_DOWN, KEY_ENTER, KEY_PAD_ENTER, KEY_ESC}, {0, 1, 2, 0}},
        {"right at the end of the text moves on", {KEY_RIGHT, KEY_ESC}, {0, 1}},
        {"left at the start stays", {KEY_LEFT, KEY_ESC}, {0, 0}},
        {"typing into the last position moves on", {ch('a'), ch('b'), ch('c'), ch('d'), ch('e'), KEY_ESC}, {0, 0, 0, 0, 0, 1}},
        {"an unhandled key stays", {KEY_PGDN, KEY_F10, KEY_ESC}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        run(c.keys);
        EXPECT_EQ(entered_slots(), c.entered);
        // Has to be an ASSERT, since front() on an empty vector is undefined.
        ASSERT_FALSE(entered.empty());
        EXPECT_EQ(entered.front().code, ENTER_FIRST);
    }
}

// Calls the filter directly, without a run. The slot's kind matters as well as code and key:
// RESULT_AT_END moves on from a line editor but stays in a menu. An unhandled Left means the
// previous slot, yet Left at the start of an editor stays put in a run, so the editor does not
// report that key as unhandled.
TEST_F(GroupTest, DefaultFilterRules) {
    struct {
        uint16_t kind;
        int16_t code;
        uint16_t key;
        int16_t expected;
    } cases[] = {
        {GROUP_KIND_EDIT, RESULT_AT_END, KEY_F10, FOCUS_NEXT},  // typed into the last position
        {GROUP_KIND_MENU, RESULT_AT_END, KEY_F10, FOCUS_STAY},
        {GROUP_KIND_MENU, RESULT_EXIT_KEY, KEY_ESC, FOCUS_END},
        {GROUP_KIND_MENU, RESULT_EXIT_KEY, KEY_SHIFT_TAB, FOCUS_PREVIOUS},
        {GROUP_KIND_MENU, RESULT_EXIT_KEY, KEY_TAB, FOCUS_NEXT},
        {GROUP_KIND_MENU, RESULT_EXIT_KEY, KEY_ENTER, FOCUS_NEXT},
        {GROUP_KIND_MENU, RESULT_EXIT_KEY, KEY_PAD_ENTER, FOCUS_NEXT},
        {GROUP_KIND_MENU, RESULT_EXIT_KEY, KEY_F1, FOCUS_STAY},
        {GROUP_KIND_EDIT, RESULT_UNHANDLED, key_enhanced(KEY_UP), FOCUS_PREVIOUS},
        {GROUP_KIND_EDIT, RESULT_UNHANDLED, KEY_LEFT, FOCUS_PREVIOUS},
        {GROUP_KIND_EDIT, RESULT_UNHANDLED, key_enhanced(KEY_LEFT), FOCUS_PREVIOUS},
        {GROUP_KIND_EDIT, RESULT_UNHANDLED, KEY_RIGHT, FOCUS_NEXT},
        {GROUP_KIND_EDIT, RESULT_UNHANDLED, key_enhanced(KEY_DOWN), FOCUS_NEXT},
        {GROUP_KIND_EDIT, RESULT_UNHANDLED, KEY_PGDN, FOCUS_STAY},
        {GROUP_KIND_EDIT, 9, 0, FOCUS_END},
        {GROUP_KIND_EDIT, RESULT_FULL, 0, FOCUS_STAY},
        {GROUP_KIND_EDIT, ENTER_FIRST, KEY_TAB, FOCUS_STAY},
        {GROUP_KIND_EDIT, ENTER_FIELD, KEY_TAB, FOCUS_STAY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " code " << c.code << " key 0x" << std::hex << c.key);
        // The filter can learn the kind only through the state, hence a real one-slot table with
        // its terminator. The state below is filled by position and depends on the member order of
        // GROUPSTATE.
        GROUPSLOT one[] = {{c.kind, &editors[0], nullptr, nullptr}, {}};
        GROUPSTATE s{c.code, c.key, one, 0, 1};
        EXPECT_EQ(group_default_filter(&s), c.expected);
    }
}

// Tab and Esc end the first run on slot 1. The second run is sent without GROUP_START, which would
// reset the focus to slot 0.
TEST_F(GroupTest, SecondRunStartsWhereTheFirstEnded) {
    run({KEY_TAB, KEY_ESC});
    EXPECT_EQ(state.current, 1);
    entered.clear();
    headless_push_keys({KEY_ESC});
    group_proc(GROUP_RUN, slots, &state);
    EXPECT_EQ(entered_slots(), std::vector<int16_t>{1});
}

// Ins is pressed in slot 0 but takes effect in slot 1, where x goes in front of "abc"; overwriting
// would give "xbc". Slot 2 never has the focus and must switch too.
TEST_F(GroupTest, InsSwitchesEveryLineEditor) {
    std::strcpy(buffers[1], "abc");
    run({KEY_INS, KEY_TAB, ch('x'), KEY_ESC});
    EXPECT_STREQ(buffers[1], "xabc");
    for (const EDITCTL& e : editors) EXPECT_EQ(e.insert, 1);
}

// Shift-Tab returns from slot 2 to slot 1 with the cursor still behind "cd", so f is appended and
// gives "cdf". Focus moves within a run do not reset an editor's position.
TEST_F(GroupTest, TypeAheadAcrossFieldsKeepsEveryKeyInOrder) {
    headless_type_ahead({ch('a'), ch('b'), KEY_TAB, ch('c'), ch('d'), KEY_TAB, ch('e'), KEY_SHIFT_TAB, ch('f'), KEY_ESC});
    group_proc(GROUP_START, slots, &state);
    group_proc(GROUP_RUN, slots, &state);
    EXPECT_STREQ(buffers[0], "ab");
    EXPECT_STREQ(buffers[1], "cdf");
    EXPECT_STREQ(buffers[2], "e");
    EXPECT_EQ(headless_keys_left(), 0u);
}

// Everything is checked before any GROUP_RUN, so it is GROUP_START alone that resets, draws and
// replaces the null filter. Slot 2 sits on row 4, column 10, and its text is padded to the width
// of 5.
TEST_F(GroupTest, StartResetsDrawsCountsAndFillsFilters) {
    std::strcpy(buffers[2], "zz");
    editors[2].pos = 1;
    editors[2].modified = 1;
    slots[1].filter = nullptr;
    group_proc(GROUP_START, slots, &state);
    EXPECT_EQ(state.count, FIELDS);
    EXPECT_EQ(state.current, 0);
    EXPECT_EQ(state.code, 0);
    EXPECT_EQ(slots[1].filter, group_default_filter);
    EXPECT_EQ(editors[2].pos, 0);
    EXPECT_EQ(editors[2].modified, 0);
    EXPECT_EQ(headless_row_text(4).substr(10, 5), "zz   ");
}

// Refuses the pair of RESULT_EXIT_KEY and Tab, which is what GROUP_VALIDATE_ALL presents to a
// filter as well as what a real Tab produces. Esc still reaches the default filter, so a run can
// end.
int16_t refuse_on_leave(GROUPSTATE* s) {
    return s->code == RESULT_EXIT_KEY && s->key == KEY_TAB ? FOCUS_STAY : group_default_filter(s);
}

TEST_F(GroupTest, ValidateAllStopsOnTheFirstRefusal) {
    group_proc(GROUP_START, slots, &state);
    // Starts away from slot 0 to show that a pass without refusal leaves the focus where it was.
    state.current = 2;
    group_proc(GROUP_VALIDATE_ALL, slots, &state);
    EXPECT_EQ(state.current, 2);  // nobody refused

    slots[1].filter = refuse_on_leave;
    group_proc(GROUP_VALIDATE_ALL, slots, &state);
    EXPECT_EQ(state.current, 1);
    EXPECT_EQ(state.code, RESULT_EXIT_KEY);
    EXPECT_EQ(state.key, KEY_TAB);
}

// A line editor does not handle F10, so the key arrives here as RESULT_UNHANDLED.
int16_t validate_all_on_f10(GROUPSTATE* s) {
    if (s->code == RESULT_UNHANDLED && s->key == KEY_F10) return FOCUS_VALIDATE_ALL;
    return group_default_filter(s);
}

TEST_F(GroupTest, ValidateAllAsAFocusResult) {
    for (GROUPSLOT& slot : slots) slot.filter = validate_all_on_f10;
    // The loop above also reached the terminator, whose filter is cleared again here.
    slots[FIELDS].filter = nullptr;
    run({KEY_TAB, KEY_F10});  // nobody refuses: the run ends on slot 1
    EXPECT_EQ(state.current, 1);

    slots[2].filter = refuse_on_leave;
    // The run resumes on slot 1. F10 asks every filter, slot 2 refuses and gets the focus, so q
    // lands there and Esc ends the run.
    headless_push_keys({KEY_F10, ch('q'), KEY_ESC});
    group_proc(GROUP_RUN, slots, &state);
    EXPECT_STREQ(buffers[2], "q");  // the focus went to the refusing slot
}

int16_t end_and_stay_on_pgdn(GROUPSTATE* s) {
    if (s->code == RESULT_UNHANDLED && s->key == KEY_PGDN) return FOCUS_STAY_END;
    if (s->code == RESULT_UNHANDLED && s->key == KEY_PGUP) return FOCUS_HOLD;
    return group_default_filter(s);
}

// PgUp must hold the focus without ending the run, or PgDn would be left in the queue and fail the
// check in run(). PgDn then ends it on slot 1 without an Esc.
TEST_F(GroupTest, StayAndEnd) {
    for (int i = 0; i < FIELDS; ++i) slots[i].filter = end_and_stay_on_pgdn;
    run({KEY_TAB, KEY_PGUP, KEY_PGDN});
    EXPECT_EQ(state.current, 1);
}

// Answers on entry, before the slot's control runs, so no key is consumed: the s typed after Tab
// goes to slot 2.
int16_t skip_slot_one(GROUPSTATE* s) {
    if (s->code == ENTER_FIELD && s->current == 1) return FOCUS_NEXT;
    return group_default_filter(s);
}

TEST_F(GroupTest, FilterMovingOnEntrySkipsItsSlot) {
    for (int i = 0; i < FIELDS; ++i) slots[i].filter = skip_slot_one;
    run({KEY_TAB, ch('s'), KEY_ESC});
    EXPECT_STREQ(buffers[1], "");
    EXPECT_STREQ(buffers[2], "s");
}

constexpr uint16_t UNKNOWN_KIND = 42;
// Shared by the cases of one test, which must zero it before each run.
int filter_calls = 0;

// The default filter, but one that ends the run after many calls, so that a
// group spinning without reading keys fails instead of hanging.
int16_t failsafe_filter(GROUPSTATE* s) {
    if (++filter_calls > 200) return FOCUS_END;
    return group_default_filter(s);
}

// The editors stay attached and only the kinds change, so a key that reached an unknown slot would
// show in its buffer. With two unknown slots at the end, Tab from slot 0 wraps back to slot 0 and
// z lands there. With no usable slot, the run must return without any key.
TEST_F(GroupTest, SlotsOfAnUnknownKindNeverTakeTheFocus) {
    struct {
        const char* name;
        std::vector<uint16_t> kinds;  // editors wherever GROUP_KIND_EDIT
        std::vector<uint16_t> keys;
        std::vector<const char*> texts;
    } cases[] = {
        {"tab passes over it, shift-tab back over it", {GROUP_KIND_EDIT, UNKNOWN_KIND, GROUP_KIND_EDIT},
         {KEY_TAB, ch('b'), KEY_SHIFT_TAB, ch('a'), KEY_ESC}, {"a", "", "b"}},
        {"the first slot of the group", {UNKNOWN_KIND, GROUP_KIND_EDIT, GROUP_KIND_EDIT}, {ch('a'), KEY_ESC}, {"", "a", ""}},
        {"wrapping backwards over the first slot", {UNKNOWN_KIND, GROUP_KIND_EDIT, GROUP_KIND_EDIT},
         {KEY_SHIFT_TAB, ch('c'), KEY_ESC}, {"", "", "c"}},
        {"two in a row at the end", {GROUP_KIND_EDIT, UNKNOWN_KIND, UNKNOWN_KIND}, {KEY_TAB, ch('z'), KEY_ESC}, {"z", "", ""}},
        {"nothing to run", {UNKNOWN_KIND, UNKNOWN_KIND, UNKNOWN_KIND}, {}, {"", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        filter_calls = 0;
        for (int i = 0; i < FIELDS; ++i) {
            slots[i].kind = c.kinds[static_cast<size_t>(i)];
            slots[i].filter = failsafe_filter;
        }
        run(c.keys);
        EXPECT_LT(filter_calls, 200);
        for (int i = 0; i < FIELDS; ++i) EXPECT_STREQ(buffers[i], c.texts[static_cast<size_t>(i)]) << "slot " << i;
    }
}

// The table is just a terminator and no key is queued, so GROUP_RUN has to return without waiting
// for input.
TEST_F(GroupTest, EmptyGroupReturnsAtOnce) {
    GROUPSLOT none[1] = {};
    GROUPSTATE empty;
    group_proc(GROUP_INIT, none, &empty);
    group_proc(GROUP_START, none, &empty);
    group_proc(GROUP_RUN, none, &empty);
    EXPECT_EQ(empty.count, 0);
}

TEST_F(GroupTest, RunRestoresTheCursor) {
    set_cursor_shape(0x2000);
    set_cursor_pos(20, 3);
    run({KEY_ESC});
    EXPECT_EQ(get_cursor_shape(), 0x2000);
    EXPECT_EQ(get_cursor_row(), 20);
    EXPECT_EQ(get_cursor_col(), 3);
}

const char* const menu_items[] = {"One", "Two", "Three", nullptr};

// The menu takes both Downs itself, going from item 0 to item 2, and Tab hands the focus to the
// editor for m. Shift-Tab returns to the menu, where Esc ends the run. The null filters are filled
// in by GROUP_START.
TEST_F(GroupTest, MenuAndLineEditorsInOneGroup) {
    MENUCTL menu;
    menu_proc(MSG_INIT, &menu);
    menu.top = 10;
    menu.left = 30;
    menu.bottom = 14;
    menu.right = 45;
    menu.items = menu_items;
    GROUPSLOT mixed[] = {{GROUP_KIND_MENU, &menu, nullptr, nullptr}, {GROUP_KIND_EDIT, &editors[0], nullptr, nullptr}, {}};
    GROUPSTATE s;
    group_proc(GROUP_INIT, mixed, &s);
    headless_push_keys({KEY_DOWN, KEY_DOWN, KEY_TAB, ch('m'), KEY_SHIFT_TAB, KEY_ESC});
    group_proc(GROUP_START, mixed, &s);
    EXPECT_NE(headless_row_text(11).find("One"), std::string::npos);
    group_proc(GROUP_RUN, mixed, &s);
    EXPECT_EQ(menu.current, 2);
    EXPECT_STREQ(buffers[0], "m");
    EXPECT_EQ(s.current, 0);
    EXPECT_EQ(s.key, KEY_ESC);
}

// The first value is the normal colour and the second the highlight, but a line editor uses the
// first for its prompt and the second for its field. GROUP_INIT is enough beforehand; no start is
// needed.
TEST_F(GroupTest, SetAttrsReachesEveryKind) {
    MENUCTL menu;
    menu_proc(MSG_INIT, &menu);
    menu.items = menu_items;
    LISTCTL list;
    list_proc(MSG_INIT, &list);
    list.items = menu_items;
    GROUPSLOT mixed[] = {{GROUP_KIND_EDIT, &editors[0], nullptr, nullptr},
                         {GROUP_KIND_MENU, &menu, nullptr, nullptr},
                         {GROUP_KIND_LIST, &list, nullptr, nullptr},
                         {}};
    GROUPSTATE s;
    group_proc(GROUP_INIT, mixed, &s);
    group_proc(GROUP_SET_ATTRS, mixed, &s, 0x17, 0x5A);
    EXPECT_EQ(editors[0].prompt_attr, 0x17);
    EXPECT_EQ(editors[0].attr, 0x5A);
    EXPECT_EQ(menu.attr, 0x17);
    EXPECT_EQ(menu.sel_attr, 0x5A);
    EXPECT_EQ(menu.scroll_attr, 0x5A);
    EXPECT_EQ(menu.title_attr, 0x5A);
    EXPECT_EQ(list.attr, 0x17);
    EXPECT_EQ(list.sel_attr, 0x5A);
    EXPECT_EQ(list.scroll_attr, 0x5A);
    EXPECT_EQ(list.title_attr, 0x5A);
}

struct CUSTOM_LOG {
    std::vector<uint16_t> messages;
    void* control = nullptr;
};
CUSTOM_LOG custom_log;

// Reads no key: on MSG_RUN it claims to have been left by Tab, reporting the key through last_key
// in the descriptor and the exit through its return value.
int16_t custom_proc(uint16_t message, void* control, GROUP_CUSTOM* custom) {
    custom_log.messages.push_back(message);
    custom_log.control = control;
    if (message != MSG_RUN) return 0;
    custom->last_key = KEY_TAB;
    return RESULT_EXIT_KEY;
}

TEST_F(GroupTest, CustomKindRunsThroughItsDescriptor) {
    custom_log = CUSTOM_LOG{};
    // Never read or written; its address shows that the slot's control pointer reaches the
    // procedure unchanged.
    int record = 0;
    GROUP_CUSTOM custom{0, custom_proc};
    GROUPSLOT mixed[] = {{GROUP_KIND_CUSTOM, &record, &custom, nullptr}, {GROUP_KIND_EDIT, &editors[0], nullptr, nullptr}, {}};
    GROUPSTATE s;
    group_proc(GROUP_INIT, mixed, &s);
    headless_push_keys({ch('k'), KEY_ESC});
    group_proc(GROUP_START, mixed, &s);
    group_proc(GROUP_RUN, mixed, &s);
    // GROUP_START sends reset and then draw, GROUP_RUN sends run; GROUP_INIT sends the control
    // nothing.
    EXPECT_EQ(custom_log.messages, (std::vector<uint16_t>{MSG_RESET, MSG_DRAW, MSG_RUN}));
    EXPECT_EQ(custom_log.control, &record);
    EXPECT_STREQ(buffers[0], "k");  // the Tab of the custom control moved the focus on
}

}  // namespace
