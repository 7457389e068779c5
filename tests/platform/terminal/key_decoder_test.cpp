/*
 * Feeds terminal byte strings to the key decoder and compares the 16-bit key words that come out
 * with expected lists. The table tests go through check and decode, which use a fresh decoder per
 * row, one read and then the escape timeout. The later tests hold one decoder across several
 * reads, since what they probe is the state kept between reads: an unfinished sequence, a string
 * being swallowed, a lone ESC. A key can therefore come from a feed or from the timeout, and the
 * keys of a run are gathered in that order.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Keys = std::vector<uint16_t>;

// Returns just the keys this read completed; an unfinished sequence stays in `d`, so an empty
// result can mean that more bytes are awaited.
Keys feed(KEY_DECODER* d, const std::string& bytes) {
    Keys keys;
    key_decoder_feed(d, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &keys);
    return keys;
}

// All of `bytes` in one read, then the escape timeout.
Keys decode(const std::string& bytes) {
    KEY_DECODER d;
    Keys keys = feed(&d, bytes);
    // The timeout adds to `keys` and leaves those of the read in place. It settles what the bytes
    // left open: "\x1b" becomes 0x011B, "\x1b[" becomes 0x1A00, and "\x1b[12" gives nothing.
    key_decoder_timeout(&d, &keys);
    EXPECT_FALSE(key_decoder_pending(&d));
    return keys;
}

// Makes bytes printable for failure messages. The plain range starts at 0x21, so a space shows as
// \x20 and can't be overlooked.
std::string shown(const std::string& bytes) {
    std::string text;
    // Room for a backslash, an x, two digits and the closing NUL.
    char hex[5];
    // The byte must be unsigned: as a negative char, 0xC3 would be widened to FFFFFFC3 and cut by
    // the buffer to \xFF.
    for (unsigned char c : bytes) {
        if (c >= 0x21 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    return text;
}

// One table row. `family` is a label for the failure message and doesn't reach the decoder; an
// empty `keys` means the bytes must give no key.
struct Case {
    const char* family;
    std::string bytes;
    Keys keys;
};

void check(const std::vector<Case>& cases) {
    // EXPECT lets the remaining rows run after a mismatch, and no row can disturb the next because
    // decode starts a new decoder.
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.family << ": " << shown(c.bytes);
}

// The low byte is the character (0x78 is 'x') and the high byte its scan code. The tests type an x
// after a sequence to show that the decoder is back to reading plain keys.
constexpr uint16_t KEY_X = 0x2D78;

// The keys of the characters of `text` as single bytes decode them.
Keys typed(const std::string& text) {
    Keys keys;
    for (unsigned char c : text) {
        // A new decoder for each byte keeps neighbours from combining. No timeout follows, so an
        // ESC or a lone UTF-8 lead byte would add nothing: `text` should hold bytes that are keys
        // by themselves.
        KEY_DECODER d;
        Keys one = feed(&d, std::string(1, static_cast<char>(c)));
        keys.insert(keys.end(), one.begin(), one.end());
    }
    return keys;
}

Keys pasted(const std::string& text) {
    // Builds the expected list, not input: pasted("ab") is the start word, 0x1E61, 0x3062, the end
    // word. The inner keys come from the decoder itself, so the paste rows check the brackets and
    // that nothing between them is joined or lost.
    Keys keys = {KEY_WORD_PASTE_START};
    Keys inside = typed(text);
    keys.insert(keys.end(), inside.begin(), inside.end());
    keys.push_back(KEY_WORD_PASTE_END);
    return keys;
}

std::string fixture(const std::string& name) {
    // Binary mode keeps control bytes as they are. A file that can't be opened gives an empty
    // string and no error; the size assertion in the over-long test catches that.
    std::ifstream in(std::string(SOURCE_DIR) + "/tests/platform/terminal/fixtures/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

// The number after the semicolon is 1 plus the modifier bits (Shift 1, Alt 2, Ctrl 4), so "1;5C"
// is Ctrl with Right and gives 0x7400 instead of 0x4D00. Shift with Up stays the plain 0x4800.
// Keypad keys keep their own scan codes: "\x1bOm" is 0x4A2D, while a typed "-" is 0x0C2D.
TEST(KeyDecoder, XtermAndVte) {
    check({
        {"xterm", "\x1bOP", {0x3B00}},       {"xterm", "\x1bOQ", {0x3C00}},      {"xterm", "\x1bOR", {0x3D00}},
        {"xterm", "\x1bOS", {0x3E00}},       {"xterm", "\x1b[15~", {0x3F00}},    {"xterm", "\x1b[17~", {0x4000}},
        {"xterm", "\x1b[18~", {0x4100}},     {"xterm", "\x1b[19~", {0x4200}},    {"xterm", "\x1b[20~", {0x4300}},
        {"xterm", "\x1b[21~", {0x4400}},     {"xterm", "\x1b[23~", {0x8500}},    {"xterm", "\x1b[24~", {0x8600}},
        {"xterm", "\x1b[A", {0x4800}},       {"xterm", "\x1b[B", {0x5000}},      {"xterm", "\x1b[C", {0x4D00}},
        {"xterm", "\x1b[D", {0x4B00}},       {"xterm", "\x1bOA", {0x4800}},      {"xterm", "\x1bOD", {0x4B00}},
        {"xterm", "\x1b[H", {0x4700}},       {"xterm", "\x1b[F", {0x4F00}},      {"xterm", "\x1bOH", {0x4700}},
        {"xterm", "\x1bOF", {0x4F00}},       {"xterm", "\x1b[2~", {0x5200}},     {"xterm", "\x1b[3~", {0x5300}},
        {"xterm", "\x1b[5~", {0x4900}},      {"xterm", "\x1b[6~", {0x5100}},     {"xterm", "\x1b[Z", {0x0F00}},
        {"xterm", "\x1b[1;5C", {0x7400}},    {"xterm", "\x1b[1;5D", {0x7300}},   {"xterm", "\x1b[1;5H", {0x7700}},
        {"xterm", "\x1b[1;5F", {0x7500}},    {"xterm", "\x1b[1;2A", {0x4800}},   {"xterm", "\x1b[1;3B", {0xA000}},
        {"xterm", "\x1b[1;2P", {0x5400}},    {"xterm", "\x1b[21;5~", {0x6700}},  {"xterm", "\x1b[3;5~", {0x9300}},
        {"xterm", "\x1bOM", {0xE00D}},       {"xterm", "\x1bOm", {0x4A2D}},      {"xterm", "\x1bOk", {0x4E2B}},
        {"xterm", "\x1bOp", {0x5230}},       {"xterm", "\x1bOy", {0x4939}},      {"VTE", "\x1b[1;5C", {0x7400}},
        {"VTE", "\x1bOP", {0x3B00}},
    });
}

// The same key arrives in different forms: Home is "1~" or "7~" here and "H" above. In the Linux
// console's "\x1b[[A" the second bracket lies in the range of final bytes, yet must not end the
// sequence, or the A would be typed.
TEST(KeyDecoder, TmuxScreenRxvtAndLinuxConsole) {
    check({
        {"tmux", "\x1b[1~", {0x4700}},   {"tmux", "\x1b[4~", {0x4F00}},   {"screen", "\x1bOP", {0x3B00}},
        {"tmux", "\x1b[1;5D", {0x7300}}, {"rxvt", "\x1b[7~", {0x4700}},   {"rxvt", "\x1b[8~", {0x4F00}},
        {"rxvt", "\x1b[11~", {0x3B00}},  {"rxvt", "\x1b[14~", {0x3E00}},  {"rxvt", "\x1bOc", {0x7400}},
        {"rxvt", "\x1bOd", {0x7300}},    {"rxvt", "\x1b[7^", {0x7700}},   {"rxvt", "\x1b[8^", {0x7500}},
        {"linux", "\x1b[[A", {0x3B00}},  {"linux", "\x1b[[E", {0x3F00}},  {"linux", "\x1b[1~", {0x4700}},
        {"linux", "\x1b[4~", {0x4F00}},  {"linux", "\x1b[17~", {0x4000}},
    });
}

// ESC and a letter or digit in one read make an Alt word with a zero low byte, the same for "a"
// and "A". Where there is no such word, as for "!", the ESC and the character come out as two
// keys. "\x1bO" and "\x1b[" may begin longer sequences, so they become Alt keys at the timeout.
TEST(KeyDecoder, SingleBytesAndAlt) {
    // Literals are split after \x1b where a hex digit follows, because a \x escape takes in all
    // the hex digits after it: "\x1ba" would be one escape, not ESC and a.
    check({
        {"any", "\r", {0x1C0D}},     {"any", "\t", {0x0F09}},    {"any", "\x7f", {0x0E08}}, {"any", "\x08", {0x0E08}},
        {"any", "\x01", {0x1E01}},   {"any", "\x1a", {0x2C1A}},  {"any", "a", {0x1E61}},    {"any", "A", {0x1E41}},
        {"any", "1", {0x0231}},      {"any", " ", {0x3920}},     {"any", "-", {0x0C2D}},    {"any", "~", {0x297E}},
        {"any", "\x1b", {0x011B}},   {"any", "\x1b" "a", {0x1E00}}, {"any", "\x1b" "A", {0x1E00}},
        {"any", "\x1b" "1", {0x7800}}, {"any", "\x1b" "2", {0x7900}}, {"any", "\x1b" "0", {0x8100}},
        {"any", "\x1b" "e", {0x1200}}, {"any", "\x1bO", {0x1800}},  {"any", "\x1b[", {0x1A00}},
        {"any", "\x1b\x1b", {0x011B, 0x011B}}, {"any", "\x1b!", {0x011B, 0x0221}},
        {"any", "ab\r", {0x1E61, 0x3062, 0x1C0D}},
    });
}

// A character with a place in the code page comes out with a zero scan code: C3 A9 is U+00E9,
// which is 0x82 there, hence 0x0082. Overlong forms must not turn into the slash they spell.
TEST(KeyDecoder, Utf8InCodePage437OrDropped) {
    check({
        {"utf-8", "\xC3\xA9", {0x0082}},          // e acute
        {"utf-8", "\xC3\xB1", {0x00A4}},          // n tilde
        {"utf-8", "\xC2\xBF", {0x00A8}},          // inverted question mark
        {"utf-8", "\xE2\x96\x91", {0x00B0}},      // light shade
        {"utf-8", "\xE2\x82\xAC", {}},            // euro sign: not in code page 437
        {"utf-8", "\xF0\x9F\x98\x80", {}},        // emoji
        {"utf-8", "\xE2\x98\xBA", {}},            // smiley: the symbol of 0x01 is not typed
        {"utf-8", "\xC3", {}},                    // cut short
        {"utf-8", "\xC0\xAF", {}},                // an overlong slash
        {"utf-8", "\xE0\x80\xAF", {}},            // overlong
        {"utf-8", "\xC3" "a", {0x1E61}},          // broken: the next byte starts anew
    });
}

// Once a parameter has arrived, the timeout drops the sequence instead of giving Alt-[: compare
// "\x1b[12" with "\x1b[" above. A control byte inside a sequence ends it and still counts as a
// key.
TEST(KeyDecoder, UnknownSequencesAreDropped) {
    check({
        {"any", "\x1b[99~", {}},       {"any", "\x1b[?1;2c", {}},       {"any", "\x1b[1;2;3;4;5A", {}},
        {"any", "\x1b[0~x", {0x2D78}}, {"any", "\x1bOz", {}},           {"any", "\x1b[[Z", {}},
        {"any", "\x1b[12", {}},        {"any", std::string("\x1b[") + std::string(40, '1'), {}},
        {"any", "\x1b[1\x01", {0x1E01}},
    });
}

// Terminal reports and strings that are no keys: each is swallowed whole,
// and the x after it is typed.
TEST(KeyDecoder, StraySequencesGiveNoKey) {
    // The two limit rows fix where counting starts: KEY_STRING_LIMIT bytes after "\x1b]" are
    // swallowed, and the next byte is typed. An X10 mouse report has no final byte but three raw
    // bytes after the M, which may be invalid as UTF-8. An ESC inside a string ends it even
    // without the backslash, so the Up key that cuts off an OSC is kept.
    check({
        {"OSC ended by BEL", "\x1b]0;title\x07x", {KEY_X}},
        {"OSC ended by ST", "\x1b]2;a title\x1b\\x", {KEY_X}},
        {"OSC colour reply", "\x1b]11;rgb:0000/0000/0000\x1b\\x", {KEY_X}},
        {"OSC holding UTF-8 with a 0x9C byte", "\x1b]0;\xC3\x9C\x07x", {KEY_X}},
        {"OSC cut off by a key", "\x1b]0;abc\x1b[A", {KEY_UP}},
        {"OSC without its end", "\x1b]0;title", {}},
        {"OSC without its end but ESC", "\x1b]0;title\x1b", {}},
        {"DCS", "\x1bP1$r0m\x1b\\x", {KEY_X}},
        {"SOS", "\x1bXhello\x1b\\x", {KEY_X}},
        {"PM", "\x1b^privacy message\x1b\\x", {KEY_X}},
        {"APC", "\x1b_Gi=1;OK\x1b\\x", {KEY_X}},
        {"string cut off at its limit", "\x1b]" + std::string(KEY_STRING_LIMIT, 'a') + "x", {KEY_X}},
        {"string cut off at its limit", "\x1b]" + std::string(KEY_STRING_LIMIT + 1, 'a') + "x", {0x1E61, KEY_X}},
        {"X10 mouse", "\x1b[M !!x", {KEY_X}},
        {"X10 mouse far out", "\x1b[M\x20\xFF\xFEx", {KEY_X}},
        {"X10 mouse cut short", "\x1b[M !", {}},
        {"SGR mouse press", "\x1b[<0;12;5Mx", {KEY_X}},
        {"SGR mouse release", "\x1b[<0;12;5mx", {KEY_X}},
        {"SGR mouse wheel", "\x1b[<65;200;60Mx", {KEY_X}},
        {"urxvt mouse", "\x1b[32;12;5Mx", {KEY_X}},
        {"focus in", "\x1b[Ix", {KEY_X}},
        {"focus out", "\x1b[Ox", {KEY_X}},
        {"cursor position report", "\x1b[24;80Rx", {KEY_X}},
        {"device attributes", "\x1b[?62;22cx", {KEY_X}},
        {"long device attributes", "\x1b[?62;1;2;6;7;8;9;15;18;21;22;28;29cx", {KEY_X}},
        {"mode report", "\x1b[?2004;2$yx", {KEY_X}},
        {"window size report", "\x1b[8;24;80tx", {KEY_X}},
        {"ESC ] alone is Alt", "\x1b]", {0x1B00}},
        {"ESC P alone is Alt", "\x1bP", {0x1900}},
        {"ESC _ alone is Alt", "\x1b_", {0x8200}},
    });
}

// The decoder reports the brackets and the keys between them as they are;
// what a paste keeps is the paste collector's business.
TEST(KeyDecoder, PasteBracketsAreReportedInPlace) {
    const std::string long_text(500, 'q');
    check({
        {"paste", "\x1b[200~ab\x1b[201~", pasted("ab")},
        {"paste with line ends and controls", "\x1b[200~one\r\ntwo\tthree\x01\x7f\x1b[201~",
         pasted("one\r\ntwo\tthree\x01\x7f")},
        {"paste longer than any field", "\x1b[200~" + long_text + "\x1b[201~", pasted(long_text)},
        {"paste between keys", "x\x1b[200~ \x1b[201~x", {KEY_X, KEY_WORD_PASTE_START, 0x3920, KEY_WORD_PASTE_END, KEY_X}},
        {"empty paste", "\x1b[200~\x1b[201~", {KEY_WORD_PASTE_START, KEY_WORD_PASTE_END}},
        {"modifiers make no bracket", "\x1b[200;5~", {}},
    });
}

// A control sequence longer than the decoder keeps is swallowed to its final
// byte however its bytes are cut into reads, with never more than
// KEY_SEQUENCE_LIMIT bytes kept.
TEST(KeyDecoder, OverLongSequenceIsSwallowedHoweverSplit) {
    const std::string sequence = fixture("long-csi.keys");
    // The checks below cut at byte 36 and count on the closing A, so a changed fixture must stop
    // the test here.
    ASSERT_EQ(sequence.size(), 43u);
    ASSERT_EQ(sequence.back(), 'A');
    // Piece sizes run from single bytes to one more than the whole; substr shortens the last
    // piece.
    for (size_t piece = 1; piece <= sequence.size() + 1; ++piece) {
        KEY_DECODER d;
        Keys keys;
        for (size_t at = 0; at < sequence.size(); at += piece) {
            Keys got = feed(&d, sequence.substr(at, piece));
            keys.insert(keys.end(), got.begin(), got.end());
            EXPECT_LE(d.pending.size(), KEY_SEQUENCE_LIMIT) << "pieces of " << piece;
        }
        // An x is itself a valid final byte, so a sequence still open would eat it and leave
        // `keys` empty. One ended too early would show its remaining bytes as extra keys.
        Keys after = feed(&d, "x");
        keys.insert(keys.end(), after.begin(), after.end());
        EXPECT_EQ(keys, Keys{KEY_X}) << "pieces of " << piece;
        EXPECT_FALSE(key_decoder_pending(&d));
    }
    // A byte that cannot stand in a control sequence ends it and is typed.
    EXPECT_EQ(decode(sequence.substr(0, 36) + "\x01"), Keys{0x1E01});
    // Cut off by the escape timeout: what comes after is typed.
    KEY_DECODER d;
    Keys keys = feed(&d, sequence.substr(0, 36));
    EXPECT_TRUE(key_decoder_pending(&d));
    key_decoder_timeout(&d, &keys);
    EXPECT_FALSE(key_decoder_pending(&d));
    // Had the timeout not closed the sequence, "1A" would finish it and give nothing.
    Keys rest = feed(&d, "1A");
    keys.insert(keys.end(), rest.begin(), rest.end());
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(keys, (Keys{0x0231, 0x1E41}));
}

// A string being swallowed keeps nothing but an ESC that may begin its ST.
TEST(KeyDecoder, StringsAreSwallowedWithoutBeingKept) {
    KEY_DECODER d;
    EXPECT_TRUE(feed(&d, "\x1b]0;").empty());
    // The loop sends 2000 bytes after the "0;", so KEY_STRING_LIMIT must stay above 2002 or
    // letters would start to be typed.
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(feed(&d, "a long window title ").empty());
        EXPECT_TRUE(d.pending.empty());
    }
    // This ESC may start the ST or a new key sequence, so it has to be held until the next byte
    // decides.
    EXPECT_TRUE(feed(&d, "\x1b").empty());
    EXPECT_EQ(d.pending.size(), 1u);
    EXPECT_EQ(feed(&d, "\\x"), Keys{KEY_X});
    EXPECT_FALSE(key_decoder_pending(&d));
}

TEST(KeyDecoder, SequencesSplitAcrossReads) {
    struct Split {
        std::vector<std::string> pieces;
        Keys keys;
    };
    const Split splits[] = {
        {{"\x1b", "[A"}, {0x4800}},
        {{"\x1b[", "1;5", "C"}, {0x7400}},
        {{"\x1bO", "P"}, {0x3B00}},
        {{"\x1b[[", "B"}, {0x3C00}},
        {{"\xC3", "\xA9"}, {0x0082}},
        {{"x\x1b", "a"}, {0x2D78, 0x1E00}},
        {{"\x1b[2", "4~\x1b[2", "~"}, {0x8600, 0x5200}},
        {{"\x1b]0;ti", "tle\x1b", "\\"}, {}},
        {{"\x1b[M", " !", "!"}, {}},
        {{"\x1b[20", "0~a\x1b[201", "~"}, {KEY_WORD_PASTE_START, 0x1E61, KEY_WORD_PASTE_END}},
    };
    for (const Split& s : splits) {
        KEY_DECODER d;
        Keys keys;
        for (size_t i = 0; i < s.pieces.size(); ++i) {
            Keys got = feed(&d, s.pieces[i]);
            keys.insert(keys.end(), got.begin(), got.end());
            // Each cut must fall inside a sequence, so the decoder has to report itself pending
            // after all pieces but the last. That holds for "\x1b]0;ti" too, although a swallowed
            // string leaves `d.pending` empty: key_decoder_pending covers more than the kept
            // bytes.
            if (i + 1 < s.pieces.size()) {
                EXPECT_TRUE(key_decoder_pending(&d)) << shown(s.pieces[i]);
            }
        }
        // No timeout is called here, so the last piece must complete the sequence by itself.
        EXPECT_FALSE(key_decoder_pending(&d));
        EXPECT_EQ(keys, s.keys) << shown(s.pieces[0]);
    }
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
    KEY_DECODER d;
    EXPECT_TRUE(feed(&d, "\x1b").empty());
    EXPECT_TRUE(key_decoder_pending(&d));
    Keys keys;
    key_decoder_timeout(&d, &keys);
    EXPECT_EQ(keys, Keys{0x011B});
    EXPECT_FALSE(key_decoder_pending(&d));
    // A timeout with nothing pending gives nothing.
    keys.clear();
    key_decoder_timeout(&d, &keys);
    EXPECT_TRUE(keys.empty());
}

// However the terminal's bytes are cut into reads, the keys are the same as
// from one read.
TEST(KeyDecoder, RandomSplitsGiveTheSameKeys) {
    // Each piece is complete in itself, so any order of them is valid input and just the cuts
    // leave something unfinished. Paste brackets may come unpaired, as the decoder reports them
    // one by one.
    const std::vector<std::string> pieces = {
        "\x1bOP", "\x1b[21~", "\x1b[1;5C", "\x1b[[A", "\x1b" "a", "\xC3\xA9", "\xE2\x96\x91", "x", "\r", "\x7f",
        "\x1b[Z", "\x1bOM", "\x1b[99~", "\xE2\x82\xAC", "\x1b]0;title\x07", "\x1bPq\x1b\\", "\x1b[M !!",
        "\x1b[<0;12;5M", "\x1b[I", "\x1b[200~", "\x1b[201~", "\x1b[24;80R", fixture("long-csi.keys"),
    };
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        uint32_t state = seed;
        // A small generator with unsigned wraparound, so a seed from a failure message replays the
        // same bytes and cuts. The result is 0 to bound - 1, taken from the upper half because the
        // low bits of such a generator repeat quickly.
        auto next = [&state](uint32_t bound) {
            state = state * 1103515245u + 12345u;
            return (state >> 16) % bound;
        };
        std::string bytes;
        for (int i = 0; i < 12; ++i) bytes += pieces[next(static_cast<uint32_t>(pieces.size()))];
        // The expected keys are the decoder's own from one read; this test checks agreement, and
        // the tables above check the values.
        Keys whole = decode(bytes);
        KEY_DECODER d;
        Keys split;
        for (size_t at = 0; at < bytes.size();) {
            size_t length = 1 + next(5);
            Keys got = feed(&d, bytes.substr(at, length));
            split.insert(split.end(), got.begin(), got.end());
            at += length;
        }
        // One timeout at the end, as in decode. A timeout between reads would rightly change the
        // keys, turning a cut after ESC into a lone Esc.
        key_decoder_timeout(&d, &split);
        ASSERT_EQ(split, whole) << "seed " << seed << ": " << shown(bytes);
    }
}
