#include "platform/cp437_fold.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/cp437.h"

namespace {

std::string code_of(uint32_t code_point) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code_point));
    return text;
}

struct FOLD_CASE {
    uint32_t code_point;
    const char* folded;  // code page 437
};

// Every character the folding is asked for by name, and samples of the
// letters.
const FOLD_CASE fold_cases[] = {
    {0x2018, "'"},  {0x2019, "'"},  {0x201A, "'"},  {0x201B, "'"},  {0x2032, "'"},      // ‘ ’ ‚ ‛ ′
    {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""}, {0x201F, "\""}, {0x2033, "\""},     // “ ” „ ‟ ″
    {0x2010, "-"},  {0x2011, "-"},  {0x2012, "-"},  {0x2013, "-"},  {0x2014, "-"},      // ‐ ‑ ‒ – —
    {0x2212, "-"},                                                                      // −
    {0x2026, "..."},                                                                    // …
    {0x00A0, " "},  {0x1680, " "},  {0x2000, " "},  {0x2002, " "},  {0x2003, " "},      // no-break, ogham, en, em
    {0x2007, " "},  {0x2009, " "},  {0x200A, " "},  {0x202F, " "},  {0x205F, " "},      // figure, thin, hair ...
    {0x3000, " "},                                                                      // ideographic space
    {0x00C1, "A"},  {0x00C0, "A"},  {0x00C3, "A"},  {0x00E3, "a"},  {0x014D, "o"},      // Á À Ã ã ō
    {0x014C, "O"},  {0x00D8, "O"},  {0x00F8, "o"},  {0x0141, "L"},  {0x0142, "l"},      // Ō Ø ø Ł ł
    {0x0110, "D"},  {0x0111, "d"},  {0x0131, "i"},  {0x0130, "I"},  {0x015F, "s"},      // Đ đ ı İ ş
    {0x0161, "s"},  {0x017D, "Z"},  {0x0107, "c"},  {0x0151, "o"},  {0x0178, "Y"},      // š Ž ć ő Ÿ
    {0x0219, "s"},  {0x021B, "t"},  {0x01B0, "u"},  {0x1EA1, "a"},  {0x1EF3, "y"},      // ș ț ư ạ ỳ
    {0x0152, "OE"}, {0x0153, "oe"}, {0x0132, "IJ"}, {0x0133, "ij"},                     // Œ œ Ĳ ĳ
    // Of several marks, those the code page shows stay.
    {0x01D8, "\x81"}, {0x01D7, "\x9A"}, {0x1EC7, "\x88"}, {0x1ED1, "\x93"},              // ǘ Ǘ ệ ố
    {0x01FA, "\x8F"}, {0x1E09, "\x87"}, {0x1E17, "\x82"},                                // Ǻ ḉ ḗ
};

TEST(Cp437Fold, FoldsEveryCharacterItNames) {
    for (const FOLD_CASE& c : fold_cases) {
        EXPECT_EQ(cp437_folding(c.code_point), c.folded) << code_of(c.code_point);
        EXPECT_EQ(cp437_typed_text(c.code_point), c.folded) << code_of(c.code_point);
    }
}

TEST(Cp437Fold, LettersTheCodePageHoldsStay) {
    for (uint32_t held : {0x00E9u, 0x00F1u, 0x00FCu, 0x00C7u, 0x00C5u, 0x00E6u, 0x00DFu, 0x00D1u, 0x00FFu}) {
        EXPECT_EQ(cp437_folding(held), "") << code_of(held);
        const std::string_view typed = cp437_typed_text(held);
        ASSERT_EQ(typed.size(), 1u) << code_of(held);
        EXPECT_EQ(static_cast<uint8_t>(typed[0]), cp437_from_unicode(held)) << code_of(held);
        EXPECT_GE(static_cast<uint8_t>(typed[0]), 0x80) << code_of(held);
    }
    EXPECT_EQ(cp437_typed_text('A'), "A");
}

TEST(Cp437Fold, WhatHasNoNearCharacterDoesNotFold) {
    // CJK, emoji, the euro sign, Greek and Cyrillic letters, letters with
    // no mark (eth, thorn), a combining mark on its own and the zero-width
    // space.
    for (uint32_t other : {0x4E2Du, 0x65E5u, 0x1F600u, 0x20ACu, 0x03B2u, 0x0416u, 0x00F0u, 0x00DEu, 0x0301u,
                           0x200Bu, 0x2015u, 0x00ADu}) {
        EXPECT_EQ(cp437_folding(other), "") << code_of(other);
        EXPECT_EQ(cp437_typed_text(other), "") << code_of(other);
    }
}

// Whatever folds becomes text the door can send: no control codes, and
// nothing but the no-break space folds when the code page has it already.
TEST(Cp437Fold, EveryFoldingIsPrintableTextForACharacterTheCodePageLacks) {
    int folds = 0;
    for (uint32_t code_point = 0x80; code_point < 0x10000; code_point++) {
        const std::string_view folded = cp437_folding(code_point);
        if (folded.empty()) continue;
        folds++;
        EXPECT_LE(folded.size(), 3u) << code_of(code_point);
        for (char c : folded) {
            const auto byte = static_cast<uint8_t>(c);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << code_of(code_point);
        }
        if (code_point != 0x00A0) {
            EXPECT_EQ(cp437_from_unicode(code_point), -1) << code_of(code_point);
        }
    }
    EXPECT_GT(folds, 500);
    for (uint32_t code_point = 0; code_point < 0x80; code_point++) EXPECT_EQ(cp437_folding(code_point), "");
}

}  // namespace
