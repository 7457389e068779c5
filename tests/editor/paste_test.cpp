// Pasting into the editor: a paste goes into the field that has the focus,
// cut at its end, and is dropped whole wherever no field takes text.
#include <string>

#include "tests/editor/screens_e2e_fixture.h"
#include "toolkit/keyboard.h"

namespace {

class Paste : public ScreensE2E {};

TEST_F(Paste, LongPasteIntoQuestionLineOneFillsThatLineOnly) {
    create_table(qvx_schema);
    std::string text;
    while (text.size() < 500) text += "Which river flows through Paris? ";
    KEYS keys = title_key().then(menu_item(4)).key(KEY_TAB).paste(text).key(KEY_TAB, 5).text("seine");
    keys.key(KEY_TAB, 3).text("3").key(KEY_TAB).text("2").key(KEY_F10).key(KEY_ESC).then(menu_exit());
    SCRIPT_RUN run = run_editor(keys);
    ASSERT_TRUE(run.returned) << run.report();
    std::vector<RECORD> questions = read_table(qvx_schema);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0][QVX_QUESTION1], text.substr(0, 60));
    for (int field : {QVX_QUESTION2, QVX_QUESTION3, QVX_QUESTION4, QVX_QUESTION5, QVX_HINT1, QVX_HINT2})
        EXPECT_EQ(questions[0][field], "") << qvx_schema.fields[field];
    EXPECT_EQ(questions[0][QVX_ANSWER1], "SEINE");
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
