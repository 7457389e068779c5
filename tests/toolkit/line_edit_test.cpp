// The line editor: key handling and its results, character classes,
// literals, word movement, scrolling, drawing and the run loop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform_headless.h"
#include "toolkit/keyboard.h"
#include "toolkit/line_edit.h"
#include "toolkit/screen.h"

namespace {

// Keys pressed with Alt carry 0 in the low byte. The editor has to translate them to a letter
// first; this one gives 0xA4.
constexpr uint16_t KEY_ALT_N = 0x3100;
// Has no letter in the Alt table, so the editor reports it as unhandled.
constexpr uint16_t KEY_ALT_D = 0x2000;
// The low byte is 0x0A, so the editor takes it as a character, a line feed, and not as the Enter
// that ends the run.
constexpr uint16_t KEY_CTRL_ENTER = 0x1C0A;

// Goes through uint8_t so that a character above 0x7F is not sign-extended: 0xA4 must become
// 0x00A4, not 0xFFA4.
uint16_t ch(char c) { return static_cast<uint16_t>(static_cast<uint8_t>(c)); }

// Owns one control and the buffer it edits. The control points into the buffer, so both live as
// long as the test.
class LineEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless_reset();
        screen_forget();
    }

    // A field at row 5, column 10 over its own buffer, cursor at pos.
    EDITCTL& field(const char* text, int max_len, int width, int pos = 0, bool insert = true,
                   uint16_t char_class = CLASS_ANY, const char* literals = nullptr) {
        // Clears the whole buffer, so that a longer text from an earlier table row leaves nothing
        // behind the new one.
        std::memset(buffer, 0, sizeof buffer);
        std::strcpy(buffer, text);
        // Comes first because it fills the control with defaults; the settings of the test then
        // replace them.
        edit_proc(MSG_INIT, &e);
        e.row = 5;
        e.col = 10;
        e.max_len = static_cast<uint16_t>(max_len);
        e.width = static_cast<uint16_t>(width);
        e.buffer = buffer;
        e.insert = insert ? 1 : 0;
        e.char_class = char_class;
        e.literals = literals;
        // Resetting puts the cursor at 0, so the wanted position has to be stored after it.
        edit_proc(MSG_RESET, &e);
        e.pos = static_cast<uint16_t>(pos);
        return e;
    }

    // Hands one key straight to the editor, past the keyboard queue and the run loop, and returns
    // the result code for it.
    int16_t press(uint16_t key) { return edit_proc(MSG_EDIT_KEY, &e, key); }

    EDITCTL e{};
    char buffer[64];
};

// One row of the key table: the field as it stands, the keys pressed in order, and the state
// afterwards. Positions count from 0.
struct KEY_CASE {
    const char* name;
    const char* text;
    int max_len;
    int width;
    int pos;
    bool insert;
    uint16_t char_class;
    const char* literals;
    std::vector<uint16_t> keys;
    const char* expected_text;
    int expected_pos;
    int16_t expected_result;  // of the last key
};

// In a text shorter than max_len the cursor may stand just after the last character; in a full one
// it rests on the last cell, so End gives 3 for "abc" in ten cells but 4 for "abcde" in five.
// Inserting into a full field pushes the last character out and reports RESULT_FULL, except at the
// last position, where the character is replaced and the result is RESULT_AT_END.
TEST_F(LineEditTest, KeyHandlingTable) {
    // Literals split the text into parts that do not shift into each other. Typing 9 at position 3
    // of "12/34" gives "12/93": the 4 drops out and "12/" stays. Deleting at position 0 gives "2
    // /34", with a blank filling the gap before the slash. Cursor moves jump over the literal,
    // from 1 to 3 and back.
    const std::vector<KEY_CASE> cases = {
        {"typing into an empty field", "", 10, 10, 0, true, CLASS_ANY, nullptr, {ch('a'), ch('b')}, "ab", 2, RESULT_MOVED},
        {"overwrite replaces the first character", "0", 8, 8, 0, false, CLASS_DIGITS, nullptr, {ch('5')}, "5", 1, RESULT_MOVED},
        {"overwrite at the last position of a full field", "abcde", 5, 5, 4, false, CLASS_ANY, nullptr, {ch('x')}, "abcdx", 4, RESULT_AT_END},
        {"insert filling the field", "abcd", 5, 5, 0, true, CLASS_ANY, nullptr, {ch('x')}, "xabcd", 1, RESULT_FULL},
        {"insert into a full field pushes the last character out", "abcde", 5, 5, 0, true, CLASS_ANY, nullptr, {ch('x')}, "xabcd", 1, RESULT_FULL},
        {"insert in the middle of a full field", "abcde", 5, 5, 2, true, CLASS_ANY, nullptr, {ch('x')}, "abxcd", 3, RESULT_FULL},
        {"insert at the last position of a full field", "abcde", 5, 5, 4, true, CLASS_ANY, nullptr, {ch('x')}, "abcdx", 4, RESULT_AT_END},
        {"insert into a full field with literals", "12/34", 5, 5, 3, true, CLASS_DIGITS, "/", {ch('9')}, "12/93", 4, RESULT_MOVED},
        {"insert in the middle", "ac", 10, 10, 1, true, CLASS_ANY, nullptr, {ch('b')}, "abc", 2, RESULT_MOVED},
        {"backspace at the start", "abc", 10, 10, 0, true, CLASS_ANY, nullptr, {KEY_BACKSPACE}, "abc", 0, RESULT_AT_START},
        {"backspace deletes before the cursor", "abc", 10, 10, 2, true, CLASS_ANY, nullptr, {KEY_BACKSPACE}, "ac", 1, RESULT_MOVED},
        {"delete at the end", "abc", 10, 10, 3, true, CLASS_ANY, nullptr, {KEY_DEL}, "abc", 3, RESULT_DELETE_AT_END},
        {"delete under the cursor", "abc", 10, 10, 0, true, CLASS_ANY, nullptr, {KEY_DEL}, "bc", 0, RESULT_NONE},
        {"home", "abc", 10, 10, 3, true, CLASS_ANY, nullptr, {KEY_HOME}, "abc", 0, RESULT_MOVED},
        {"home of the enhanced keyboard", "abc", 10, 10, 3, true, CLASS_ANY, nullptr, {key_enhanced(KEY_HOME)}, "abc", 0, RESULT_MOVED},
        {"left at the start", "abc", 10, 10, 0, true, CLASS_ANY, nullptr, {KEY_LEFT}, "abc", 0, RESULT_AT_START},
        {"right at the end of the text", "abc", 10, 10, 3, true, CLASS_ANY, nullptr, {KEY_RIGHT}, "abc", 3, RESULT_AT_END},
        {"right at the last position", "abcde", 5, 5, 4, true, CLASS_ANY, nullptr, {KEY_RIGHT}, "abcde", 4, RESULT_AT_END},
        {"end of a full field", "abcde", 5, 5, 0, true, CLASS_ANY, nullptr, {KEY_END}, "abcde", 4, RESULT_MOVED},
        {"end", "abc", 10, 10, 0, true, CLASS_ANY, nullptr, {key_enhanced(KEY_END)}, "abc", 3, RESULT_MOVED},
        {"word left from inside a word", "hello world", 20, 20, 8, true, CLASS_ANY, nullptr, {KEY_CTRL_LEFT}, "hello world", 6, RESULT_MOVED},
        {"word left from the start of a word", "hello world", 20, 20, 6, true, CLASS_ANY, nullptr, {KEY_CTRL_LEFT}, "hello world", 0, RESULT_MOVED},
        {"word left in the first word", "hello world", 20, 20, 2, true, CLASS_ANY, nullptr, {KEY_CTRL_LEFT}, "hello world", 0, RESULT_MOVED},
        {"word right", "hello, world", 20, 20, 0, true, CLASS_ANY, nullptr, {KEY_CTRL_RIGHT}, "hello, world", 7, RESULT_MOVED},
        {"word right off the last word", "hello world", 20, 20, 7, true, CLASS_ANY, nullptr, {key_enhanced(KEY_CTRL_RIGHT)}, "hello world", 11, RESULT_MOVED},
        {"word right in a full field stops on the last cell", "abcde", 5, 5, 1, true, CLASS_ANY, nullptr, {KEY_CTRL_RIGHT}, "abcde", 4, RESULT_MOVED},
        {"Alt-N in class 1", "", 10, 10, 0, true, CLASS_ANY, nullptr, {KEY_ALT_N}, "\xA4", 1, RESULT_MOVED},
        {"Alt-N in class 4", "", 10, 10, 0, true, CLASS_DIGITS, nullptr, {KEY_ALT_N}, "", 0, RESULT_UNHANDLED},
        {"an Alt key without a letter", "", 10, 10, 0, true, CLASS_ANY, nullptr, {KEY_ALT_D}, "", 0, RESULT_UNHANDLED},
        {"class 9 makes capitals", "", 10, 10, 0, true, CLASS_ANY | CLASS_UPPER, nullptr, {ch('x')}, "X", 1, RESULT_MOVED},
        {"class 10 takes letters", "", 10, 10, 0, true, CLASS_LETTERS | CLASS_UPPER, nullptr, {ch('y'), ch('7')}, "Y", 1, RESULT_UNHANDLED},
        {"class 4 takes digits", "", 10, 10, 0, true, CLASS_DIGITS, nullptr, {ch('4'), ch('a'), ch('2')}, "42", 2, RESULT_MOVED},
        {"up is not handled", "abc", 10, 10, 1, true, CLASS_ANY, nullptr, {KEY_UP}, "abc", 1, RESULT_UNHANDLED},
        {"a cursor key of the enhanced block is not handled", "abc", 10, 10, 1, true, CLASS_ANY, nullptr, {key_enhanced(KEY_DOWN)}, "abc", 1, RESULT_UNHANDLED},
        {"F10 is not handled", "abc", 10, 10, 1, true, CLASS_ANY, nullptr, {KEY_F10}, "abc", 1, RESULT_UNHANDLED},
        {"Ins reports nothing", "abc", 10, 10, 1, true, CLASS_ANY, nullptr, {KEY_INS}, "abc", 1, RESULT_NONE},
        {"Tab is an exit key", "abc", 10, 10, 1, true, CLASS_ANY, nullptr, {KEY_TAB}, "abc", 1, RESULT_EXIT_KEY},
        {"right skips a literal", "12/34", 10, 10, 1, true, CLASS_DIGITS, "/", {KEY_RIGHT}, "12/34", 3, RESULT_MOVED},
        {"left skips a literal", "12/34", 10, 10, 3, true, CLASS_DIGITS, "/", {KEY_LEFT}, "12/34", 1, RESULT_MOVED},
        {"delete stops at a literal", "12/34", 10, 10, 0, true, CLASS_DIGITS, "/", {KEY_DEL}, "2 /34", 0, RESULT_NONE},
        {"insert stops at a literal", "12/34", 10, 10, 0, true, CLASS_DIGITS, "/", {ch('9')}, "91/34", 1, RESULT_MOVED},
        {"typing past a literal", "12/34", 10, 10, 1, false, CLASS_DIGITS, "/", {ch('9')}, "19/34", 3, RESULT_MOVED},
        {"Ctrl-Y clears the text", "abc", 10, 10, 2, true, CLASS_ANY, nullptr, {KEY_CTRL_Y}, "", 0, RESULT_MOVED},
        {"Ctrl-Y from the start", "abc", 10, 10, 0, false, CLASS_ANY, nullptr, {KEY_CTRL_Y, ch('x')}, "x", 1, RESULT_MOVED},
        {"Ctrl-Y of a scrolled text", "abcdefghijkl", 20, 5, 12, true, CLASS_ANY, nullptr, {KEY_CTRL_Y}, "", 0, RESULT_MOVED},
    };
    for (const KEY_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the control up anew for each row, so no cursor, mode or class carries over from the
        // row before.
        field(c.text, c.max_len, c.width, c.pos, c.insert, c.char_class, c.literals);
        int16_t result = -100;
        // Each press replaces the result, so a row with several keys is judged by its last one. In
        // the row that types y and 7 into a letters field, the 7 is refused and its result counts,
        // while the Y stays in the text.
        for (uint16_t key : c.keys) result = press(key);
        EXPECT_STREQ(buffer, c.expected_text);
        EXPECT_EQ(e.pos, c.expected_pos);
        EXPECT_EQ(result, c.expected_result);
    }
}

// A caller can tell two kinds of RESULT_UNHANDLED apart by last_key: a character the class refuses
// leaves 0, while a key the editor has no use for is stored there for the caller to act on. An Alt
// letter the class refuses counts as a refused character. Exit keys are stored too.
TEST_F(LineEditTest, LastKeyOfRefusalsAndExits) {
    struct {
        uint16_t key;
        uint16_t char_class;
        int16_t result;
        uint16_t last_key;
    } cases[] = {
        {ch('a'), CLASS_DIGITS, RESULT_UNHANDLED, 0},  // rejected character
        {KEY_ALT_N, CLASS_DIGITS, RESULT_UNHANDLED, 0},
        {KEY_PGUP, CLASS_ANY, RESULT_UNHANDLED, KEY_PGUP},
        {key_enhanced(KEY_UP), CLASS_ANY, RESULT_UNHANDLED, key_enhanced(KEY_UP)},
        {KEY_ESC, CLASS_ANY, RESULT_EXIT_KEY, KEY_ESC},
        {KEY_PAD_ENTER, CLASS_ANY, RESULT_EXIT_KEY, KEY_PAD_ENTER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        field("ab", 10, 10, 1, true, c.char_class);
        // A value that no row expects, so the check proves that the editor wrote last_key, also
        // where it wrote 0.
        e.last_key = 0x1234;
        EXPECT_EQ(press(c.key), c.result);
        EXPECT_EQ(e.last_key, c.last_key);
        EXPECT_STREQ(buffer, "ab");
    }
}

// What would type into the text, as a selected text asks: characters the
// field takes and pastes; not moves, edits, exits or refused characters.
TEST_F(LineEditTest, KeysThatType) {
    field("abc", 10, 10, 0, false, CLASS_DIGITS, nullptr);
    e.extra_chars = EDIT_CONTROL_CHARACTERS;
    // With this set, the extra characters end the run instead of entering the text, so they must
    // not count as typing.
    e.extra_exits = 1;
    struct {
        uint16_t key;
        bool types;
    } cases[] = {
        {ch('5'), true},       {ch('a'), false},   {KEY_WORD_PASTE, true}, {KEY_RIGHT, false},
        {KEY_BACKSPACE, false}, {KEY_CTRL_Y, false}, {KEY_TAB, false},       {0x1E01, false},
        {KEY_ALT_N, false},    {KEY_F1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(edit_key_types(&e, c.key), c.types) << std::hex << c.key;
    // The same key now types, because its letter 0xA4 is acceptable to this class but not to
    // digits alone.
    e.char_class = CLASS_ANY;
    EXPECT_TRUE(edit_key_types(&e, KEY_ALT_N));
}

// extra_chars lets through characters the class refuses, here a minus in a digits field. With
// extra_exits set, the same character leaves the text alone and comes back as RESULT_UNHANDLED
// with its code in last_key.
TEST_F(LineEditTest, ExtraCharsAreTakenOrEndTheRun) {
    field("", 10, 10, 0, true, CLASS_DIGITS);
    e.extra_chars = "-";
    EXPECT_EQ(press(ch('-')), RESULT_MOVED);
    EXPECT_STREQ(buffer, "-");

    // Sets up a new field, since the minus typed above would still be in the buffer. The extra
    // settings follow it because it runs MSG_INIT.
    field("", 10, 10, 0, true, CLASS_DIGITS);
    e.extra_chars = "-";
    e.extra_exits = 1;
    EXPECT_EQ(press(ch('-')), RESULT_UNHANDLED);
    EXPECT_EQ(e.last_key, ch('-'));
    EXPECT_STREQ(buffer, "");
}

// char_filter returns the character to store, or 0 for a refusal. Class bits add up: a character
// passes if one of the classes takes it. CLASS_UPPER admits nothing by itself but turns an
// accepted letter into a capital. CLASS_EXPONENT and CLASS_SPANISH have an effect on the tested
// characters only beside the digits and the letters, and a class of 0 refuses the letter tried.
TEST_F(LineEditTest, CharFilterClasses) {
    struct {
        uint8_t c;
        uint16_t char_class;
        uint8_t expected;
    } cases[] = {
        {'a', CLASS_ANY, 'a'},
        {0x01, CLASS_ANY, 0x01},
        {'a', CLASS_ANY | CLASS_UPPER, 'A'},
        {'a', CLASS_LETTERS, 'a'},
        {'1', CLASS_LETTERS, 0},
        {'5', CLASS_DIGITS, '5'},
        {'-', CLASS_DIGITS, 0},
        {'-', CLASS_DIGITS | CLASS_NUMBER, '-'},
        {'.', CLASS_DIGITS | CLASS_NUMBER, '.'},
        {'E', CLASS_DIGITS | CLASS_NUMBER, 0},
        {'E', CLASS_DIGITS | CLASS_EXPONENT, 'E'},
        {'e', CLASS_DIGITS | CLASS_EXPONENT, 'e'},
        {'+', CLASS_EXPONENT, 0},  // only together with the digits
        {' ', CLASS_PUNCT, ' '},
        {'!', CLASS_PUNCT, '!'},
        {'a', CLASS_PUNCT, 0},
        {0xA4, CLASS_LETTERS | CLASS_SPANISH, 0xA4},
        {0xA8, CLASS_LETTERS | CLASS_SPANISH, 0xA8},
        {0xA4, CLASS_SPANISH, 0},  // only together with the letters
        {0xA4, CLASS_LETTERS, 0},
        {'a', CLASS_FILENAME, 'a'},
        {'.', CLASS_FILENAME, '.'},
        {':', CLASS_FILENAME, 0},
        {'\\', CLASS_FILENAME, 0},
        {' ', CLASS_FILENAME, 0},
        {0x7F, CLASS_FILENAME, 0},
        {0x82, CLASS_FILENAME, 0},
        {':', CLASS_PATH, ':'},
        {'\\', CLASS_PATH, '\\'},
        {'?', CLASS_PATH, 0},
        {'?', CLASS_PATTERN, '?'},
        {'*', CLASS_PATTERN, '*'},
        {'|', CLASS_PATTERN, 0},
        {'x', CLASS_LETTERS | CLASS_UPPER, 'X'},
        {'7', CLASS_LETTERS | CLASS_UPPER, 0},
        {'a', 0, 0},
    };
    for (const auto& c : cases) {
        // The cast to int prints the code as a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << "char 0x" << std::hex << int(c.c) << " class 0x" << c.char_class);
        EXPECT_EQ(char_filter(c.c, c.char_class), c.expected);
    }
}

TEST_F(LineEditTest, EndScrollsALongText) {
    // Fifteen characters in a window of ten.
    field("abcdefghijklmno", 20, 10, 0);
    EXPECT_EQ(press(KEY_END), RESULT_MOVED);
    EXPECT_EQ(e.pos, 15);
    // The cursor stands just after the text, at 15, and must be the last visible cell: 15 - 10 + 1
    // = 6. On the screen that is column 10 + 15 - 6 = 19, with a blank under it.
    EXPECT_EQ(e.scroll, 6);
    EXPECT_EQ(get_cursor_col(), 19);
    EXPECT_EQ(headless_row_text(5).substr(10, 10), "ghijklmno ");
    EXPECT_EQ(press(KEY_HOME), RESULT_MOVED);
    EXPECT_EQ(e.scroll, 0);
    EXPECT_EQ(headless_row_text(5).substr(10, 10), "abcdefghij");
}

TEST_F(LineEditTest, StepsScrollOneCellAtTheEdges) {
    // Position 4 is the last of the five visible cells, so one step right must scroll.
    field("abcdefghijkl", 20, 5, 4);
    EXPECT_EQ(press(KEY_RIGHT), RESULT_MOVED);
    EXPECT_EQ(e.scroll, 1);
    EXPECT_EQ(press(KEY_LEFT), RESULT_MOVED);
    // The window shows positions 1 to 5, so going back to 4 needs no scrolling.
    EXPECT_EQ(e.scroll, 1);
    // Moves the cursor to the first visible cell, where a step left has to scroll back by one.
    e.pos = 1;
    EXPECT_EQ(press(KEY_LEFT), RESULT_MOVED);
    EXPECT_EQ(e.scroll, 0);
    EXPECT_EQ(e.pos, 0);
}

TEST_F(LineEditTest, LiteralAtTheFieldEdgeKeepsTheCursorInView) {
    // The cursor on the last visible cell and a literal just beyond it.
    field("12345/78", 10, 5, 4, true, CLASS_DIGITS, "/");
    // Position 5 holds the slash, so the cursor goes from 4 to 6. Scrolling by a single cell would
    // leave it outside the window; it takes 6 - 5 + 1 = 2.
    EXPECT_EQ(press(KEY_RIGHT), RESULT_MOVED);
    EXPECT_EQ(e.pos, 6);
    EXPECT_EQ(e.scroll, 2);
    EXPECT_EQ(get_cursor_col(), 10 + e.pos - e.scroll);
}

// The message counts positions from 1 while pos counts from 0, so 4 gives pos 3, just after "abc";
// 0 is accepted as the first position. Beyond that point, on a literal or past the last cell of a
// full field the request is refused.
TEST_F(LineEditTest, SetPosition) {
    struct {
        const char* text;
        const char* literals;
        int32_t position;
        int16_t result;
        int pos;
    } cases[] = {
        {"abc", nullptr, 1, RESULT_NONE, 0},
        {"abc", nullptr, 0, RESULT_NONE, 0},
        {"abc", nullptr, 4, RESULT_NONE, 3},   // just after the text
        {"abc", nullptr, 5, RESULT_OUT_OF_RANGE, 2},
        {"/bc", "/", 1, RESULT_OUT_OF_RANGE, 2},
        {"abcde", nullptr, 6, RESULT_OUT_OF_RANGE, 2},  // max_len: past the last cell
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        // The cursor starts at 2, which is also what a refused request must leave in place.
        field(c.text, 5, 5, 2, true, CLASS_ANY, c.literals);
        EXPECT_EQ(edit_proc(MSG_SELECT, &e, c.position), c.result);
        EXPECT_EQ(e.pos, c.pos);
    }
}

TEST_F(LineEditTest, DrawShowsPromptFieldAndMarkedRange) {
    // The text buffer allows ten characters, but eight cells are shown: columns 10 to 17. The
    // attribute must end there, whatever max_len says.
    field("hello", 10, 8, 0);
    e.prompt = "Name:";
    e.prompt_row = 5;
    e.prompt_col = 2;
    e.prompt_attr = 0x17;
    e.attr = 0x5A;
    edit_proc(MSG_DRAW, &e);
    EXPECT_EQ(headless_row_text(5).substr(2, 5), "Name:");
    EXPECT_EQ(headless_attr(5, 2), 0x17);
    EXPECT_EQ(headless_row_text(5).substr(10, 9), "hello    ");
    EXPECT_EQ(headless_attr(5, 17), 0x5A);
    EXPECT_EQ(headless_attr(5, 18), 0x07);  // past the field

    e.mark_attr = 0x4F;
    // Both ends count from 0 and belong to the range, so 1 to 2 colours columns 11 and 12 and
    // leaves 10 and 13 as they were.
    e.mark_start = 1;
    e.mark_end = 2;
    edit_proc(MSG_REDRAW, &e);
    EXPECT_EQ(headless_attr(5, 10), 0x5A);
    EXPECT_EQ(headless_attr(5, 11), 0x4F);
    EXPECT_EQ(headless_attr(5, 12), 0x4F);
    EXPECT_EQ(headless_attr(5, 13), 0x5A);
    EXPECT_EQ(headless_char(5, 16), 0);  // past the text
}

TEST_F(LineEditTest, NewlineInTheTextStaysInTheField) {
    field("", 10, 10, 0);
    EXPECT_EQ(press(ch('a')), RESULT_MOVED);
    // The line feed is stored and shown in a cell of its own like other characters. If it acted as
    // a line break on the screen, the b would appear on row 6.
    EXPECT_EQ(press(KEY_CTRL_ENTER), RESULT_MOVED);
    EXPECT_EQ(press(ch('b')), RESULT_MOVED);
    EXPECT_EQ(headless_char(5, 11), 0x0A);
    EXPECT_EQ(headless_char(5, 12), 'b');
    EXPECT_EQ(headless_row_text(6), std::string(80, ' '));
}

TEST_F(LineEditTest, LeftoverBytesAfterTheTextNeverReappear) {
    // "1" copied over an earlier "12345": the old digits stay after the NUL.
    field("12345", 8, 8, 0, false, CLASS_DIGITS);
    // The buffer now holds 1, NUL, 3, 4, 5. Typing 7 overwrites the NUL, so the editor has to
    // write a new one after it, or the text would read "17345".
    std::strcpy(buffer, "1");
    EXPECT_EQ(press(KEY_END), RESULT_MOVED);
    EXPECT_EQ(press(ch('7')), RESULT_MOVED);
    EXPECT_STREQ(buffer, "17");
}

TEST_F(LineEditTest, EraseAndReset) {
    field("abc", 5, 5, 2);
    e.modified = 1;
    e.last_key = KEY_TAB;
    // A null list is replaced by the default exit keys, as in the date field.
    e.exit_keys = nullptr;
    edit_proc(MSG_RESET, &e);
    EXPECT_EQ(e.pos, 0);
    EXPECT_EQ(e.modified, 0);
    EXPECT_EQ(e.last_key, 0);
    EXPECT_EQ(e.exit_keys, EDIT_DEFAULT_EXIT_KEYS);
    // A marker just past the field's own bytes: with max_len 5 the editor may clear five
    // characters and the NUL, indexes 0 to 5, and nothing after them.
    buffer[6] = 'Z';
    edit_proc(MSG_EDIT_ERASE, &e);
    EXPECT_EQ(std::string(buffer, 6), std::string(6, '\0'));
    EXPECT_EQ(buffer[6], 'Z');
}

TEST_F(LineEditTest, InitDefaults) {
    EDITCTL fresh;
    // Fills the control with a nonzero pattern, so a field that MSG_INIT forgot to set would show
    // up in the checks.
    std::memset(&fresh, 0xA5, sizeof fresh);
    edit_proc(MSG_INIT, &fresh);
    EXPECT_EQ(fresh.prompt_attr, 0x07);
    EXPECT_EQ(fresh.attr, 0x70);
    EXPECT_EQ(fresh.width, 40);
    EXPECT_EQ(fresh.max_len, 40);
    EXPECT_EQ(fresh.char_class, CLASS_ANY);
    // The control gets a buffer even before the caller supplies one, so it is never left pointing
    // nowhere.
    EXPECT_NE(fresh.buffer, nullptr);
    EXPECT_EQ(fresh.insert, 1);
    EXPECT_EQ(fresh.insert_cursor, CURSOR_INDEX_BLOCK);
    EXPECT_EQ(fresh.over_cursor, CURSOR_INDEX_UNDERLINE);
    EXPECT_EQ(fresh.prompt, nullptr);
    EXPECT_EQ(fresh.literals, nullptr);
    EXPECT_EQ(fresh.pos, 0);
    // Includes the closing 0, which ends the list.
    const uint16_t expected[] = {KEY_SHIFT_TAB, KEY_TAB, KEY_ESC, KEY_PAD_ENTER, KEY_ENTER, 0};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(fresh.exit_keys[i], expected[i]);
}

TEST_F(LineEditTest, RunReturnsAfterEachMoveAndOnExitKeys) {
    field("", 10, 10, 0);
    // Four keys for three runs: the first returns after a, the second takes Ins and b together,
    // the third ends on Tab. Ins must not end a run, since nothing has moved.
    headless_push_keys({ch('a'), KEY_INS, ch('b'), KEY_TAB});
    EXPECT_EQ(edit_proc(MSG_RUN, &e), RESULT_MOVED);
    EXPECT_EQ(get_cursor_shape(), 0x0107);  // block: insert mode
    EXPECT_EQ(edit_proc(MSG_RUN, &e), RESULT_MOVED);  // Ins alone does not end the run
    EXPECT_EQ(e.insert, 0);
    EXPECT_EQ(get_cursor_shape(), 0x0607);  // underline: overwrite mode
    EXPECT_EQ(edit_proc(MSG_RUN, &e), RESULT_EXIT_KEY);
    EXPECT_EQ(e.last_key, KEY_TAB);
    // The b was typed in overwrite mode, but after the end of the text, so it is added there.
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(e.modified, 1);
    EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(LineEditTest, RunStartsPastALiteral) {
    // The cursor starts on the slash. The run moves it to 1 before it takes a key, so the 9
    // replaces the 1 and the literal survives.
    field("/12", 5, 5, 0, false, CLASS_DIGITS, "/");
    headless_push_keys({ch('9'), KEY_ENTER});
    EXPECT_EQ(edit_proc(MSG_RUN, &e), RESULT_MOVED);
    EXPECT_STREQ(buffer, "/92");
}

// A paste is typed into the field as far as the field goes, passing over
// the characters the field refuses; it never ends the run with a result
// that moves the focus on (3 at the end, 6 full).
TEST_F(LineEditTest, PasteGoesIntoTheFieldCutAtItsEnd) {
    // One paste: the field before it, the pasted text, and the field, cursor and scroll after it.
    struct Case {
        const char* name;
        const char* text;
        int max_len;
        int width;
        int pos;
        bool insert;
        uint16_t char_class;
        std::string paste;
        const char* after;
        int pos_after;
        int scroll_after;
        std::string rest;  // what did not fit, reported with RESULT_FULL
    };
    // Far longer than the field, which takes 10 characters and hands the other 490 back.
    const std::string long_paste(500, 'z');
    // Unlike a typed key, an inserted paste never pushes text out. "abcd" in six cells has room
    // for two, so XY goes in and Z is left over, and a full text takes nothing. Refused characters
    // are dropped and do not count as left over: "a1b2 c3" in a digits field gives "123" with no
    // rest. A run of line ends becomes one blank, or none beside an existing blank or at either
    // end of the paste.
    const std::vector<Case> cases = {
        {"into an empty field", "", 10, 10, 0, false, CLASS_ANY, "hello", "hello", 5, 0, ""},
        {"longer than the field", "", 10, 10, 0, false, CLASS_ANY, long_paste, "zzzzzzzzzz", 9, 0, std::string(490, 'z')},
        {"overwriting to the end", "abcd", 6, 6, 1, false, CLASS_ANY, "WXYZUV", "aWXYZU", 5, 0, "V"},
        {"inserting until the text is full", "abcd", 6, 6, 1, true, CLASS_ANY, "XYZ", "aXYbcd", 3, 0, "Z"},
        {"inserting into a full text", "abcde", 5, 5, 2, true, CLASS_ANY, "zz", "abcde", 2, 0, "zz"},
        {"at the end in insert mode", "ab", 5, 5, 2, true, CLASS_ANY, "cdefg", "abcde", 4, 0, "fg"},
        {"only what the class accepts", "", 10, 10, 0, false, CLASS_DIGITS, "a1b2 c3", "123", 3, 0, ""},
        {"in capitals", "", 10, 10, 0, false, CLASS_ANY | CLASS_UPPER, "yes no", "YES NO", 6, 0, ""},
        {"scrolling the field", "", 20, 5, 0, false, CLASS_ANY, "abcdefgh", "abcdefgh", 8, 4, ""},
        {"nothing the field takes", "ab", 5, 5, 0, false, CLASS_DIGITS, "xyz", "ab", 0, 0, ""},
        {"a field of no length", "", 0, 0, 0, false, CLASS_ANY, "abc", "", 0, 0, "abc"},
        // Line ends part the pasted lines with one space, never at its ends.
        {"line ends between words", "", 30, 30, 0, false, CLASS_ANY, "chemical\r\nsymbol\nof\r\r\ngold",
         "chemical symbol of gold", 23, 0, ""},
        {"line ends at both ends", "", 30, 30, 0, false, CLASS_ANY, "\r\nlead\n\n", "lead", 4, 0, ""},
        {"a line end beside a blank", "", 30, 30, 0, false, CLASS_ANY, "one \ntwo", "one two", 7, 0, ""},
        {"line ends in the rest", "", 5, 5, 0, false, CLASS_ANY, "abcd\nefgh", "abcd ", 4, 0, "efgh"},
    };
    for (const Case& c : cases) {
        field(c.text, c.max_len, c.width, c.pos, c.insert, c.char_class);
        headless_push_paste(c.paste);
        // Gives the run loop a key to end on once the paste has been dealt with.
        headless_push_keys({KEY_ENTER});
        std::vector<int16_t> results;
        // Collects results until the exit key comes back; the limit of four keeps a run that never
        // reports it from looping on.
        do results.push_back(edit_proc(MSG_RUN, &e));
        while (results.back() != RESULT_EXIT_KEY && results.size() < 4);
        EXPECT_EQ(results.back(), RESULT_EXIT_KEY) << c.name;
        // A paste that fits reports a move; one that was cut reports RESULT_FULL, and the caller
        // can fetch what was left.
        const int16_t paste_result = c.rest.empty() ? RESULT_MOVED : RESULT_FULL;
        for (int16_t r : results)
            EXPECT_TRUE(r == RESULT_MOVED || r == paste_result || r == RESULT_EXIT_KEY) << c.name << ": " << r;
        EXPECT_STREQ(buffer, c.after) << c.name;
        EXPECT_EQ(e.pos, c.pos_after) << c.name;
        EXPECT_EQ(e.scroll, c.scroll_after) << c.name;
        // The rest is read after the run that ended on Enter, so it has to outlast that run. After
        // a paste that fitted it must be empty, not the rest of an earlier one.
        EXPECT_EQ(edit_paste_rest(), c.rest) << c.name;
        EXPECT_EQ(headless_keys_left(), 0u) << c.name;
    }
}

TEST_F(LineEditTest, PasteIsDrawnAndTheCursorFollowsIt) {
    field("", 30, 30, 0, false);
    headless_push_paste("pasted");
    headless_push_keys({KEY_TAB});
    // The first run returns after the paste and leaves Tab in the queue for the second.
    EXPECT_EQ(edit_proc(MSG_RUN, &e), RESULT_MOVED);
    EXPECT_EQ(headless_row_text(5).substr(10, 8), "pasted  ");
    EXPECT_EQ(get_cursor_row(), 5);
    // Six characters from column 10 put the cursor at 16, just after the text.
    EXPECT_EQ(get_cursor_col(), 16);
    EXPECT_EQ(e.modified, 1);
    EXPECT_EQ(edit_proc(MSG_RUN, &e), RESULT_EXIT_KEY);
}

}  // namespace
