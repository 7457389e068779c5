// The title window, the product catalogue and the not-available notice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/notices.h"
#include "editor/title.h"
#include "tests/editor/entry_capture_test.h"
#include "toolkit/keyboard.h"

namespace {

// The keys are queued before a screen function is called, because the function returns only after
// its key has been read. What the window looked like is then checked on the recorded snapshot, as
// the window is already gone from the live screen. The live screen is used for the other half of
// the check: that closing the window brought back what was there before.
class TitleTest : public CapturedScreenTest {};

std::vector<std::string> screen_rows() {
    std::vector<std::string> rows;
    for (int row = 0; row < 25; ++row) rows.push_back(headless_row_text(row));
    return rows;
}

// Interior column of the first character of text on a window row of the
// main window (frame columns 10-73, interior from column 11).
int inner_column(const SCREEN_SNAPSHOT& s, int window_row, const std::string& text) {
    // Window row 0 is screen row 4, just below the top frame on row 3. Text starting at screen
    // column 11 gives 0, and text that is absent gives -1.
    const size_t at = s.rows[static_cast<size_t>(4 + window_row)].find(text);
    return at == std::string::npos ? -1 : static_cast<int>(at) - 11;
}

TEST_F(TitleTest, TitleWindowTextsAndPlacement) {
    // 2000 cells fill all 25 rows of 80. The dots make a restored screen different from one that
    // was merely cleared.
    repeat_char(0x07, 0, 0, 2000, '.');
    const std::vector<std::string> before = screen_rows();
    headless_push_keys({KEY_SPACE});
    show_title();
    ASSERT_EQ(recorded_screens().size(), 1u);
    const SCREEN_SNAPSHOT& s = recorded_screens()[0];
    EXPECT_EQ(s.rows[3][10], '\xD5');
    EXPECT_EQ(s.rows[19][73], '\xBE');
    EXPECT_EQ(s.attrs[10][40], 0x17);
    // This cell lies one row and one column beyond the frame's lower right corner at 19, 73, in
    // the window's shadow. The fill's attribute 0x07 is inverted there to 0x70.
    EXPECT_EQ(s.attrs[20][74], 0x07 ^ 0x77);
    EXPECT_EQ(s.attr_of(" TRIVIA EDITOR "), 0x74);
    EXPECT_EQ(s.find(" TRIVIA EDITOR "), 3);
    const std::string door = "Quorvane Series Trivia Door";
    // The interior is 62 columns wide, so its middle is 31. The 27 characters of this line start
    // at 31 - 13 = 18.
    EXPECT_EQ(inner_column(s, 1, door), 31 - static_cast<int>(door.size()) / 2);
    const std::string notice = ownership_notice;
    EXPECT_EQ(inner_column(s, 5, notice), 31 - static_cast<int>(notice.size()) / 2);
    // Columns 11 to 72 are the interior without the frame on either side.
    const std::string caption = s.rows[13].substr(11, 62);
    const std::string board = s.rows[14].substr(11, 62);
    EXPECT_NE(caption.find_last_not_of(' '), std::string::npos);
    // Offset 60 is screen column 71, so the text is flush right with one blank left before the
    // frame in column 73.
    EXPECT_EQ(caption.find_last_not_of(' '), 60u);
    EXPECT_EQ(board.find_last_not_of(' '), 60u);
    EXPECT_EQ(inner_column(s, 14, "<<< Press any Key >>>"), 31 - 21 / 2);
    EXPECT_EQ(screen_rows(), before);
    EXPECT_EQ(title_window.saved, nullptr);
}

TEST_F(TitleTest, KeysTypedBeforeTheTitleAreDiscarded) {
    // If these keys were kept, Enter would answer the title's wait and the Space queued below
    // would be left over.
    headless_type_ahead({KEY_ENTER, KEY_ESC});
    headless_push_keys({KEY_SPACE});
    show_title();
    EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(TitleTest, NotAvailableNotice) {
    headless_push_keys({KEY_SPACE});
    show_not_available();
    ASSERT_EQ(recorded_screens().size(), 1u);
    const SCREEN_SNAPSHOT& s = recorded_screens()[0];
    EXPECT_EQ(s.find(" SORRY!! "), 3);
    EXPECT_EQ(s.attr_of(" SORRY!! "), 0xDF);
    struct Line {
        int row;
        const char* text;
    };
    const std::vector<Line> lines = {
        {3, "This Function is not TOTALLY complete"}, {4, "or has simply NOT been made available"},
        {5, "for this release.  Not all functions"},  {10, "Watch for the RELEASE Program SOON!"},
        {11, "Programs will be updated frequently."},  {13, "- Press any key to continue -"},
    };
    // Each line is centred by its own length: the 29 characters of the last one start at 31 - 14 =
    // 17.
    for (const Line& l : lines) {
        const std::string text = l.text;
        EXPECT_EQ(inner_column(s, l.row, text), 31 - static_cast<int>(text.size()) / 2) << text;
        EXPECT_EQ(s.attr_of(text), 0x4F) << text;
    }
    // Nothing was drawn before the notice, so restoring the screen must leave every row blank.
    for (int row = 0; row < 25; ++row) EXPECT_EQ(headless_row_text(row), std::string(80, ' ')) << row;
}

TEST_F(TitleTest, ProductCatalogueShowsInTitleWindowAndRestoresTheScreen) {
    // This text lies inside the area the window covers, so the comparison at the end fails if the
    // window does not put it back.
    print_at(0x17, 6, 26, "I)nitialize DATA Files");
    const std::vector<std::string> before = screen_rows();
    headless_push_keys({KEY_SPACE});
    show_product_list();
    ASSERT_EQ(recorded_screens().size(), 1u);
    const SCREEN_SNAPSHOT& s = recorded_screens()[0];
    EXPECT_EQ(s.rows[3][10], '\xD5');
    EXPECT_NE(s.find("Quorvane Series Trivia Door"), -1);
    EXPECT_NE(s.find("Version"), -1);
    EXPECT_NE(s.find("Price"), -1);
    EXPECT_EQ(screen_rows(), before);
}

}  // namespace
