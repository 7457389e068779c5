// The search rule that the editor's question list and trivia-db find share.
#include <gtest/gtest.h>

#include <string>

#include "schema/question_search.h"

namespace {

TEST(QuestionSearch, TextContains) {
    struct CASE {
        const char* text;
        const char* wanted;
        bool contained;
    };
    const CASE cases[] = {
        {"What is the capital of France?", "capital", true},
        {"What is the capital of France?", "FRANCE", true},
        {"What is the capital of France?", "france?", true},
        {"What is the capital of France?", "paris", false},
        {"abc", "", true},
        {"", "a", false},
        {"ab", "abc", false},
        {"aab", "ab", true},  // a partial match is no obstacle
        // Only ASCII letters are folded: code page 437 letters are compared
        // as they are (0x82 is e acute, 0x90 E acute).
        {"caf\x82", "CAF\x82", true},
        {"caf\x82", "caf\x90", false},
        {"[x]", "[X]", true},
        {"@", "`", false},  // 0x40 and 0x60 are no letters
    };
    for (const CASE& c : cases) EXPECT_EQ(text_contains(c.text, c.wanted), c.contained) << c.text << " / " << c.wanted;
}

TEST(QuestionSearch, EveryTextFieldOfAQuestionCountsAndNoNumber) {
    std::string values[QVX_FIELD_COUNT];
    const char* pointers[QVX_FIELD_COUNT + 1] = {};
    auto question = [&] {
        for (int f = 0; f < QVX_FIELD_COUNT; ++f) pointers[f] = values[f].c_str();
        return pointers;
    };
    values[QVX_NUMBER] = "10000042";
    values[QVX_RETRIES] = "42";
    values[QVX_DIFFLEVEL] = "3";
    EXPECT_FALSE(question_contains(qvx_schema, question(), "42"));
    EXPECT_FALSE(question_contains(qvx_schema, question(), "3"));
    for (int field : {QVX_QUESTION1, QVX_QUESTION4, QVX_ANSWER1, QVX_HINT2, QVX_KEYW6}) {
        for (std::string& v : values) v.clear();
        values[field] = "Zanzibar";
        EXPECT_TRUE(question_contains(qvx_schema, question(), "zanZIBAR")) << qvx_schema.fields[field];
    }
    // A record that lacks fields has null values there.
    pointers[QVX_KEYW6] = nullptr;
    EXPECT_FALSE(question_contains(qvx_schema, pointers, "zanzibar"));
}

}  // namespace
