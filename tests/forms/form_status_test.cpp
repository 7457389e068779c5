// The status row of a form: a refusal shown while typing without taking a
// key, taken off by the next key that reaches a field, the row then exactly
// as before.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "forms/form.h"
#include "forms/form_status.h"
#include "tests/forms/screen_probe.h"
#include "toolkit/keyboard.h"
#include "toolkit/line_edit.h"

namespace {

constexpr int STATUS_ROW = 20;
char first[6], second[6];

// Refuses a first field without an X, on the status row; the focus moves on.
int16_t needs_an_x(FORMFIELD* row) {
    if (std::strchr(row->buffer, 'X') == nullptr) form_status_show(0x4F, STATUS_ROW, "An X is needed");
    return 1;
}

FORMFIELD table[2] = {
    {2, 2, "First:", 2, 20, first, 5, CLASS_ANY | CLASS_UPPER, nullptr, needs_an_x},
    {3, 2, "Second:", 3, 20, second, 5, CLASS_ANY, nullptr, nullptr},
};

uint16_t ch(char c) { return static_cast<uint16_t>(static_cast<uint8_t>(c)); }

class FormStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless_reset();
        screen_forget();
        record_screens();
        std::memset(first, 0, sizeof first);
        std::memset(second, 0, sizeof second);
    }
};

TEST_F(FormStatusTest, ShownCentredAndPutBackExactly) {
    fill_pattern();
    const SCREEN_SNAPSHOT before = screen_snapshot();
    form_status_show(0x4F, STATUS_ROW, "Refused");
    const SCREEN_SNAPSHOT shown = screen_snapshot();
    EXPECT_EQ(cells(shown, STATUS_ROW, 35, 9), " Refused ");
    EXPECT_EQ(shown.attr(STATUS_ROW, 36), 0x4F);
    EXPECT_EQ(cells(shown, STATUS_ROW, 0, 35), cells(before, STATUS_ROW, 0, 35));
    // A second text replaces the first; one clear puts the row back.
    form_status_show(0x4F, STATUS_ROW, "Refused again");
    EXPECT_EQ(cells(screen_snapshot(), STATUS_ROW, 32, 15), " Refused again ");
    form_status_clear();
    EXPECT_TRUE(screen_snapshot() == before);
    form_status_clear();
    EXPECT_TRUE(screen_snapshot() == before);
}

// The key after the refusal is typed into the second field, and takes the
// refusal off the row; no key is waited for in between.
TEST_F(FormStatusTest, TheNextKeyIsTypedAndTakesTheRefusalOff) {
    const std::vector<uint16_t> keys = {ch('a'), KEY_TAB, ch('b')};
    headless_push_keys(keys);
    EXPECT_THROW(form_run(0x17, 0x5A, 2, table, KEY_F10, KEY_F1), HEADLESS_SCRIPT_EXHAUSTED);
    EXPECT_STREQ(first, "A");
    EXPECT_STREQ(second, "b");
    // One screen per key read: as b was read the refusal was on the row;
    // waiting after b, it is gone.
    ASSERT_EQ(recorded_screens().size(), keys.size());
    EXPECT_EQ(cells(recorded_screens()[2], STATUS_ROW, 32, 16), " An X is needed ");
    EXPECT_EQ(headless_row_text(STATUS_ROW), std::string(80, ' '));
}

TEST_F(FormStatusTest, TheFormTakesItOffWhenItEnds) {
    headless_push_keys({KEY_TAB, KEY_F10});
    EXPECT_EQ(form_run(0x17, 0x5A, 2, table, KEY_F10, KEY_F1), 1);
    EXPECT_EQ(headless_row_text(STATUS_ROW), std::string(80, ' '));
}

}  // namespace
