// Key comparison and the key length limit.
#include "tests/indexengine/ix_fixture.h"

namespace {

int compare(const std::string& a, const std::string& b, IXCOMPARE with = ix_default_compare) {
    return with(reinterpret_cast<const uint8_t*>(a.data()), static_cast<int16_t>(a.size()),
                reinterpret_cast<const uint8_t*>(b.data()), static_cast<int16_t>(b.size()));
}

TEST(CompareTest, DefaultOrderFoldsAsciiLetters) {
    struct Case {
        std::string a, b;
        int expected;
    } cases[] = {
        {"abc", "ABC", 0},     {"abc", "abcd", -1}, {"ABD", "abc", 1}, {"\xE1", "z", 1},
        {"\xE1", "\xC1", 1},   {"", "", 0},         {"", "a", -1},     {"a", "", 1},
        {std::string("a\0b", 3), std::string("a\0c", 3), -1},        {"[", "a", 1},  // '[' is above 'A'..'Z'
        {"`", "A", 1},         {"Z", "a", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(compare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

// Two keys that both begin with 0xFE or 0xFF compare as plain bytes, where
// folding would make 0x41 and 0x61 equal; every other pair as by default.
TEST(CompareTest, BinaryKeysCompareAsPlainBytes) {
    struct Case {
        std::string a, b;
        int expected;
    } cases[] = {
        {"\xFE\x01\x41", "\xFE\x01\x61", -1}, {"\xFF\x61", "\xFF\x41", 1},   {"\xFE\x61", "\xFE\x61", 0},
        {"\xFE\x41", std::string("\xFE\x41\x00", 3), -1},     {"\xFE\x7A", "\xFF\x01", -1},   {"\xFE\x61", "\xFE", 1},
        {"abc", "ABC", 0},                      {"\xFE\x41", "\xE1", 1},       {"", "\xFE", -1},
        {"\xFE", "", 1},                        {"a\xFE", "A\xFE", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare(c.a, c.b, ix_text_or_binary_compare), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(compare(c.b, c.a, ix_text_or_binary_compare), -c.expected) << c.b << " vs " << c.a;
    }
}

class KeyLimitTest : public IxTest {};

TEST_F(KeyLimitTest, LongestKeyDependsOnTheBlocks) {
    ASSERT_EQ(ix_init(5, 512), 1);
    EXPECT_EQ(ix_key_fits(484), 1);
    EXPECT_EQ(ix_key_fits(485), 0);
    EXPECT_EQ(ix_key_fits(-1), 0);
    EXPECT_EQ(ix_key_fits(65536 + 10), 0);  // not taken modulo 16 bits
    IXHANDLE* h = ix_create("K.IDX", nullptr, 0);
    std::string longest(484, 'k');
    EXPECT_EQ(insert_text(h, longest, 1), 1);
    ix_error = 0;
    EXPECT_EQ(insert_text(h, longest + "k", 2), -1);
    EXPECT_EQ(ix_error, 0);  // refused without an error class
    EXPECT_EQ(check_message(h), "ok");
    // A file of smaller blocks than the buffers takes only keys that fit it.
    IXHANDLE* small = ix_create("SMALL.IDX", nullptr, 64);
    EXPECT_EQ(insert_text(small, std::string(36, 's'), 1), 1);
    EXPECT_EQ(insert_text(small, std::string(37, 's'), 2), -1);
    EXPECT_EQ(check_message(small), "ok");
}

}  // namespace
