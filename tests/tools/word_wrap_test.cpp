/*
 * Runs wrap_words() over a table of texts and widths, and joined_lines() over lists of lines. The
 * first cuts a text into lines and returns the word that is too long, or "" when all fit; the
 * second puts lines back together. The last test chains the two and expects the starting text
 * again.
 */
#include "tools/trivia-db/formats/word_wrap.h"

#include <gtest/gtest.h>

namespace {

using LINES = std::vector<std::string>;

struct WRAP_CASE {
    const char* name;
    std::string text;
    size_t width;
    // When a word is too long, these are the lines finished before it: "see" for a 61-letter word
    // after "see", none when that word comes first.
    LINES lines;
    const char* long_word;  // "" when every word fits
};

// Must stay above wrap_cases, which copies it while being built; globals in one file are
// initialised in order.
const std::string sixty(60, 'a');

const WRAP_CASE wrap_cases[] = {
    {"fits whole", "Which planet is the largest?", 60, {"Which planet is the largest?"}, ""},
    {"empty", "", 60, {}, ""},
    {"only spaces", "   ", 60, {}, ""},
    {"blanks around are dropped", "  two words  ", 60, {"two words"}, ""},
    {"breaks at the last space that fits", "aaa bbb ccc", 7, {"aaa bbb", "ccc"}, ""},
    {"a space right after a full line", "aaa bbb ccc", 3, {"aaa", "bbb", "ccc"}, ""},
    {"spaces at a break are dropped", "aaa    bbb", 5, {"aaa", "bbb"}, ""},
    {"spaces inside a line are kept", "a  b", 60, {"a  b"}, ""},
    {"a word of exactly the width", sixty + " b", 60, {sixty, "b"}, ""},
    {"a word longer than the width", "see " + sixty + "a now", 60, {"see"}, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
    {"a long word first", sixty + "a", 60, {}, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
};

TEST(WordWrap, CutsAtSpacesIntoLinesAsLongAsTheyCanBe) {
    for (const WRAP_CASE& c : wrap_cases) {
        // Fresh for each case, so no lines carry over.
        LINES lines;
        EXPECT_EQ(wrap_words(c.text, c.width, lines), c.long_word) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST(WordWrap, JoinedLinesDropBlanksAndEmptyLines) {
    EXPECT_EQ(joined_lines({"Which planet is closest", "", " to the Sun? ", std::string(59, ' ')}),
              "Which planet is closest to the Sun?");
    EXPECT_EQ(joined_lines({std::string(59, ' '), std::string(59, ' ')}), "");
    EXPECT_EQ(joined_lines({}), "");
}

// Joined lines wrap back into lines as long as they can be, so a second
// round changes nothing.
TEST(WordWrap, WrappingJoinedLinesIsStable) {
    // Longer than 60 characters, so it has to break, and with single spaces only, since a wider
    // gap at a break would not come back.
    const std::string text =
        "During the Apollo 11 mission in July 1969, Neil Armstrong became the first person to walk on the Moon.";
    LINES lines;
    ASSERT_EQ(wrap_words(text, 60, lines), "");
    // The views point into `lines`, which must stay unchanged while they are used.
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    EXPECT_EQ(joined_lines(views), text);
}

}  // namespace
