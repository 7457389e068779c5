// Breaking the lines of one text between words: a word typed or pasted past
// the end of a line goes on in the next one, each line passing on what no
// longer fits, and the cursor ends after the typed or pasted text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/word_flow.h"

namespace {

struct FlowCase {
    const char* name;
    std::vector<std::string> lines;  // from the line that ran over on
    size_t width;                    // of every line
    size_t split;                    // of lines[0]; npos: its whole text
    std::string more;
    bool flows;
    std::vector<std::string> after;  // when it flows
    size_t cursor_line;
    size_t cursor_pos;
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

constexpr size_t WHOLE = std::string::npos;

const FlowCase flow_cases[] = {
    // Typed: the line filled in the middle of a word; the word goes down.
    {"the word being typed", {"what is que", ""}, 11, WHOLE, "", true, {"what is", "que"}, 1, 3},
    {"into a line holding text", {"the quick br", "own fox"}, 12, WHOLE, "", true, {"the quick", "br own fox"}, 1, 2},
    {"a line that is one word is cut", {"abcdefghij", ""}, 10, WHOLE, "", true, {"abcdefghij", ""}, 1, 0},
    {"a blank filled the line", {"one two   ", ""}, 10, WHOLE, "", true, {"one two", ""}, 1, 0},
    {"each line passes its last words on",
     {"aaa bbb cc", "dddd eeee", "gg"}, 10, WHOLE, "", true, {"aaa bbb", "cc dddd", "eeee gg"}, 1, 2},
    {"nothing to lose from the last line", {"aaa bbb cc", "dddd eeeee"}, 10, WHOLE, "", false, {}, 0, 0},
    // Pasted: the rest of the paste, then what stood after the cursor.
    {"the rest of a paste", {"one two th", "", ""}, 10, WHOLE, "ree four five six", true,
     {"one two", "three four", "five six"}, 2, 8},
    {"a rest that starts a word", {"one two", ""}, 10, WHOLE, " three", true, {"one two", "three"}, 1, 5},
    {"insert mode: the text after the cursor follows", {"ab cd ef", ""}, 8, 3, "XY ZW", true,
     {"ab XY", "ZWcd ef"}, 1, 2},
    {"a short paste into a line with room", {"ab", ""}, 8, 2, " cd", true, {"ab cd", ""}, 0, 5},
    {"a long word is cut at the width", {"go aaaaaaa", ""}, 5, WHOLE, "aaaaa", false, {}, 0, 0},
    {"a cursor at the end of a full line goes to the next",
     {"ab cde", "", ""}, 6, WHOLE, "fgh ijklmn", true, {"ab", "cdefgh", "ijklmn"}, 2, 5},
};

class WordFlow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(WordFlow, BreaksBetweenWords) {
    const FlowCase& c = GetParam();
    WORD_FLOW flow;
    flow.lines = c.lines;
    flow.widths.assign(c.lines.size(), c.width);
    const size_t split = c.split == WHOLE ? c.lines[0].size() : c.split;
    ASSERT_EQ(flow_words(&flow, split, c.more), c.flows);
    if (!c.flows) {
        EXPECT_EQ(flow.lines, c.lines);
        return;
    }
    EXPECT_EQ(flow.lines, c.after);
    EXPECT_EQ(flow.cursor_line, c.cursor_line);
    EXPECT_EQ(flow.cursor_pos, c.cursor_pos);
    for (size_t i = 0; i < flow.lines.size(); ++i) EXPECT_LE(flow.lines[i].size(), c.width) << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, WordFlow, ::testing::ValuesIn(flow_cases),
                         [](const ::testing::TestParamInfo<FlowCase>& tested) {
                             std::string name = tested.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
