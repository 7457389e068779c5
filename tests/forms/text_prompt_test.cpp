// The text prompt: box geometry for the editor's calls, overwrite start, exit
// keys, the result, type-ahead and the exact restore of screen and cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/text_prompt.h"
#include "tests/forms/screen_probe.h"
#include "toolkit/keyboard.h"
#include "toolkit/line_edit.h"

namespace {

// Every test starts from a reset headless screen with recording on, so a recorded screen shows
// what stood there while the prompt waited for a key.
class TextPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless_reset();
        screen_forget();
        record_screens();
    }
};

// The box is two columns wider than the longer of label and field, and centred on 80 columns.
// "YES/NO" has 6 letters against a field of 3, so the box takes 8 columns, from (80 - 8) / 2 = 36
// to 43. "Question Number:" needs 16 + 2 = 18, from 31 to 48.
TEST_F(TextPromptTest, GeometryOfTheEditorsPrompts) {
    struct {
        uint16_t box_attr;
        const char* label;
        uint16_t width;
        uint16_t char_class;
        const char* initial;
        int left;
        int right;
    } cases[] = {
        {0x17, "YES/NO", 3, CLASS_LETTERS | CLASS_UPPER, "NO", 36, 43},
        {0xB0, "Question Number:", 8, CLASS_DIGITS, "1", 31, 48},
        {0x30, "Question Number:", 8, CLASS_DIGITS, "0", 31, 48},
        {0x17, "0 for LIST", 8, CLASS_ANY, "00000000", 34, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // SetUp runs once for the whole test, so its steps are repeated here; the check for
        // exactly one recorded screen needs a fresh start in each case.
        headless_reset();
        screen_forget();
        record_screens();
        char buffer[16] = {};
        std::strcpy(buffer, c.initial);
        headless_push_keys({KEY_ENTER});
        EXPECT_EQ(text_prompt(c.box_attr, c.label, 0x47, c.width, c.char_class, buffer),
                  static_cast<int>(std::strlen(c.initial)));
        // One key is pushed, so one screen is recorded: the prompt as it waited for Enter. The
        // assertion stops the test before element 0 of an empty list is read.
        ASSERT_EQ(recorded_screens().size(), 1u);
        const SCREEN_SNAPSHOT& shot = recorded_screens()[0];
        // Code page 437 corners of a single-line frame. The cast is needed where char is signed:
        // 0xDA would otherwise compare as a negative number.
        EXPECT_EQ(static_cast<uint8_t>(shot.row(11)[c.left]), 0xDA);
        EXPECT_EQ(static_cast<uint8_t>(shot.row(11)[c.right]), 0xBF);
        EXPECT_EQ(static_cast<uint8_t>(shot.row(13)[c.left]), 0xC0);
        EXPECT_EQ(static_cast<uint8_t>(shot.row(13)[c.right]), 0xD9);
        EXPECT_EQ(shot.attr(12, c.right), c.box_attr);
        // The columns just outside the frame still have the attribute 0x07, so the box draws
        // nothing beside itself.
        EXPECT_EQ(shot.attr(11, c.left - 1), 0x07);
        EXPECT_EQ(shot.attr(11, c.right + 1), 0x07);
        // The label stands in the top border, directly after the left corner.
        EXPECT_EQ(cells(shot, 11, c.left + 1, static_cast<int>(std::strlen(c.label))), c.label);
        EXPECT_EQ(shot.attr(11, c.left + 1), c.box_attr);
        // The field is padded with blanks to its full width: "NO" in a width of 3 is drawn as "NO
        // ". An initial text longer than the width would make this subtraction wrap.
        std::string field = c.initial + std::string(c.width - std::strlen(c.initial), ' ');
        EXPECT_EQ(cells(shot, 12, c.left + 1, c.width), field);
        EXPECT_EQ(shot.attr(12, c.left + 1), 0x47);
        // The last cell of the field; for "YES/NO" the field covers columns 37 to 39, though the
        // box has room for 6.
        EXPECT_EQ(shot.attr(12, c.left + c.width), 0x47);
        EXPECT_EQ(shot.cursor.row, 12);
        EXPECT_EQ(shot.cursor.col, c.left + 1);
        EXPECT_EQ(shot.cursor.shape, 0x0607);  // overwrite mode
    }
}

// The result is the length of the text, or -1 after Esc, which still leaves the typed text in the
// buffer. In the "yesx" case y replaces NO, e and s fill the three positions, and x overwrites the
// S because the cursor stays on the last one, giving "YEX".
TEST_F(TextPromptTest, KeysAndResults) {
    struct {
        const char* name;
        const char* initial;
        uint16_t width;
        uint16_t char_class;
        // Pushed ahead of the last key. The literal "\x01" "5\x01" is written in two pieces
        // because a hex escape would take the 5 as another of its digits.
        std::string typed;
        uint16_t last;
        int result;
        const char* text;
    } cases[] = {
        {"overwrite start", "0", 8, CLASS_DIGITS, "5", KEY_ENTER, 1, "5"},
        {"tab does not end the prompt", "1", 8, CLASS_DIGITS, "\t7", KEY_ENTER, 1, "7"},
        {"esc keeps the typed text", "1", 8, CLASS_DIGITS, "4", KEY_ESC, -1, "4"},
        {"keypad enter", "1", 8, CLASS_DIGITS, "23", KEY_PAD_ENTER, 2, "23"},
        {"typing into the last position goes on", "NO", 3, CLASS_LETTERS | CLASS_UPPER, "yesx", KEY_ENTER, 3, "YEX"},
        // The value it starts with is selected: the first key typed replaces it.
        {"a digit replaces the whole default", "00000000", 8, CLASS_ANY, "5", KEY_ENTER, 1, "5"},
        {"two digits over the default", "00000000", 8, CLASS_ANY, "12", KEY_ENTER, 2, "12"},
        {"one letter over NO", "NO", 3, CLASS_LETTERS | CLASS_UPPER, "y", KEY_ENTER, 1, "Y"},
        {"a control character is not typed", "00000000", 8, CLASS_ANY, "\x01" "5\x01", KEY_ENTER, 1, "5"},
        {"Ctrl-Y empties the field", "00000000", 8, CLASS_ANY, "\x19", KEY_ENTER, 0, ""},
        {"enter keeps the default", "00000000", 8, CLASS_ANY, "", KEY_ENTER, 8, "00000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[16] = {};
        std::strcpy(buffer, c.initial);
        headless_push_text(c.typed);
        headless_push_keys({c.last});
        EXPECT_EQ(text_prompt(0x17, "Label", 0x47, c.width, c.char_class, buffer), c.result);
        EXPECT_STREQ(buffer, c.text);
        // No key may be left over: that would mean the prompt ended early, and the next case would
        // read it, as nothing is reset between cases.
        EXPECT_EQ(headless_keys_left(), 0u);
    }
}

// A key that moves or edits first keeps the default for editing.
TEST_F(TextPromptTest, MovingFirstKeepsTheDefault) {
    struct {
        const char* name;
        std::vector<uint16_t> first;
        // The text after a 1 is typed in overwrite mode. Right puts it on the second zero, End on
        // the eighth; Delete first shortens the default to seven zeros, so the 1 gives "1000000".
        // Had the default still been selected, each case would end as "1".
        const char* text;
    } cases[] = {
        {"right", {KEY_RIGHT}, "01000000"},
        {"home", {KEY_HOME}, "10000000"},
        {"end", {KEY_END}, "00000001"},
        {"delete", {KEY_DEL}, "1000000"},
        {"F1, which the prompt ignores, then right", {KEY_F1, KEY_RIGHT}, "01000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[9] = "00000000";
        headless_push_keys(c.first);
        headless_push_text("1");
        headless_push_keys({KEY_ENTER});
        text_prompt(0x17, "0 for LIST", 0x47, 8, CLASS_ANY, buffer);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(headless_keys_left(), 0u);
    }
}

TEST_F(TextPromptTest, TypeAheadIsHandledInOrder) {
    char buffer[9] = "0";
    // These codes carry a scan code in the high byte and the character in the low byte: 0x0231 is
    // the 1 key. The prompt must take the character alone.
    headless_type_ahead({0x0231, 0x0332, 0x0433, KEY_ENTER});
    EXPECT_EQ(text_prompt(0x30, "Question Number:", 0x47, 8, CLASS_DIGITS, buffer), 3);
    EXPECT_STREQ(buffer, "123");
}

TEST_F(TextPromptTest, RestoresScreenAndCursorExactly) {
    fill_pattern();
    SCREEN_SNAPSHOT before = screen_snapshot();
    char buffer[9] = "1";
    headless_push_text("42");
    headless_push_keys({KEY_ENTER});
    text_prompt(0xB0, "Question Number:", 0x47, 8, CLASS_DIGITS, buffer);
    EXPECT_TRUE(screen_snapshot() == before);
    // The second round leaves with Esc and uses a narrower box, so both ways out are checked
    // against the same snapshot.
    headless_push_keys({KEY_ESC});
    text_prompt(0x17, "YES/NO", 0x47, 3, CLASS_LETTERS | CLASS_UPPER, buffer);
    EXPECT_TRUE(screen_snapshot() == before);
}

TEST_F(TextPromptTest, BoxWiderThanTheScreenStaysOnIt) {
    fill_pattern();
    SCREEN_SNAPSHOT before = screen_snapshot();
    // Label and field are both wider than the 80 columns, so the frame must be held to columns 0
    // and 79.
    std::string label(90, 'L');
    char buffer[121] = "x";
    headless_push_keys({KEY_ENTER});
    EXPECT_EQ(text_prompt(0x17, label.c_str(), 0x47, 120, CLASS_ANY, buffer), 1);
    const SCREEN_SNAPSHOT& shot = recorded_screens()[0];
    EXPECT_EQ(static_cast<uint8_t>(shot.row(11)[0]), 0xDA);
    EXPECT_EQ(static_cast<uint8_t>(shot.row(11)[79]), 0xBF);
    // Cells are addressed in one run, row after row, so a box starting left of column 0 would
    // write into row 10 and one running past column 79 into row 14.
    EXPECT_EQ(shot.row(10), before.row(10));
    EXPECT_EQ(shot.row(14), before.row(14));
    EXPECT_TRUE(screen_snapshot() == before);
}

}  // namespace
