/*
 * Drives the date box through its message procedure on the headless backend, then checks the
 * control's fields and the cells, attributes and cursor it leaves on the screen. The fixture sets
 * a known clock before it initialises the control, because initialisation takes today's date from
 * that clock. A test then usually puts a date straight into the fields, queues a key and sends
 * MSG_RUN, which handles one key and returns a result code. The shadow switch is shared by the
 * date fields instead of belonging to one control, so it is turned off after each test.
 */
#include "toolkit/date_field.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "platform/platform_headless.h"
#include "toolkit/control.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace {

// A plain letter: the character code is in the low byte (0x78 is 'x') and the scan code in the
// high byte. It neither moves the date nor stands in the exit list.
constexpr uint16_t KEY_X = 0x2D78;

// The 30 interior cells of a week row: each day as two characters under its
// weekday abbreviation, 0 for an empty cell.
std::string week_row(std::initializer_list<int> days) {
    // Two blanks and seven cells of four characters make 30, so a full comparison needs exactly
    // seven days in the list.
    std::string row = "  ";
    for (int day : days) {
        // Four characters and the terminating NUL; a day of one or two digits fits.
        char cell[5];
        std::snprintf(cell, sizeof cell, day ? "%2d  " : "    ", day);
        row += cell;
    }
    return row;
}

struct DateFieldTest : ::testing::Test {
    DATECTL c{};

    void SetUp() override {
        headless_reset();
        // Must come before MSG_INIT, or the control would start from another date than the 18
        // December 2026 the tests expect.
        headless_set_clock(2026, 12, 18, 12, 0, 0, 0);
        date_proc(MSG_INIT, &c);
    }
    void TearDown() override { date_proc(MSG_DATE_SHADOW_OFF, &c); }

    // Writes the fields directly, with no range check and no drawing, so a test can also plant a
    // month that does not exist.
    void set_date(int16_t month, int16_t day, int16_t year) {
        c.month = month;
        c.day = day;
        c.year = year;
    }
};

TEST_F(DateFieldTest, InitTakesTheDefaultsAndTodaysDate) {
    EXPECT_EQ(c.attr, 0x07);
    EXPECT_EQ(c.sel_attr, 0x70);
    EXPECT_EQ(c.top, 5);
    EXPECT_EQ(c.left, 24);
    EXPECT_EQ(c.style, 0);
    EXPECT_EQ(c.language, 0);
    EXPECT_EQ(c.last_key, 0);
    EXPECT_EQ(c.month, 12);
    EXPECT_EQ(c.day, 18);
    EXPECT_EQ(c.year, 2026);
    // The closing 0 is compared too, since it marks the end of the list.
    const uint16_t expected[] = {KEY_ENTER, KEY_PAD_ENTER, KEY_ESC, KEY_TAB, KEY_SHIFT_TAB, 0};
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(c.exit_keys[i], expected[i]);
}

TEST_F(DateFieldTest, InitOnANarrowScreenPlacesTheBoxFurtherLeft) {
    headless_set_video_mode(1, 40, false);
    screen_forget();
    // A control of its own, because the fixture's was initialised while the screen still had 80
    // columns.
    DATECTL narrow;
    date_proc(MSG_INIT, &narrow);
    EXPECT_EQ(narrow.left, 12);
    EXPECT_EQ(narrow.top, 5);
    // Later tests expect the 80-column display of a fresh backend.
    headless_reset();
    // SetUp calls headless_reset but not screen_forget, so this test has to do it before it
    // leaves.
    screen_forget();
}

TEST_F(DateFieldTest, ResetReturnsToTodayAndKeepsTheExitList) {
    const uint16_t own[] = {KEY_F10, 0};
    // The control keeps the pointer and not a copy, as the comparison of addresses below shows;
    // the array has to outlive its use.
    c.exit_keys = own;
    set_date(2, 3, 1950);
    headless_set_clock(2030, 7, 4, 0, 0, 0, 0);
    EXPECT_EQ(date_proc(MSG_RESET, &c), 0);
    EXPECT_EQ(c.month, 7);
    EXPECT_EQ(c.day, 4);
    EXPECT_EQ(c.year, 2030);
    EXPECT_EQ(c.exit_keys, own);
    // Without a list of its own the control falls back to the default one on the next reset.
    c.exit_keys = nullptr;
    date_proc(MSG_RESET, &c);
    EXPECT_EQ(c.exit_keys, DATE_DEFAULT_EXIT_KEYS);
}

// The accepted years are 1900 to 2077. Outside them the whole date is replaced, not just the year:
// 15 June 1899 becomes 1 January 1900, and 15 June 2078 becomes 31 December 2077.
TEST_F(DateFieldTest, TodayOutsideTheRangeIsClampedToItsNearestEnd) {
    struct Case {
        uint16_t clock_year;
        int16_t month, day, year;
    };
    const Case cases[] = {
        {1899, 1, 1, 1900}, {1980, 6, 15, 1980}, {2078, 12, 31, 2077}, {2107, 12, 31, 2077},
    };
    for (const Case& k : cases) {
        headless_set_clock(k.clock_year, 6, 15, 0, 0, 0, 0);
        date_proc(MSG_RESET, &c);
        EXPECT_EQ(c.month, k.month) << k.clock_year;
        EXPECT_EQ(c.day, k.day) << k.clock_year;
        EXPECT_EQ(c.year, k.year) << k.clock_year;
    }
}

// Days wrap inside their month: up from 3 January would give -4 and lands on the 31st, down from
// the 28th would give 35 and lands on the 1st. Months wrap without touching the year. A day the
// new month lacks becomes the 1st, not the last day, so 31 March goes to 1 February. At 1900 and
// 2077 the year stays put, yet the key still counts as a move.
TEST_F(DateFieldTest, NavigationKeysMoveAndWrap) {
    struct Case {
        const char* what;
        int16_t month, day, year;
        uint16_t key;
        int16_t to_month, to_day, to_year;
    };
    const Case cases[] = {
        {"left on the 1st", 3, 1, 2024, KEY_LEFT, 3, 31, 2024},
        {"right on the last day", 4, 30, 2024, KEY_RIGHT, 4, 1, 2024},
        {"left", 4, 12, 2024, key_enhanced(KEY_LEFT), 4, 11, 2024},
        {"right", 4, 12, 2024, key_enhanced(KEY_RIGHT), 4, 13, 2024},
        {"up on the 3rd", 1, 3, 2024, KEY_UP, 1, 31, 2024},
        {"up", 1, 10, 2024, key_enhanced(KEY_UP), 1, 3, 2024},
        {"down past the end", 1, 28, 2024, KEY_DOWN, 1, 1, 2024},
        {"down", 1, 1, 2024, key_enhanced(KEY_DOWN), 1, 8, 2024},
        {"page down in December", 12, 15, 2024, KEY_PGDN, 1, 15, 2024},
        {"page up in January", 1, 15, 2024, KEY_PGUP, 12, 15, 2024},
        {"page down from 31 January", 1, 31, 2023, key_enhanced(KEY_PGDN), 2, 1, 2023},
        {"page up from 31 March", 3, 31, 2023, key_enhanced(KEY_PGUP), 2, 1, 2023},
        {"plus on 29 February 2000", 2, 29, 2000, KEY_PLUS, 2, 1, 2001},
        {"keypad plus", 6, 9, 2000, KEY_PAD_PLUS, 6, 9, 2001},
        {"minus", 6, 9, 2000, KEY_MINUS, 6, 9, 1999},
        {"keypad minus", 6, 9, 2000, KEY_PAD_MINUS, 6, 9, 1999},
        {"minus at 1900", 5, 5, 1900, KEY_MINUS, 5, 5, 1900},
        {"plus at 2077", 5, 5, 2077, KEY_PLUS, 5, 5, 2077},
    };
    for (const Case& k : cases) {
        set_date(k.month, k.day, k.year);
        // Starts from 0 so that a navigation key wrongly reported in last_key would show.
        c.last_key = 0;
        headless_push_keys({k.key});
        EXPECT_EQ(date_proc(MSG_RUN, &c), RESULT_MOVED) << k.what;
        EXPECT_EQ(c.month, k.to_month) << k.what;
        EXPECT_EQ(c.day, k.to_day) << k.what;
        EXPECT_EQ(c.year, k.to_year) << k.what;
        EXPECT_EQ(c.last_key, 0) << k.what;
    }
}

TEST_F(DateFieldTest, ExitAndOtherKeysEndTheStepUnchanged) {
    struct Case {
        uint16_t key;
        int16_t result;
    };
    const Case cases[] = {
        {KEY_ENTER, RESULT_EXIT_KEY}, {KEY_PAD_ENTER, RESULT_EXIT_KEY}, {KEY_ESC, RESULT_EXIT_KEY},
        {KEY_TAB, RESULT_EXIT_KEY},   {KEY_SHIFT_TAB, RESULT_EXIT_KEY}, {KEY_X, RESULT_UNHANDLED},
        {KEY_HOME, RESULT_UNHANDLED}, {KEY_SPACE, RESULT_UNHANDLED},
    };
    // Set once for the whole table: a key that changed the date would fail its own row and the
    // ones after it.
    set_date(8, 20, 2010);
    for (const Case& k : cases) {
        headless_push_keys({k.key});
        EXPECT_EQ(date_proc(MSG_RUN, &c), k.result) << std::hex << k.key;
        EXPECT_EQ(static_cast<uint16_t>(c.last_key), k.key);
        // Month and day packed in one number: 8 * 100 + 20 = 820.
        EXPECT_EQ(c.month * 100 + c.day, 820);
        EXPECT_EQ(c.year, 2010);
    }
}

TEST_F(DateFieldTest, DrawLaysOutTheBox) {
    set_date(3, 15, 2025);  // 1 March 2025 is a Saturday
    EXPECT_EQ(date_proc(MSG_DRAW, &c), 0);
    const int top = 5, left = 24;
    EXPECT_EQ(headless_char(top, left), 0xC9);
    // The box is 12 rows by 32 columns, so its far corner is at top + 11, left + 31.
    EXPECT_EQ(headless_char(top + 11, left + 31), 0xBC);
    EXPECT_EQ(headless_char(top + 2, left), 0xCC);
    EXPECT_EQ(headless_char(top + 2, left + 31), 0xB9);
    EXPECT_EQ(headless_char(top + 2, left + 10), 0xCD);
    EXPECT_EQ(headless_char(top, left + 4), 0x1E);
    EXPECT_EQ(headless_char(top, left + 24), 0x1E);
    EXPECT_EQ(headless_char(top + 2, left + 4), 0x1F);
    EXPECT_EQ(headless_char(top + 2, left + 24), 0x1F);
    // The interior begins at left + 1. Three blanks, ten columns for the month, ten blanks, the
    // year and three more blanks add up to 30.
    EXPECT_EQ(headless_row_text(top + 1).substr(left + 1, 30), "   MARCH     " + std::string(10, ' ') + "2025   ");
    EXPECT_EQ(headless_row_text(top + 3).substr(left + 1, 30), "  Sun Mon Tue Wed Thu Fri Sat ");
    EXPECT_EQ(headless_row_text(top + 4).substr(left + 1, 30), std::string(30, ' '));
    // Six empty cells come before the 1st. The 15th is therefore cell 6 + 14 = 20, the last of the
    // third week row, and the 30th is cell 35, the first of the sixth.
    EXPECT_EQ(headless_row_text(top + 5).substr(left + 1, 30), week_row({0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(headless_row_text(top + 7).substr(left + 1, 30), week_row({9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(headless_row_text(top + 10).substr(left + 1, 30), week_row({30, 31, 0, 0, 0, 0, 0}));
    // The selected day (15, a Saturday) stands out.
    EXPECT_EQ(headless_attr(top + 7, left + 27), 0x70);
    // The two digits of a Saturday stand at left + 27 and left + 28: one frame column, two blanks
    // and six cells of four.
    EXPECT_EQ(headless_attr(top + 7, left + 28), 0x70);
    EXPECT_EQ(headless_attr(top + 7, left + 23), 0x07);
    EXPECT_EQ(headless_attr(top + 6, left + 1), 0x07);
}

TEST_F(DateFieldTest, RunRedrawsAndPlacesTheCursorOnTheSelectedDay) {
    set_date(3, 15, 2025);
    date_proc(MSG_DRAW, &c);
    headless_push_keys({KEY_RIGHT});
    date_proc(MSG_RUN, &c);
    // 16 March 2025 is the Sunday of the fourth week row.
    EXPECT_EQ(get_cursor_row(), 5 + 5 + 3);
    EXPECT_EQ(get_cursor_col(), 24 + 3);
    EXPECT_EQ(headless_attr(13, 27), 0x70);
    // The 15th, selected before the key, has lost its highlight.
    EXPECT_EQ(headless_attr(12, 51), 0x07);

    headless_push_keys({KEY_PGDN});
    date_proc(MSG_RUN, &c);
    EXPECT_EQ(headless_row_text(6).substr(28, 10), "APRIL     ");
    // April 2025 begins on a Tuesday and has five week rows; the sixth is cleared.
    EXPECT_EQ(headless_row_text(10).substr(25, 30), week_row({0, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(headless_row_text(14).substr(25, 30), week_row({27, 28, 29, 30, 0, 0, 0}));
    // March had written 30 and 31 in this row, so a draw that stopped after April's five weeks
    // would leave them standing.
    EXPECT_EQ(headless_row_text(15).substr(25, 30), std::string(30, ' '));
}

TEST_F(DateFieldTest, DrawingAMonthOutOfRangeShowsToday) {
    // Zero, one past December and a negative month. Day and year are valid here but are replaced
    // along with the month.
    for (int16_t month : {int16_t{0}, int16_t{13}, int16_t{-300}}) {
        set_date(month, 4, 2000);
        date_proc(MSG_DRAW, &c);
        EXPECT_EQ(c.month, 12) << month;
        EXPECT_EQ(c.day, 18) << month;
        EXPECT_EQ(headless_row_text(6).substr(28, 20), "DECEMBER            ") << month;
        EXPECT_EQ(headless_row_text(6).substr(48, 7), "2026   ") << month;
    }
}

TEST_F(DateFieldTest, SpanishNamesAndAnotherFrameStyle) {
    set_date(9, 1, 2021);
    c.language = 1;
    c.style = 1;
    // The position is read at drawing time, so moving the box after MSG_INIT is enough; the rows
    // and columns below are counted from 2 and 40.
    c.top = 2;
    c.left = 40;
    date_proc(MSG_DRAW, &c);
    EXPECT_EQ(headless_char(2, 40), 0xDA);
    EXPECT_EQ(headless_char(4, 40), 0xC3);
    EXPECT_EQ(headless_row_text(3).substr(44, 20), "SEPTIEMBRE          ");
    EXPECT_EQ(headless_row_text(5).substr(41, 30), "  Dom Lun Mar Mie Jue Vie Sab ");
}

TEST_F(DateFieldTest, ShadowMessagesSwitchTheShadowOfEveryField) {
    EXPECT_EQ(date_proc(MSG_DATE_SHADOW_ON, &c), 0);
    EXPECT_EQ(date_shadow, 1);
    date_proc(MSG_DRAW, &c);
    // The box ends at column 24 + 31 = 55 and row 5 + 11 = 16, so these cells lie just outside its
    // frame.
    EXPECT_EQ(headless_attr(6, 56), 0x70);   // column right + 1
    EXPECT_EQ(headless_attr(17, 30), 0x70);  // row bottom + 1
    EXPECT_EQ(date_proc(MSG_DATE_SHADOW_OFF, &c), 0);
    EXPECT_EQ(date_shadow, 0);
    // Starts from a fresh screen, so the attribute checked below cannot be left over from the
    // drawing with the shadow.
    headless_reset();
    date_proc(MSG_DRAW, &c);
    EXPECT_EQ(headless_attr(6, 56), 0x07);
}

TEST_F(DateFieldTest, OtherMessagesAreIgnored) {
    set_date(5, 6, 2007);
    for (uint16_t message : {MSG_REDRAW, MSG_FIRST, MSG_SELECT, uint16_t{22}, uint16_t{104}}) {
        EXPECT_EQ(date_proc(message, &c), 0);
        // The top left corner of the box would be here; a blank shows that the message drew
        // nothing.
        EXPECT_EQ(headless_char(5, 24), ' ');
    }
    EXPECT_EQ(c.month * 100 + c.day, 506);
    EXPECT_EQ(c.year, 2007);
    EXPECT_EQ(c.last_key, 0);
}

}  // namespace
