// The words messages share: lists joined for reading, and names shown so
// that they cannot drive the terminal.
#include "tools/trivia-db/wording.h"

#include <gtest/gtest.h>

namespace {

TEST(Wording, ListsAreJoinedForReading) {
    // An empty list gives an empty text, and no comma stands before the final "and"; offsets_text
    // follows the same pattern with numbers.
    EXPECT_EQ(listed_in_words({}), "");
    EXPECT_EQ(listed_in_words({"a"}), "a");
    EXPECT_EQ(listed_in_words({"a", "b"}), "a and b");
    EXPECT_EQ(listed_in_words({"a", "b", "c"}), "a, b and c");
    EXPECT_EQ(offsets_text({1040, 2210, 3000}), "1040, 2210 and 3000");
}

// Two literals are split, after \x9B and after \xFF, because a hex escape takes in every hex digit
// that follows it: the 1 of "1m" and the "b" would otherwise become part of the escape.
TEST(Wording, ControlCharactersAndBrokenUtf8InNamesAreEscaped) {
    const struct {
        const char* name;
        std::string path;
        std::string shown;
    } cases[] = {
        {"plain", "/data/backup/20261218-153012", "/data/backup/20261218-153012"},
        {"escape sequence", "x\x1B[2J", "x\\x1B[2J"},
        {"tab, newline and delete", "a\tb\nc\x7F", "a\\x09b\\x0Ac\\x7F"},
        {"a C1 control in UTF-8", "a\xC2\x9B" "1m", "a\\xC2\\x9B1m"},
        {"letters beyond ASCII stay", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB2", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB2"},
        {"a byte that is not UTF-8", "a\xFF" "b", "a\\xFFb"},
        {"a sequence cut short", "a\xE2\x82", "a\\xE2\\x82"},
        {"an overlong form", "\xC0\x80", "\\xC0\\x80"},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown_path(c.path), c.shown) << c.name;
    // shown_lines keeps the line feed that shown_path writes as \x0A, but still escapes the other
    // control character.
    EXPECT_EQ(shown_lines("one\x1B\ntwo\n"), "one\\x1B\ntwo\n");
}

}  // namespace
