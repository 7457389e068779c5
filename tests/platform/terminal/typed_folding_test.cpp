// Typed and pasted characters that code page 437 lacks fold as an import
// folds them (platform/cp437_fold.h) instead of vanishing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace {

std::vector<uint16_t> decoded(const std::string& bytes) {
    KEY_DECODER decoder;
    std::vector<uint16_t> keys;
    key_decoder_feed(&decoder, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &keys);
    // The timeout settles input that the decoder still holds back at the end of the bytes, so the
    // result is complete.
    key_decoder_timeout(&decoder, &keys);
    return keys;
}

struct TYPED_CASE {
    const char* name;
    const char* utf8;
    std::vector<uint16_t> keys;
};

// One character can give one key, several or none: the ellipsis becomes three full stops, and the
// CJK character gives an empty list. Characters that code page 437 has keep their own byte, as e
// with acute does with 0x82.
const TYPED_CASE typed_cases[] = {
    {"right single quote", "\xE2\x80\x99", {0x0027}},
    {"left double quote", "\xE2\x80\x9C", {0x0022}},
    {"en dash", "\xE2\x80\x93", {0x002D}},
    {"no-break space", "\xC2\xA0", {0x0020}},
    {"A with acute", "\xC3\x81", {0x0041}},
    {"o with macron", "\xC5\x8D", {0x006F}},
    {"e with acute stays", "\xC3\xA9", {0x0082}},
    {"u with diaeresis and acute keeps the diaeresis", "\xC7\x98", {0x0081}},
    {"ellipsis", "\xE2\x80\xA6", {0x002E, 0x002E, 0x002E}},
    {"CJK", "\xE4\xB8\xAD", {}},
};

TEST(TypedFolding, CharactersFoldAsTheImportFoldsThem) {
    for (const TYPED_CASE& c : typed_cases) EXPECT_EQ(decoded(c.utf8), c.keys) << c.name;
}

TEST(TypedFolding, PastedTextFoldsInsideTheBrackets) {
    const std::vector<uint16_t> keys = decoded("\x1B[200~it\xE2\x80\x99s\x1B[201~");
    // Start, i, t, the folded quote, s and end make six keys. The check has to stop the test on
    // failure, because the lines below index into the list.
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_EQ(keys[0], KEY_WORD_PASTE_START);
    EXPECT_EQ(keys[3], 0x0027);
    EXPECT_EQ(keys[5], KEY_WORD_PASTE_END);
}

}  // namespace
