// The search rule that the editor's question list and trivia-db find share.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "schema/question_search.h"

namespace {

constexpr size_t NOT_FOUND = std::string_view::npos;

// The rule written out plainly: the first start from `from` on where every
// byte of wanted equals the text's byte, a to z counting as A to Z.
size_t plain_find(std::string_view text, std::string_view wanted, size_t from) {
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (from > text.size()) return NOT_FOUND;
    for (size_t start = from; start + wanted.size() <= text.size(); ++start) {
        size_t same = 0;
        while (same < wanted.size() && fold(text[start + same]) == fold(wanted[same])) ++same;
        if (same == wanted.size()) return start;
    }
    return NOT_FOUND;
}

// Texts of 0 to 24 bytes (fewer and more than one word of eight at a time,
// with every kind of rest), holding wanted in mixed case where it fits, and
// each with every byte value at each of its places in turn.
TEST(QuestionSearch, FindTextKeepsTheRuleForEveryByteAtEveryPlace) {
    const std::string wanted_cases[] = {"a", "Q", "@", "[", "\x82", "ab", "aZ", "1x", "z{", "`@",
                                        "abc", "Ab\x82", "AbCdEfGhIj", std::string("x\0y", 3)};
    for (const std::string& wanted : wanted_cases) {
        for (size_t length = 0; length <= 24; ++length) {
            std::string text(length, '-');
            if (wanted.size() <= length) {
                const size_t at = (length - wanted.size()) / 2;
                for (size_t k = 0; k < wanted.size(); ++k) {
                    const char c = wanted[k];
                    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                    text[at + k] = letter && k % 2 == 1 ? static_cast<char>(c ^ 0x20) : c;
                }
            }
            for (size_t place = 0; place < length; ++place) {
                for (int byte = 0; byte < 256; ++byte) {
                    std::string changed = text;
                    changed[place] = static_cast<char>(byte);
                    ASSERT_EQ(find_text(changed, wanted), plain_find(changed, wanted, 0))
                        << "wanted of " << wanted.size() << " bytes, text of " << length << ", byte " << byte
                        << " at " << place;
                }
            }
        }
    }
}

// Every byte value at every place of a wanted of up to three bytes, against
// a text holding every byte value and the letters in both cases.
TEST(QuestionSearch, FindTextKeepsTheRuleForEveryByteOfWanted) {
    std::string text;
    for (int byte = 0; byte < 256; ++byte) text.push_back(static_cast<char>(byte));
    text += "xAbYaBzq";
    for (const std::string& base : {std::string("b"), std::string("ab"), std::string("aBy")}) {
        for (size_t place = 0; place < base.size(); ++place) {
            for (int byte = 0; byte < 256; ++byte) {
                std::string wanted = base;
                wanted[place] = static_cast<char>(byte);
                for (size_t from : {size_t{0}, size_t{90}, size_t{250}})
                    ASSERT_EQ(find_text(text, wanted, from), plain_find(text, wanted, from))
                        << "byte " << byte << " at " << place << " of " << base << ", from " << from;
            }
        }
    }
}

// Bytes of the texts and words of the random comparisons: letters in both
// cases, their neighbours 0x40 and 0x60, 0x5B and 0x7B, NUL, code page 437
// letters.
constexpr char RANDOM_BYTES[] = {'a', 'A', 'b', 'B', 'z', 'Z', '@', '`', '[', '{', '0', ' ', '\0', '\x80', '\xE1'};

std::string random_text(std::mt19937& random, size_t longest, bool with_nul) {
    std::string text(random() % (longest + 1), ' ');
    for (char& c : text) {
        do c = RANDOM_BYTES[random() % sizeof RANDOM_BYTES];
        while (!with_nul && c == '\0');
    }
    return text;
}

// Often a piece of the text with its letters' case changed at random, else
// a few random bytes.
std::string random_wanted(std::mt19937& random, std::string_view text, bool with_nul) {
    if (text.empty() || random() % 3 == 0) return random_text(random, 4, with_nul);
    const size_t start = random() % text.size();
    std::string wanted(text.substr(start, random() % 12));
    for (char& c : wanted)
        if (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && random() % 2 == 0) c = static_cast<char>(c ^ 0x20);
    return wanted;
}

TEST(QuestionSearch, FindTextAgreesWithTheRuleOnRandomTexts) {
    constexpr uint32_t SEED = 20261218;
    std::mt19937 random(SEED);
    for (int round = 0; round < 50000; ++round) {
        const std::string text = random_text(random, 70, true);
        const std::string wanted = random_wanted(random, text, true);
        const size_t from = random() % (text.size() + 2);
        ASSERT_EQ(find_text(text, wanted, from), plain_find(text, wanted, from))
            << "seed " << SEED << ", round " << round;
    }
}

// A record's fields one after another, each ended by its NUL.
std::string joined(const std::vector<std::string>& fields) {
    std::string bytes;
    for (const std::string& field : fields) bytes += field + '\0';
    return bytes;
}

TEST(QuestionSearch, RecordContainsLooksAtTheTextFieldsOnly) {
    struct CASE {
        const char* what;
        std::vector<std::pair<int, std::string>> values;  // qvx fields that are not empty
        size_t fields;                                     // fields the record holds
        std::string wanted;
        bool contained;
    };
    const std::string nul_between("n\0Z", 3);
    const CASE cases[] = {
        {"in a question line", {{QVX_QUESTION4, "Isle of Zanzibar"}}, QVX_FIELD_COUNT, "zanzibar", true},
        {"in the first field", {{QVX_HINT1, "Zanzibar"}}, QVX_FIELD_COUNT, "ZANZIBAR", true},
        {"in the last text field", {{QVX_KEYW6, "Zanzibar"}}, QVX_FIELD_COUNT, "bar", true},
        {"only in the number", {{QVX_NUMBER, "10000042"}}, QVX_FIELD_COUNT, "42", false},
        {"only in the retry limit and difficulty", {{QVX_RETRIES, "12"}, {QVX_DIFFLEVEL, "3"}}, QVX_FIELD_COUNT,
         "3", false},
        {"in the number and later in a text field", {{QVX_NUMBER, "10000042"}, {QVX_ANSWER1, "42"}},
         QVX_FIELD_COUNT, "42", true},
        {"across the end of one field and the next", {{QVX_HINT1, "Zan"}, {QVX_HINT2, "zibar"}}, QVX_FIELD_COUNT,
         "zanzibar", false},
        {"a wanted holding a NUL", {{QVX_HINT1, "Isle of Zan"}, {QVX_HINT2, "Zibar"}}, QVX_FIELD_COUNT,
         nul_between, false},
        {"in a field the record does not hold", {{QVX_KEYW6, "Zanzibar"}}, QVX_KEYW6, "zanzibar", false},
        {"empty, in a record with fields", {}, 1, "", true},
        {"empty, in a record with none", {}, 0, "", false},
    };
    for (const CASE& c : cases) {
        std::vector<std::string> fields(c.fields);
        for (const auto& [field, value] : c.values)
            if (static_cast<size_t>(field) < c.fields) fields[static_cast<size_t>(field)] = value;
        EXPECT_EQ(record_contains(qvx_schema, joined(fields), c.wanted), c.contained) << c.what;
    }
    // Fields after those of the schema (a table with more fields) are not
    // searched.
    std::vector<std::string> longer(QVX_FIELD_COUNT + 1);
    longer.back() = "Zanzibar";
    EXPECT_FALSE(record_contains(qvx_schema, joined(longer), "zanzibar"));
}

// Random records of both question tables, some lacking their last fields:
// record_contains over the record's bytes says what question_contains says
// over its values.
TEST(QuestionSearch, RecordContainsAgreesWithQuestionContains) {
    constexpr uint32_t SEED = 20261219;
    std::mt19937 random(SEED);
    for (const TABLE_SCHEMA* schema : {&qvx_schema, &advanced_schema}) {
        const auto count = static_cast<size_t>(schema->field_count);
        for (int round = 0; round < 20000; ++round) {
            std::vector<std::string> fields(random() % 4 == 0 ? random() % (count + 1) : count);
            for (std::string& field : fields) field = random_text(random, 12, false);
            const std::string& some_field = fields.empty() ? std::string() : fields[random() % fields.size()];
            const std::string wanted = random_wanted(random, some_field, random() % 50 == 0);
            std::vector<const char*> values(count + 1, nullptr);
            for (size_t f = 0; f < fields.size(); ++f) values[f] = fields[f].c_str();
            ASSERT_EQ(record_contains(*schema, joined(fields), wanted),
                      question_contains(*schema, values.data(), wanted))
                << "seed " << SEED << ", " << schema->name << " round " << round;
        }
    }
}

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
