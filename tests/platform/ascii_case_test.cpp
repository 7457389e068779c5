#include "platform/ascii_case.h"

#include <gtest/gtest.h>

TEST(AsciiCase, OnlyTheLettersAToZAreFolded) {
    for (int byte = 0; byte < 256; ++byte) {
        const int expected = byte >= 'a' && byte <= 'z' ? byte - 32 : byte;
        EXPECT_EQ(ascii_upper(static_cast<uint8_t>(byte)), expected) << "byte " << byte;
    }
}

TEST(AsciiCase, NamesMatchWithoutRegardToAsciiCaseOnly) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Number", "NUMBER", true},
        {"difflevel", "DiffLevel", true},
        {"", "", true},
        {"Number", "Numbers", false},
        {"caf\x82", "CAF\x90", false},  // é and É are different bytes, never folded
        {"[", "{", false},              // 0x5B and 0x7B differ by 0x20 but are not letters
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ascii_same_ignoring_case(c.a, c.b), c.same) << c.a << " / " << c.b;
    }
    EXPECT_EQ(ascii_upper_copy("qvx.db \x82"), "QVX.DB \x82");
}
