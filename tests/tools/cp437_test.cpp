/*
 * Tests the conversion between code page 437 bytes and UTF-8 in both directions, along with the
 * refusals and their messages. Export turns each tested byte into a visible character, control
 * codes included, but import refuses control codes in either form. Strict import stops at the
 * first character it cannot store, while the folding import replaces some of these with plain
 * look-alikes and keeps a tally that the caller carries from text to text.
 */
#include "tools/trivia-db/formats/cp437.h"

#include <gtest/gtest.h>

namespace {

struct GLYPH_CASE {
    const char* cp437;
    const char* utf8;
};

// Samples from every region of the code page.
const GLYPH_CASE glyph_cases[] = {
    {"Plain ASCII ~", "Plain ASCII ~"},
    {"\x80\x81\x82", "\xC3\x87\xC3\xBC\xC3\xA9"},          // Ç ü é
    {"\x9E\x9F", "\xE2\x82\xA7\xC6\x92"},                  // ₧ ƒ
    {"\xA4\xA5\xA8\xAD", "\xC3\xB1\xC3\x91\xC2\xBF\xC2\xA1"},  // ñ Ñ ¿ ¡
    {"\xB0\xC4\xDB", "\xE2\x96\x91\xE2\x94\x80\xE2\x96\x88"},  // ░ ─ █
    {"\xE1\xE3\xEA", "\xC3\x9F\xCF\x80\xCE\xA9"},          // ß π Ω
    {"\xF8\xFD\xFF", "\xC2\xB0\xC2\xB2\xC2\xA0"},          // ° ² no-break space
};

TEST(Cp437, ConvertsBothWays) {
    for (const GLYPH_CASE& c : glyph_cases) {
        EXPECT_EQ(cp437_to_utf8(c.cp437), c.utf8) << c.utf8;
        std::string back;
        EXPECT_EQ(utf8_to_cp437(c.utf8, back).fault, CP437_FAULT::NONE) << c.utf8;
        EXPECT_EQ(back, c.cp437) << c.utf8;
    }
}

TEST(Cp437, EveryTextByteRoundTrips) {
    for (int byte = 0x20; byte < 0x100; byte++) {
        // DEL is left out because it counts as a control code; its glyph, U+2302, is tested with
        // the other control codes below.
        if (byte == 0x7F) continue;
        const std::string one(1, static_cast<char>(byte));
        std::string back;
        ASSERT_EQ(utf8_to_cp437(cp437_to_utf8(one), back).fault, CP437_FAULT::NONE) << byte;
        EXPECT_EQ(back, one) << byte;
    }
}

TEST(Cp437, ControlCodesExportAsGlyphsAndAreRefusedOnImport) {
    // ESC and DEL must never reach a terminal as themselves.
    EXPECT_EQ(cp437_to_utf8("\x1B"), "\xE2\x86\x90");  // ←
    EXPECT_EQ(cp437_to_utf8("\x7F"), "\xE2\x8C\x82");  // ⌂
    EXPECT_EQ(cp437_to_utf8("\x01"), "\xE2\x98\xBA");  // ☺
    // Both forms are refused. For byte 0x1B, the exported arrow maps back to a control code and
    // the raw byte is one already. NUL is not in this loop but among the fault cases.
    for (int byte = 0x01; byte < 0x20; byte++) {
        std::string back;
        const CP437_RESULT glyph = utf8_to_cp437(cp437_to_utf8(std::string(1, static_cast<char>(byte))), back);
        EXPECT_EQ(glyph.fault, CP437_FAULT::CONTROL) << byte;
        const CP437_RESULT raw = utf8_to_cp437(std::string(1, static_cast<char>(byte)), back);
        EXPECT_EQ(raw.fault, CP437_FAULT::CONTROL) << byte;
        EXPECT_EQ(raw.code_point, static_cast<uint32_t>(byte));
    }
}

struct FAULT_CASE {
    const char* name;
    // A std::string, not a C string, because the "nul" case has a zero byte inside its text.
    std::string utf8;
    CP437_FAULT fault;
    const char* text;
    const char* converted_before;
};

// Two cases have a regular byte pattern but a forbidden value: C0 AF carries the bits of 0x2F in
// two bytes where one suffices, and ED A0 80 those of the surrogate U+D800. Checking lead and
// continuation bytes alone would let both through.
const FAULT_CASE fault_cases[] = {
    {"euro sign", "ab\xE2\x82\xAC", CP437_FAULT::NOT_IN_CODE_PAGE, "character U+20AC is not in code page 437", "ab"},
    {"emoji", "\xF0\x9F\x98\x80", CP437_FAULT::NOT_IN_CODE_PAGE, "character U+1F600 is not in code page 437", ""},
    {"tab", "a\tb", CP437_FAULT::CONTROL, "control character U+0009", "a"},
    {"escape", "\x1B[2J", CP437_FAULT::CONTROL, "control character U+001B", ""},
    {"latin-1 byte", "caf\xE9", CP437_FAULT::BAD_UTF8, "not valid UTF-8", "caf"},
    {"truncated", "x\xC3", CP437_FAULT::BAD_UTF8, "not valid UTF-8", "x"},
    {"overlong slash", "\xC0\xAF", CP437_FAULT::BAD_UTF8, "not valid UTF-8", ""},
    {"surrogate", "\xED\xA0\x80", CP437_FAULT::BAD_UTF8, "not valid UTF-8", ""},
    {"stray continuation", "\x80", CP437_FAULT::BAD_UTF8, "not valid UTF-8", ""},
    {"nul", std::string("a\0b", 3), CP437_FAULT::CONTROL, "control character U+0000", "a"},
};

TEST(Cp437, RefusesWhatCannotBeStored) {
    for (const FAULT_CASE& c : fault_cases) {
        std::string out;
        const CP437_RESULT result = utf8_to_cp437(c.utf8, out);
        EXPECT_EQ(result.fault, c.fault) << c.name;
        EXPECT_EQ(cp437_fault_text(result), c.text) << c.name;
        // What was converted before the fault stays in the output, so after a refusal the string
        // may hold a partial text.
        EXPECT_EQ(out, c.converted_before) << c.name;
    }
}

TEST(Cp437, FoldingCountsWhatItFoldsAndNamesTheFirst) {
    std::string out;
    // The tally must start at zero, since the conversion adds to it. The literal below is split
    // before "Caf" because a hex escape takes in every hex digit that follows, and C is one.
    CP437_FOLDED folded{0, 0};
    // “Café” — ōké…
    const std::string text = "\xE2\x80\x9C" "Caf\xC3\xA9\xE2\x80\x9D \xE2\x80\x94 \xC5\x8Dk\xC3\xA9\xE2\x80\xA6";
    ASSERT_EQ(utf8_to_cp437_folding(text, out, folded).fault, CP437_FAULT::NONE);
    EXPECT_EQ(out, "\"Caf\x82\" - ok\x82...");
    // The five are two quotes, the dash, the o with macron and the ellipsis. Both é are in the
    // code page and do not count, and the ellipsis counts once although it becomes three dots.
    EXPECT_EQ(folded.count, 5u);
    EXPECT_EQ(folded.first, 0x201Cu);
    EXPECT_EQ(folded.first_utf8, "\xE2\x80\x9C");
    // Counts add up over several texts; the first stays the first.
    ASSERT_EQ(utf8_to_cp437_folding("\xC2\xA0", out, folded).fault, CP437_FAULT::NONE);
    // The output holds only the new text: each call replaces the string, while the tally goes on.
    EXPECT_EQ(out, " ");
    EXPECT_EQ(folded.count, 6u);
    EXPECT_EQ(folded.first, 0x201Cu);
}

TEST(Cp437, FoldingStillRefusesWhatHasNoFolding) {
    std::string out;
    CP437_FOLDED folded{0, 0};
    // The leading quote can be folded, so the fault reported is that of the second character,
    // U+6771.
    const CP437_RESULT cjk = utf8_to_cp437_folding("\xE2\x80\x99\xE6\x9D\xB1", out, folded);
    EXPECT_EQ(cjk.fault, CP437_FAULT::NOT_IN_CODE_PAGE);
    EXPECT_EQ(cp437_fault_text(cjk), "character U+6771 is not in code page 437");
    EXPECT_EQ(utf8_to_cp437_folding("a\x1B", out, folded).fault, CP437_FAULT::CONTROL);
    // This is the glyph that ESC is exported as; folding does not open a way round the control
    // code rule.
    EXPECT_EQ(utf8_to_cp437_folding("\xE2\x86\x90", out, folded).fault, CP437_FAULT::CONTROL);
    // Without folding the same quote is refused, as --strict wants.
    EXPECT_EQ(cp437_fault_text(utf8_to_cp437("\xE2\x80\x99", out)), "character U+2019 is not in code page 437");
    // Strict conversion keeps the no-break space as byte FF, whereas folding turns it into an
    // ordinary space and counts it.
    EXPECT_EQ(utf8_to_cp437("\xC2\xA0", out).fault, CP437_FAULT::NONE);
    EXPECT_EQ(out, "\xFF");
}

}  // namespace
