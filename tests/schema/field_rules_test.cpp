// The field rules of the four tables and the check that the forms' save and
// trivia-db's import share.
#include <gtest/gtest.h>

#include <string>

#include "schema/schemas.h"

namespace {

// Holds the field rules to fixed widths, classes and limits, then runs field_faults on single
// values and compares the fault masks it returns. The schema tests reach a rule through a
// TABLE_SCHEMA, whose fields and rules arrays run in parallel, so one index serves both; the mask
// cases point straight at named rule constants. Those cases feed a parameterised suite in which a
// row is a test of its own, while the other tests loop over their rows. Digit parsing and question
// number conversion come last.
const FIELD_RULE& rule_of(const TABLE_SCHEMA& schema, const std::string& name) {
    for (int f = 0; f < schema.field_count; ++f)
        if (name == schema.fields[f]) return schema.rules[f];
    // ADD_FAILURE marks the test failed but does not leave the function, so rule 0 is returned to
    // give the reference a target; mismatches reported after this message may stem from that
    // substitute rule.
    ADD_FAILURE() << schema.name << " has no field " << name;
    return schema.rules[0];
}

TEST(FieldRules, TheFormClassesStayDistinct) {
    // Literal numbers catch a renumbered class, which the cases below would miss because they use
    // the constants by name.
    EXPECT_EQ(FIELD_TEXT, 1);
    EXPECT_EQ(FIELD_DIGITS, 4);
    EXPECT_EQ(FIELD_TEXT_CAPITALS, 9);
    EXPECT_EQ(FIELD_LETTERS_CAPITALS, 10);
}

// The widths and classes the screens have always had.
TEST(FieldRules, WidthsAndClassesOfTheForms) {
    struct CASE {
        const TABLE_SCHEMA* schema;
        const char* field;
        uint16_t width;
        uint16_t char_class;
    };
    const CASE cases[] = {
        {&config_schema, "BBS", 29, FIELD_TEXT},          {&config_schema, "lomess", 40, FIELD_TEXT},
        {&config_schema, "Time", 2, FIELD_DIGITS},        {&config_schema, "LocalM", 3, FIELD_LETTERS_CAPITALS},
        {&config_schema, "pt_easy", 3, FIELD_DIGITS},     {&userfile_schema, "usernum", 8, FIELD_DIGITS},
        {&userfile_schema, "username", 26, FIELD_TEXT},   {&userfile_schema, "points", 10, FIELD_DIGITS},
        {&userfile_schema, "date", 8, FIELD_TEXT},        {&qvx_schema, "Number", 8, FIELD_DIGITS},
        {&qvx_schema, "Question1", 60, FIELD_TEXT},       {&qvx_schema, "Answer1", 60, FIELD_TEXT_CAPITALS},
        {&qvx_schema, "keyw6", 12, FIELD_TEXT_CAPITALS},  {&qvx_schema, "retries", 2, FIELD_DIGITS},
        {&qvx_schema, "difflevel", 1, FIELD_DIGITS},      {&advanced_schema, "hint2", 60, FIELD_TEXT},
    };
    for (const CASE& c : cases) {
        const FIELD_RULE& rule = rule_of(*c.schema, c.field);
        EXPECT_EQ(rule.width, c.width) << c.schema->name << "." << c.field;
        EXPECT_EQ(rule.char_class, c.char_class) << c.schema->name << "." << c.field;
    }
}

// The editor shares its question buffers between the tables and trivia-db
// looks rules up by name: a field of both tables must have one rule.
TEST(FieldRules, BothQuestionTablesGiveAFieldTheSameRule) {
    // Walking advanced is enough: qvx fields it lacks, such as retries and difflevel, have no
    // counterpart to agree with, and a field missing from qvx fails inside rule_of.
    for (int f = 0; f < advanced_schema.field_count; ++f) {
        const FIELD_RULE& a = advanced_schema.rules[f];
        const FIELD_RULE& q = rule_of(qvx_schema, advanced_schema.fields[f]);
        EXPECT_EQ(a.width, q.width) << advanced_schema.fields[f];
        EXPECT_EQ(a.char_class, q.char_class);
        EXPECT_EQ(a.min_length, q.min_length);
        EXPECT_EQ(a.min_value, q.min_value);
        EXPECT_EQ(a.max_value, q.max_value);
        EXPECT_EQ(a.message, q.message);
        EXPECT_EQ(a.question_number, q.question_number);
    }
}

TEST(FieldRules, OnlyTheQuestionTablesCheckValues) {
    for (const TABLE_SCHEMA* schema : all_tables) {
        for (int f = 0; f < schema->field_count; ++f) {
            const FIELD_RULE& rule = schema->rules[f];
            // A least length or an upper bound makes a rule a checking one here; a width alone
            // does not, so config and userfile fields may still limit their length.
            const bool checked = rule.min_length > 0 || rule.max_value > 0;
            const bool question_table = schema == &qvx_schema || schema == &advanced_schema;
            if (!question_table) {
                EXPECT_FALSE(checked) << schema->name << "." << schema->fields[f];
            }
            if (rule.message != 0) {
                EXPECT_TRUE(checked) << schema->name << "." << schema->fields[f];
            }
            EXPECT_EQ(rule.question_number, question_table && std::string(schema->fields[f]) == "Number");
        }
    }
}

struct FAULT_CASE {
    const char* name;
    const FIELD_RULE* rule;
    std::string value;
    uint16_t faults;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FAULT_CASE.
void PrintTo(const FAULT_CASE& c, std::ostream* os) { *os << c.name; }

// Faults add up: "100" exceeds both the two characters of a retry count and its limit of 20, so
// both bits are expected, while "21" fits the width and gets the range bit alone. An empty value
// is out of range for a retry count but accepted for a question number.
const FAULT_CASE fault_cases[] = {
    {"line 1 of five", &FIRST_LINE_RULE, "Hello", 0},
    {"line 1 of four", &FIRST_LINE_RULE, "Why?", FIELD_TOO_SHORT},
    {"line 1 empty", &FIRST_LINE_RULE, "", FIELD_TOO_SHORT},
    {"line of 60", &LINE_RULE, std::string(60, 'x'), 0},
    {"line of 61", &LINE_RULE, std::string(61, 'x'), FIELD_TOO_LONG},
    {"other lines may be empty", &LINE_RULE, "", 0},
    {"answer of one", &ANSWER_RULE, "X", 0},
    {"answer empty", &ANSWER_RULE, "", FIELD_TOO_SHORT},
    {"key word of 13", &KEY_WORD_RULE, std::string(13, 'K'), FIELD_TOO_LONG},
    {"retry 1", &RETRY_RULE, "1", 0},
    {"retry 20", &RETRY_RULE, "20", 0},
    {"retry 05", &RETRY_RULE, "05", 0},
    {"retry 0", &RETRY_RULE, "0", FIELD_OUT_OF_RANGE},
    {"retry 21", &RETRY_RULE, "21", FIELD_OUT_OF_RANGE},
    {"retry empty", &RETRY_RULE, "", FIELD_OUT_OF_RANGE},
    {"retry with a sign", &RETRY_RULE, "+5", FIELD_OUT_OF_RANGE},
    {"retry of three digits", &RETRY_RULE, "100", FIELD_TOO_LONG | FIELD_OUT_OF_RANGE},
    {"difficulty 3", &DIFFICULTY_RULE, "3", 0},
    {"difficulty 4", &DIFFICULTY_RULE, "4", FIELD_OUT_OF_RANGE},
    {"difficulty blank", &DIFFICULTY_RULE, " ", FIELD_OUT_OF_RANGE},
    {"number 1", &QUESTION_NUMBER_RULE, "1", 0},
    {"number left for the next one", &QUESTION_NUMBER_RULE, "", 0},
    {"number 0", &QUESTION_NUMBER_RULE, "0", FIELD_OUT_OF_RANGE},
    {"number highest", &QUESTION_NUMBER_RULE, std::to_string(HIGHEST_QUESTION_NUMBER), 0},
    {"number of nine digits", &QUESTION_NUMBER_RULE, "123456789", FIELD_TOO_LONG | FIELD_OUT_OF_RANGE},
    {"number of ten digits", &QUESTION_NUMBER_RULE, "1234567890", FIELD_TOO_LONG | FIELD_OUT_OF_RANGE},
};

class FieldFaults : public ::testing::TestWithParam<FAULT_CASE> {};

TEST_P(FieldFaults, AreFound) {
    const FAULT_CASE& c = GetParam();
    EXPECT_EQ(field_faults(*c.rule, c.value), c.faults);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldFaults, ::testing::ValuesIn(fault_cases),
                         [](const ::testing::TestParamInfo<FAULT_CASE>& case_info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique: "retry 05" becomes retry_05, and names that differ only
                             // in punctuation would collide.
                             std::string name = case_info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// Leading zeros are accepted, and -1 can mean failure because signed text is itself refused. Ten
// digits fail although 1234567890 would fit a 32-bit int.
TEST(FieldRules, DigitsValue) {
    EXPECT_EQ(digits_value("0"), 0);
    EXPECT_EQ(digits_value("007"), 7);
    EXPECT_EQ(digits_value("999999999"), 999999999);
    for (const char* text : {"", "1234567890", "-1", "+1", "1 ", "1a"}) EXPECT_EQ(digits_value(text), -1) << text;
}

TEST(QuestionNumbers, StoredAndShownConvertBothWays) {
    // The two forms lie 10000000 apart.
    EXPECT_EQ(stored_question_number(1), 10000001);
    EXPECT_EQ(shown_question_number(10000001), 1);
    EXPECT_EQ(shown_question_number(stored_question_number(HIGHEST_QUESTION_NUMBER)), HIGHEST_QUESTION_NUMBER);
}

}  // namespace
