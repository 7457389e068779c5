// Pasting into the editor: a paste goes into the field that has the focus,
// cut at its end, and is dropped whole wherever no field takes text.
#include <sstream>
#include <string>
#include <vector>

#include "tests/editor/screens_e2e_fixture.h"
#include "toolkit/keyboard.h"

namespace {

class Paste : public ScreensE2E {};

// The lines of text, at most width characters each, that a text editor
// breaks text into: between words, no blank at either end of a line.
std::vector<std::string> broken_into_lines(const std::string& text, size_t width, size_t count) {
    std::vector<std::string> lines(1);
    std::string word;
    std::istringstream words(text);
    while (words >> word) {
        std::string& line = lines.back();
        if (line.empty() || line.size() + 1 + word.size() <= width) {
            line += (line.empty() ? "" : " ") + word;
        } else {
            if (lines.size() == count) break;
            lines.push_back(word);
        }
    }
    lines.resize(count);
    return lines;
}

// A paste longer than question line 1 flows on through the question's five
// lines, broken between words; what the five do not take is dropped, never
// carried on past them. The cursor ends on line 5.
TEST_F(Paste, LongPasteIntoQuestionLineOneFlowsThroughTheFiveLines) {
    create_table(qvx_schema);
    std::string text;
    while (text.size() < 500) text += "Which river flows through Paris? ";
    KEYS keys = title_key().then(menu_item(4)).key(KEY_TAB).paste(text).key(KEY_TAB).text("seine");
    keys.key(KEY_TAB, 3).text("3").key(KEY_TAB).text("2").key(KEY_F10).key(KEY_ESC).then(menu_exit());
    SCRIPT_RUN run = run_editor(keys);
    ASSERT_TRUE(run.returned) << run.report();
    std::vector<RECORD> questions = read_table(qvx_schema);
    ASSERT_EQ(questions.size(), 1u);
    const std::vector<std::string> lines = broken_into_lines(text, 60, 5);
    const int fields[] = {QVX_QUESTION1, QVX_QUESTION2, QVX_QUESTION3, QVX_QUESTION4, QVX_QUESTION5};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(questions[0][fields[i]], lines[static_cast<size_t>(i)]) << i;
    for (int field : {QVX_HINT1, QVX_HINT2}) EXPECT_EQ(questions[0][field], "") << qvx_schema.fields[field];
    EXPECT_EQ(questions[0][QVX_ANSWER1], "SEINE");
}

// A paste into a field that does not flow (the answer) stays cut at its
// end, and its line ends part its lines with a space.
TEST_F(Paste, IntoTheAnswerStaysInTheAnswer) {
    create_table(qvx_schema);
    const std::string long_answer = std::string(70, 'a');
    KEYS keys = title_key().then(menu_item(4)).key(KEY_TAB).text("A question").key(KEY_TAB, 5);
    keys.paste("chemical\r\nsymbol").key(KEY_TAB).paste("hint\none").key(KEY_TAB).paste(long_answer);
    keys.key(KEY_TAB).text("3").key(KEY_TAB).text("2").key(KEY_F10).key(KEY_ESC).then(menu_exit());
    SCRIPT_RUN run = run_editor(keys);
    ASSERT_TRUE(run.returned) << run.report();
    std::vector<RECORD> questions = read_table(qvx_schema);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0][QVX_ANSWER1], "CHEMICAL SYMBOL");
    EXPECT_EQ(questions[0][QVX_HINT1], "hint one");
    EXPECT_EQ(questions[0][QVX_HINT2], std::string(60, 'a'));
}

// Typed, "e" and Enter would leave the program and any key would end the
// title or a message box; pasted, they do nothing.
TEST_F(Paste, DroppedWholeWhereNoFieldTakesText) {
    SCRIPT_RUN title = run_editor(KEYS().paste("x\r"));
    ASSERT_TRUE(title.keys_ran_out) << title.report();
    EXPECT_TRUE(title.shows(" TRIVIA EDITOR ")) << title.report();

    SCRIPT_RUN menu = run_editor(title_key().paste("e\r").then(menu_item(10)));
    ASSERT_TRUE(menu.keys_ran_out) << menu.report();
    EXPECT_TRUE(menu.shows(" PRODUCT CATALOG ")) << menu.report();

    SCRIPT_RUN catalogue = run_editor(title_key().then(menu_item(10)).paste(" "));
    ASSERT_TRUE(catalogue.keys_ran_out) << catalogue.report();
    EXPECT_TRUE(catalogue.shows(" PRODUCT CATALOG ")) << catalogue.report();

    create_table(qvx_schema, {qvx_record(1)});
    SCRIPT_RUN box = run_editor(title_key().then(menu_item(5)).text("7").key(KEY_ENTER).paste("\r"));
    ASSERT_TRUE(box.keys_ran_out) << box.report();
    EXPECT_FALSE(box.shows("Your Choice ??")) << box.report();
}

}  // namespace
