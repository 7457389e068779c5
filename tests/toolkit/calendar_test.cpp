/*
 * Checks the month grid and the name tables behind the date field, on the headless backend with
 * the clock fixed at 18 December 2026. Grid tests write a month and year into the control, call
 * date_grid_compute and read the result from the global date_grid, whose 42 cells are six weeks of
 * seven days. Name tests call the lookup functions directly or draw the field and read the screen
 * text back. The grid and the custom names are shared state that outlives a single control.
 */
#include <gtest/gtest.h>

#include "platform/platform_headless.h"
#include "toolkit/calendar_names.h"
#include "toolkit/control.h"
#include "toolkit/date_field.h"
#include "toolkit/date_grid.h"

namespace {

struct CalendarTest : ::testing::Test {
    DATECTL c{};

    void SetUp() override {
        headless_reset();
        headless_set_clock(2026, 12, 18, 12, 0, 0, 0);
        // Init copies today's date into the field, so the clock has to be set before this message
        // is sent.
        date_proc(MSG_INIT, &c);
    }
    // The custom names are shared by every date field: put back the initial set.
    void TearDown() override {
        for (CALENDAR_MONTH_NAME& name : calendar_month_names) name.custom = "";
        calendar_header_custom = nullptr;
    }

    // Writes the fields directly and leaves the grid stale until date_grid_compute is called. Day
    // 1 exists in each month, so the date is valid whenever month and year are.
    void set_month(int16_t month, int16_t year) {
        c.month = month;
        c.day = 1;
        c.year = year;
    }
};

// The 1st falls in the first week row, so the index found is also its weekday, with Sunday as 0.
// The -1 matches no expected cell.
int first_day_cell() {
    for (int i = 0; i < 42; ++i)
        if (date_grid.cells[i].day == 1) return i;
    return -1;
}

// A day of 0 marks an empty cell, so the count equals the length of the month.
int filled_cells() {
    int n = 0;
    for (const DATE_CELL& cell : date_grid.cells) n += cell.day != 0;
    return n;
}

TEST_F(CalendarTest, AMonthStartingOnSaturdayFillsSixWeekRows) {
    set_month(3, 2025);  // 1 March 2025 is a Saturday
    date_grid_compute(&c);
    EXPECT_EQ(first_day_cell(), 6);
    EXPECT_EQ(filled_cells(), 31);
    for (int i = 0; i < 42; ++i) {
        const DATE_CELL& cell = date_grid.cells[i];
        // The first week lies five rows below the top of the box, and the weekday columns are four
        // apart. With top 5 and left 24, cell 36 is at row 5 + 5 + 5 = 15 and column 24 + 3 + 4 =
        // 31.
        EXPECT_EQ(cell.row, c.top + 5 + i / 7) << i;
        EXPECT_EQ(cell.col, c.left + 3 + 4 * (i % 7)) << i;
        // The 1st sits in cell 6, so cell i holds day i - 5: cell 6 gives 1, cell 36 gives 31, and
        // the cells on either side stay 0.
        int expected = i >= 6 && i < 37 ? i - 5 : 0;
        EXPECT_EQ(cell.day, expected) << i;
    }
    EXPECT_EQ(date_grid.cells[35].day, 30);
    EXPECT_EQ(date_grid.cells[36].day, 31);
}

TEST_F(CalendarTest, AFebruaryStartingOnSundayFillsExactlyFourRows) {
    set_month(2, 2026);
    date_grid_compute(&c);
    EXPECT_EQ(first_day_cell(), 0);
    // 28 days starting in cell 0 end in cell 27, so the last two rows must be empty.
    for (int i = 0; i < 42; ++i) EXPECT_EQ(date_grid.cells[i].day, i < 28 ? i + 1 : 0) << i;
}

TEST_F(CalendarTest, FirstWeekdayOfMonths) {
    struct Case {
        int16_t month, year;
        int first_cell, days;
    };
    // The cases take in both ends of the supported years, 1900 and 2077, and the century rule:
    // February has 29 days in 2000 but 28 in 1900.
    const Case cases[] = {
        {1, 1900, 1, 31},  // a Monday
        {2, 2000, 2, 29},
        {2, 1900, 4, 28},
        {12, 2077, 3, 31},
        {7, 1969, 2, 31},
    };
    for (const Case& k : cases) {
        set_month(k.month, k.year);
        date_grid_compute(&c);
        EXPECT_EQ(first_day_cell(), k.first_cell) << k.year << "/" << k.month;
        EXPECT_EQ(filled_cells(), k.days) << k.year << "/" << k.month;
    }
}

TEST_F(CalendarTest, TheGridIsKeptUntilTheMonthYearPositionOrControlChanges) {
    set_month(3, 2025);
    date_grid_compute(&c);
    date_grid.cells[0].day = 99;  // a marker that survives only while the cache holds
    // The day is not part of what the cache compares, so moving the selection must not rebuild the
    // grid and wipe the marker.
    c.day = 20;
    date_grid_compute(&c);
    EXPECT_EQ(date_grid.cells[0].day, 99);

    struct Change {
        const char* what;
        void (*apply)(DATECTL*);
    };
    const Change changes[] = {
        {"month", [](DATECTL* d) { d->month = 4; }},
        {"year", [](DATECTL* d) { d->year = 2024; }},
        {"top", [](DATECTL* d) { d->top = 7; }},
        {"left", [](DATECTL* d) { d->left = 2; }},
    };
    for (const Change& change : changes) {
        // Each change starts again from the same base, so exactly one field differs when the
        // second compute runs.
        set_month(3, 2025);
        c.top = 5;
        c.left = 24;
        date_grid_compute(&c);
        date_grid.cells[0].day = 99;
        change.apply(&c);
        date_grid_compute(&c);
        EXPECT_NE(date_grid.cells[0].day, 99) << change.what;
        EXPECT_EQ(date_grid.cells[0].row, c.top + 5) << change.what;
        EXPECT_EQ(date_grid.cells[0].col, c.left + 3) << change.what;
    }

    // The copy has equal values but another address. The grid remembers which control it was built
    // for, so equal values alone do not keep it.
    DATECTL other = c;
    date_grid_compute(&c);
    date_grid.cells[0].day = 99;
    date_grid_compute(&other);
    EXPECT_NE(date_grid.cells[0].day, 99);
    EXPECT_EQ(date_grid.control, &other);
}

TEST_F(CalendarTest, AnOutOfRangeMonthOrYearResetsTheFieldToToday) {
    struct Case {
        int16_t month, year;
    };
    // One step beyond each limit: months run from 1 to 12 and years from 1900 to 2077.
    const Case cases[] = {{0, 2000}, {13, 2000}, {5, 1899}, {5, 2078}};
    for (const Case& k : cases) {
        c.month = k.month;
        c.day = 9;
        c.year = k.year;
        date_grid_compute(&c);
        EXPECT_EQ(c.month, 12);
        EXPECT_EQ(c.day, 18);
        EXPECT_EQ(c.year, 2026);
        EXPECT_EQ(date_grid.month, 12);
        EXPECT_EQ(filled_cells(), 31);
    }
}

TEST_F(CalendarTest, TheResetEndsEvenWhenTodayIsOutsideTheRange) {
    // Today cannot be used as it stands here. It is clamped to 31 December 2077, a date the grid
    // accepts, and 1 December 2077 is a Wednesday, cell 3.
    headless_set_clock(2099, 3, 3, 0, 0, 0, 0);
    c.month = 13;
    date_grid_compute(&c);
    EXPECT_EQ(c.month, 12);
    EXPECT_EQ(c.day, 31);
    EXPECT_EQ(c.year, 2077);
    EXPECT_EQ(first_day_cell(), 3);
}

TEST_F(CalendarTest, NameTablesInBothLanguages) {
    const char* english[] = {"JANUARY   ", "FEBRUARY  ", "MARCH     ", "APRIL     ", "MAY       ", "JUNE      ",
                             "JULY      ", "AUGUST    ", "SEPTEMBER ", "OCTOBER   ", "NOVEMBER  ", "DECEMBER  "};
    const char* spanish[] = {"ENERO     ", "FEBRERO   ", "MARZO     ", "ABRIL     ", "MAYO      ", "JUNIO     ",
                             "JULIO     ", "AGOSTO    ", "SEPTIEMBRE", "OCTUBRE   ", "NOVIEMBRE ", "DICIEMBRE "};
    for (int16_t m = 1; m <= 12; ++m) {
        EXPECT_STREQ(calendar_month_name(0, m), english[m - 1]);
        EXPECT_STREQ(calendar_month_name(1, m), spanish[m - 1]);
        // Language 2 has no built-in table and reads the custom names, which are empty unless a
        // test sets them.
        EXPECT_STREQ(calendar_month_name(2, m), "");
    }
    EXPECT_STREQ(calendar_header(0), "  Sun Mon Tue Wed Thu Fri Sat ");
    EXPECT_STREQ(calendar_header(1), "  Dom Lun Mar Mie Jue Vie Sab ");
    EXPECT_STREQ(calendar_header(7), "");
}

TEST_F(CalendarTest, CustomNamesServeEveryFieldOfAnotherLanguage) {
    const char* names[13] = {"Jan", "Feb", "Mar", "Apr", "Mai", "Jun", "Jul",
                             "Aug", "Sep", "Okt", "Nov", "Dez", "  So  Mo  Di  Mi  Do  Fr  Sa"};
    // Entries 0 to 11 are the months and entry 12 is the weekday header, whose pointer is
    // returned. The call also switches the control to language 3.
    EXPECT_EQ(calendar_set_names(&c, names), names[12]);
    EXPECT_EQ(c.language, 3);
    c.month = 10;
    c.year = 2026;
    date_proc(MSG_DRAW, &c);
    // The name starts four columns inside the box, at 24 + 4 = 28. Custom names are not padded in
    // the table, so the draw must blank the rest up to the year at column 48.
    EXPECT_EQ(headless_row_text(6).substr(28, 20), "Okt" + std::string(17, ' '));
    EXPECT_EQ(headless_row_text(8).substr(25, 28), "  So  Mo  Di  Mi  Do  Fr  Sa");

    DATECTL second;
    date_proc(MSG_INIT, &second);
    // The names were set through another control and under language 3, yet language 2 finds them
    // too.
    second.language = 2;
    EXPECT_STREQ(calendar_month_name(second.language, 5), "Mai");
}

TEST_F(CalendarTest, ACustomLanguageBeforeAnyNamesDrawsBlankNames) {
    c.language = 3;
    date_proc(MSG_DRAW, &c);
    // Columns 25 to 46 lie between the frame and the year, so blanks here show that only the name
    // is absent.
    EXPECT_EQ(headless_row_text(6).substr(25, 22), std::string(22, ' '));
    EXPECT_EQ(headless_row_text(8).substr(25, 30), std::string(30, ' '));
    EXPECT_EQ(headless_row_text(6).substr(48, 4), "2026");
}

}  // namespace
