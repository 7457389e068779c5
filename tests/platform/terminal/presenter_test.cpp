/*
 * Checks the exact bytes the presenter sends to a terminal for an 80x25 screen of character and
 * attribute cells. Each test changes a TestScreen and calls frame, which compares the cells with
 * what the PRESENTER_STATE remembers and returns only the bytes needed to catch up. The state must
 * therefore be kept from frame to frame, and the first frame with a new state paints everything.
 * The tests of the short view feed those bytes to a TERMINAL_GRID and compare the rows or the
 * cursor it ends up with.
 */
#include "platform/cp437.h"
#include "platform/terminal/presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/terminal_grid.h"

namespace {

// An 80x25 screen held by the test, as video memory holds a page.
struct TestScreen {
    // Two bytes for each cell, the character first and then its attribute, row after row: row 10,
    // column 20 starts at (10 * 80 + 20) * 2 = 1640.
    std::vector<uint8_t> cells = std::vector<uint8_t>(80 * 25 * 2);
    PRESENTER_SCREEN screen{};

    TestScreen() {
        for (size_t i = 0; i < cells.size(); i += 2) {
            cells[i] = ' ';
            cells[i + 1] = 0x07;
        }
        // The screen points into this object's own cells, so a copied TestScreen would still
        // present the cells of the original. The cursor starts hidden (0x2000), which keeps cursor
        // moves out of the expected bytes until a test shows it.
        screen = PRESENTER_SCREEN{cells.data(), 25, 80, 0, 0, 0x2000, 25, 80, 0};
    }
    void put(int row, int col, uint8_t ch, uint8_t attr) {
        cells[(row * 80 + col) * 2] = ch;
        cells[(row * 80 + col) * 2 + 1] = attr;
    }
    // The glyphs a terminal shows for one row.
    std::string glyphs(int row) const {
        std::string text;
        for (int col = 0; col < 80; ++col) text += cp437_glyph_utf8(cells[(row * 80 + col) * 2]);
        return text;
    }
    std::string frame(PRESENTER_STATE* state) {
        std::string out;
        presenter_frame(&screen, state, &out);
        return out;
    }
};

}  // namespace

TEST(Presenter, FirstFrameClearsAndPaintsEveryCell) {
    TestScreen t;
    t.put(0, 0, 'A', 0x1F);
    PRESENTER_STATE state;
    std::string out = t.frame(&state);
    // rfind with position 0 matches only at the very start, so this is a prefix check. Attribute
    // 0x1F gives bright white on blue (97;44), and the blank after it sends only the two colours
    // that changed.
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J\x1b[1H\x1b[0;97;44mA\x1b[37;40m ", 0), 0u) << out.substr(0, 40);
    // One row ends with CR LF into the next, no absolute move.
    EXPECT_NE(out.find(std::string(79, ' ') + "\r\n"), std::string::npos);
    // A move to row 2 would show up here if the painting did not run on from the end of row 1.
    EXPECT_EQ(out.find("\x1b[2;1H"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 6), "\x1b[?25l");
}

TEST(Presenter, UnchangedScreenSendsNothing) {
    TestScreen t;
    PRESENTER_STATE state;
    t.frame(&state);
    EXPECT_EQ(t.frame(&state), "");
}

TEST(Presenter, OneChangedCellSendsOnlyThatCell) {
    TestScreen t;
    PRESENTER_STATE state;
    t.frame(&state);
    t.put(10, 20, 'x', 0x07);
    // Terminal positions count from 1, so row 10, column 20 becomes 11;21. The colour is not sent,
    // as 0x07 is still in force from the first frame.
    EXPECT_EQ(t.frame(&state), "\x1b[11;21Hx");
    t.put(10, 21, 'y', 0x07);
    t.put(10, 25, 'z', 0x70);
    // The terminal's cursor already stands after x: no move before y.
    EXPECT_EQ(t.frame(&state), "y\x1b[3C\x1b[30;47mz");
}

TEST(Presenter, AttributesMapToSgrColoursAndBlink) {
    struct Case {
        uint8_t attr;
        const char* sgr;
    };
    // The low four bits are the foreground, the next three the background and the top bit blink.
    // Blue and red swap places between the two numberings: background 1 in 0x17 is blue, which is
    // 44, and 4 in 0x4E is red, which is 41. A foreground from 8 up uses the bright codes from 90,
    // so E gives 93.
    const Case cases[] = {
        {0x07, "\x1b[0;37;40m"}, {0x70, "\x1b[0;30;47m"}, {0x17, "\x1b[0;37;44m"}, {0x1F, "\x1b[0;97;44m"},
        {0x20, "\x1b[0;30;42m"}, {0x4E, "\x1b[0;93;41m"}, {0x36, "\x1b[0;33;46m"}, {0x08, "\x1b[0;90;40m"},
        {0x8C, "\x1b[0;5;91;40m"}, {0xF5, "\x1b[0;5;35;47m"}, {0xFD, "\x1b[0;5;95;47m"},
    };
    for (const Case& c : cases) {
        TestScreen t;
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < 80; ++col) t.put(row, col, ' ', c.attr);
        PRESENTER_STATE state;
        std::string out = t.frame(&state);
        // Skips the fixed start of a first frame (reset, clear, home) and compares just the colour
        // sequence that follows it.
        EXPECT_EQ(out.substr(std::string("\x1b[0m\x1b[2J\x1b[1H").size(), std::string(c.sgr).size()), c.sgr)
            << std::hex << int(c.attr);
    }
}

TEST(Presenter, OnlyChangedPartsOfTheAttributeAreSent) {
    TestScreen t;
    PRESENTER_STATE state;
    t.frame(&state);
    t.put(0, 0, 'a', 0x87);  // blink on
    t.put(0, 1, 'b', 0x07);  // blink off
    t.put(0, 2, 'c', 0x17);  // background only
    // Each cell sends only its difference from the one before: 5 turns blink on, 25 turns it off,
    // and 44 changes the background while the foreground stays.
    EXPECT_EQ(t.frame(&state), "\x1b[1H\x1b[5ma\x1b[25mb\x1b[44mc");
}

TEST(Presenter, EveryByteIsSentAsItsGlyphNeverAsAControl) {
    TestScreen t;
    // The 256 values fill rows 0 to 2 and the first 16 cells of row 3.
    for (int i = 0; i < 256; ++i) t.put(i / 80, i % 80, static_cast<uint8_t>(i), 0x07);
    PRESENTER_STATE state;
    std::string out = t.frame(&state);
    // Read as unsigned char, the bytes of UTF-8 glyphs compare as 0x80 and above; as a signed char
    // they would be negative and fail the check against 0x20.
    for (unsigned char c : out) {
        bool allowed_control = c == 0x1B || c == '\r' || c == '\n';
        EXPECT_TRUE(c >= 0x20 || allowed_control) << "raw control byte 0x" << std::hex << int(c);
        EXPECT_NE(c, 0x7F);
    }
    EXPECT_NE(out.find("\xE2\x98\xBA\xE2\x98\xBB\xE2\x99\xA5"), std::string::npos);  // 01-03: smileys, heart
    EXPECT_NE(out.find("\xE2\x8C\x82"), std::string::npos);                          // 7F: house
    EXPECT_NE(out.find("\xE2\x95\x94"), std::string::npos);                          // C9: double top-left
    EXPECT_EQ(cp437_glyph_utf8(0x82), "\xC3\xA9");
    EXPECT_EQ(cp437_glyph_utf8(0x00), " ");
}

TEST(Presenter, CursorShapeAndPosition) {
    struct Case {
        uint16_t shape;
        PRESENTER_CURSOR kind;
    };
    // The high byte is the first scan line of the cursor and the low byte the last. A start near
    // the top makes a block and a low start an underline, even when the end lies above it
    // (0x0700). The bit 0x20 in the high byte hides the cursor whatever the lines say (0x2607).
    const Case cases[] = {
        {0x2000, PRESENTER_CURSOR_HIDDEN},    {0x0607, PRESENTER_CURSOR_UNDERLINE}, {0x0B0C, PRESENTER_CURSOR_UNDERLINE},
        {0x0107, PRESENTER_CURSOR_BLOCK},     {0x010C, PRESENTER_CURSOR_BLOCK},     {0x0007, PRESENTER_CURSOR_BLOCK},
        {0x2607, PRESENTER_CURSOR_HIDDEN},    {0x0700, PRESENTER_CURSOR_UNDERLINE},
    };
    for (const Case& c : cases) EXPECT_EQ(presenter_cursor_kind(c.shape), c.kind) << std::hex << c.shape;

    TestScreen t;
    PRESENTER_STATE state;
    t.frame(&state);
    t.screen.cursor_shape = 0x0607;
    t.screen.cursor_row = 4;
    t.screen.cursor_col = 9;
    EXPECT_EQ(t.frame(&state), "\x1b[5;10H\x1b[4 q\x1b[?25h");
    t.screen.cursor_shape = 0x0107;
    // The cursor is already visible and in place, so only the new shape is sent.
    EXPECT_EQ(t.frame(&state), "\x1b[2 q");
    // A change elsewhere puts the cursor back where the program left it.
    t.put(0, 0, 'Q', 0x07);
    EXPECT_EQ(t.frame(&state), "\x1b[1HQ\x1b[5;10H");
    t.screen.cursor_shape = 0x2000;
    EXPECT_EQ(t.frame(&state), "\x1b[?25l");
    t.screen.cursor_shape = 0x0607;
    t.screen.cursor_row = 25;  // off the screen
    // Rows run from 0 to 24, so row 25 counts as hidden despite the visible shape. The cursor was
    // hidden by the frame before, which leaves nothing to send.
    EXPECT_EQ(t.frame(&state), "");
}

TEST(Presenter, TerminalTooSmallForTheShortViewGetsTheNoticeUntilLargeEnough) {
    struct Size {
        int rows, columns;
    };
    // One row too few, one column too few, and both far too small.
    const Size small[] = {{23, 80}, {24, 79}, {10, 40}};
    for (const Size& size : small) {
        TestScreen t;
        PRESENTER_STATE state;
        t.frame(&state);
        t.screen.terminal_rows = size.rows;
        t.screen.terminal_columns = size.columns;
        EXPECT_FALSE(presenter_view(&t.screen).fits) << size.rows << "x" << size.columns;
        std::string out = t.frame(&state);
        // The notice has 36 characters, so even 40 columns hold all of it; the cut would matter
        // only for a narrower size.
        EXPECT_NE(out.find(std::string("Please enlarge the terminal to 80x24").substr(0, size.columns)),
                  std::string::npos)
            << size.rows << "x" << size.columns;
        EXPECT_EQ(t.frame(&state), "");
        t.screen.terminal_rows = 50;
        t.screen.terminal_columns = 132;
        out = t.frame(&state);
        EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
        // A full repaint sends at least one byte for each of the 2000 cells, besides its control
        // sequences.
        EXPECT_GT(out.size(), 2000u);
    }
}

// What a terminal of 24 rows shows: 24 of the 25 rows, from the view's first
// row on, each one row higher; nothing is refused and no notice is shown.
TEST(Presenter, ShortTerminalShowsTheRowsOfTheView) {
    for (int first : {0, 1}) {
        TestScreen t;
        for (int row = 0; row < 25; ++row) {
            // Every row gets its own letters at both ends, so a row shown at the wrong height
            // cannot pass for another.
            t.put(row, 0, static_cast<uint8_t>('A' + row), 0x07);
            t.put(row, 79, static_cast<uint8_t>('a' + row), 0x1F);
        }
        t.screen.terminal_rows = 24;
        t.screen.short_view_first_row = first;
        const PRESENTER_VIEW view = presenter_view(&t.screen);
        EXPECT_TRUE(view.fits);
        EXPECT_EQ(view.first_row, first);
        EXPECT_EQ(view.rows, 24);
        PRESENTER_STATE state;
        TERMINAL_GRID grid(24, 80);
        const std::string out = t.frame(&state);
        EXPECT_EQ(out.find("enlarge"), std::string::npos);
        grid.apply(out);
        for (int row = 0; row < 24; ++row) EXPECT_EQ(grid.row_text(row), t.glyphs(row + first)) << first << " " << row;
    }
}

TEST(Presenter, ShortViewMovesTheCursorByTheSameOffset) {
    struct Case {
        int first, row, col;
        bool visible;
        int terminal_row;
    };
    // The terminal row is the screen row less the first row of the view: 19 - 1 = 18. Row 0 lies
    // above a view that starts at 1, and row 24 lies below one that starts at 0; both hide the
    // cursor, and their -1 is not compared.
    const Case cases[] = {
        {1, 19, 5, true, 18}, {1, 24, 79, true, 23}, {1, 1, 0, true, 0}, {1, 0, 0, false, -1},
        {0, 0, 3, true, 0},   {0, 23, 79, true, 23}, {0, 24, 0, false, -1},
    };
    for (const Case& c : cases) {
        TestScreen t;
        t.screen.terminal_rows = 24;
        t.screen.short_view_first_row = c.first;
        t.screen.cursor_shape = 0x0607;
        t.screen.cursor_row = c.row;
        t.screen.cursor_col = c.col;
        PRESENTER_STATE state;
        TERMINAL_GRID grid(24, 80);
        grid.apply(t.frame(&state));
        EXPECT_EQ(grid.cursor_visible, c.visible) << c.first << " " << c.row;
        if (!c.visible) continue;
        EXPECT_EQ(grid.row, c.terminal_row) << c.first << " " << c.row;
        EXPECT_EQ(grid.col, c.col) << c.first << " " << c.row;
    }
}

TEST(Presenter, ChangingBetweenTheShortViewAndTheWholeScreenRepaints) {
    TestScreen t;
    for (int row = 0; row < 25; ++row) t.put(row, 10, static_cast<uint8_t>('A' + row), 0x07);
    t.screen.short_view_first_row = 1;
    PRESENTER_STATE state;
    t.screen.terminal_rows = 24;
    t.frame(&state);
    // The state begins at 24 rows, so each step changes the view: to the whole screen, back to the
    // short view, and to the whole screen again.
    for (int rows : {25, 24, 30}) {
        t.screen.terminal_rows = rows;
        const std::string out = t.frame(&state);
        EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u) << rows;
        TERMINAL_GRID grid(rows, 80);
        grid.apply(out);
        const int first = rows == 24 ? 1 : 0;
        // Compares only rows that both sides have: 24 for the short view, and 25 for terminals of
        // 25 and 30 rows.
        for (int row = 0; row < std::min(rows, 25 - first); ++row)
            EXPECT_EQ(grid.row_text(row), t.glyphs(row + first)) << rows << " " << row;
    }
}

TEST(Presenter, InvalidateRepaintsEverything) {
    TestScreen t;
    PRESENTER_STATE state;
    t.frame(&state);
    // Without this call the second frame of an unchanged screen would be empty.
    presenter_invalidate(&state);
    std::string out = t.frame(&state);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J\x1b[1H\x1b[0;37;40m", 0), 0u);
    EXPECT_GT(out.size(), 2000u);
}
