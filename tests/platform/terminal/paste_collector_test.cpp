// From decoded keys to the keyboard buffer: keys as they are, a paste as one
// word with its printable characters, nothing at all while the screen is hidden.
#include "platform/bios_keyboard.h"
#include "platform/key_buffer.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/paste_collector.h"
#include "platform/platform_headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Keys = std::vector<uint16_t>;

// Decodes the bytes and hands every key to a collector.
void take_bytes(PASTE_COLLECTOR* collector, const std::string& bytes, bool deliver) {
    // The decoder is new on every call, so each call must hold whole escape sequences. What lasts
    // between calls is the collector, which the caller owns, so a paste may stay open from one
    // call to the next.
    KEY_DECODER decoder;
    Keys keys;
    key_decoder_feed(&decoder, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &keys);
    key_decoder_timeout(&decoder, &keys);
    for (uint16_t key : keys) paste_collector_take(collector, key, deliver);
}

// What the buffer holds: keys, and each paste as its text in brackets.
std::string buffer_contents() {
    std::string contents;
    uint16_t key = 0;
    // Popping empties the buffer, so a second call returns only what arrived since the first. The
    // paste text has to be fetched right after its word is popped, because the next paste word
    // brings another text.
    while (key_buffer_pop(&key)) {
        if (key == KEY_WORD_PASTE)
            contents += "[" + bios_paste_text() + "]";
        else
            contents += static_cast<char>(key & 0xFF);
    }
    return contents;
}

class PasteCollectorTest : public ::testing::Test {
protected:
    // The key buffer is shared by all tests of the program, so each test starts from a reset
    // platform.
    void SetUp() override { headless_reset(); }
    PASTE_COLLECTOR collector;
};

TEST_F(PasteCollectorTest, PasteKeepsOnlyItsPrintableCharacters) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string buffer;
    };
    // Line ends stay in a paste, while tab, 0x01, 0x7F and 0x08 are dropped. The literals are
    // split after a hex escape, because "\x01c" would be read as one longer escape. UTF-8 C3 A9
    // becomes the single byte 0x82.
    const std::vector<Case> cases = {
        {"plain", "\x1b[200~What is two plus two?\x1b[201~", "[What is two plus two?]"},
        {"line ends", "\x1b[200~one\r\ntwo\rthree\nfour\x1b[201~", "[one\r\ntwo\rthree\nfour]"},
        {"controls", "\x1b[200~a\tb\x01" "c\x7f" "d\x08" "e\x1b[201~", "[abcde]"},
        {"cursor and function keys", "\x1b[200~a\x1b[Ab\x1bOPc\x1b[21~d\x1b[201~", "[abcd]"},
        {"code page 437 from UTF-8", "\x1b[200~caf\xC3\xA9 \xC3\xB1\x1b[201~", "[caf\x82 \xA4]"},
        {"keys around it", "x\x1b[200~ab\x1b[201~y", "x[ab]y"},
        {"two pastes", "\x1b[200~a\x1b[201~\x1b[200~b\x1b[201~", "[a][b]"},
        {"empty", "\x1b[200~\x1b[201~", "[]"},
        {"an end without a start", "a\x1b[201~b", "ab"},
    };
    for (const Case& c : cases) {
        collector = PASTE_COLLECTOR{};
        take_bytes(&collector, c.bytes, true);
        EXPECT_FALSE(collector.open) << c.name;
        EXPECT_EQ(buffer_contents(), c.buffer) << c.name;
    }
}

TEST_F(PasteCollectorTest, LongPasteIsOneWordCutAtTheLimit) {
    const std::string text(PASTE_TEXT_LIMIT + 500, 'q');
    take_bytes(&collector, "\x1b[200~" + text + "\x1b[201~x", true);
    // The size is checked before buffer_contents pops everything: one word for the whole paste and
    // one for x, however long the text.
    EXPECT_EQ(key_buffer_size(), 2u);
    EXPECT_EQ(buffer_contents(), "[" + text.substr(0, PASTE_TEXT_LIMIT) + "]x");
}

TEST_F(PasteCollectorTest, PasteArrivingInPiecesStaysOnePaste) {
    take_bytes(&collector, "a\x1b[200~first ", true);
    EXPECT_TRUE(collector.open);
    // Only the a is in the buffer so far; the paste gets its word when its end arrives.
    EXPECT_EQ(key_buffer_size(), 1u);
    take_bytes(&collector, "second", true);
    take_bytes(&collector, "\x1b[201~b", true);
    EXPECT_EQ(buffer_contents(), "a[first second]b");
}

TEST_F(PasteCollectorTest, OpenPasteEndsAsItStands) {
    take_bytes(&collector, "\x1b[200~no end", true);
    paste_collector_end(&collector, true);
    EXPECT_FALSE(collector.open);
    take_bytes(&collector, "z", true);
    EXPECT_EQ(buffer_contents(), "[no end]z");
    // With no paste open the call adds nothing, unlike an empty pair of brackets, which gives an
    // empty paste.
    paste_collector_end(&collector, true);
    EXPECT_EQ(key_buffer_size(), 0u);
}

TEST_F(PasteCollectorTest, NothingReachesTheBufferWhileTheScreenIsHidden) {
    take_bytes(&collector, "ab\r\x1b[A\x1b[200~pasted\x1b[201~", false);
    EXPECT_EQ(key_buffer_size(), 0u);
    take_bytes(&collector, "\x1b[200~open", false);
    paste_collector_end(&collector, false);
    EXPECT_EQ(key_buffer_size(), 0u);
    // The c comes out alone, so neither the undelivered keys nor the ended paste left anything
    // behind.
    take_bytes(&collector, "c", true);
    EXPECT_EQ(buffer_contents(), "c");
}

// Every paste word in the buffer keeps its own text, whatever else comes
// and goes: a full buffer, a paste word without text, a clear.
TEST_F(PasteCollectorTest, BufferKeepsOneTextPerPasteWord) {
    key_buffer_push_paste("one");
    key_buffer_push(KEY_WORD_PASTE);
    key_buffer_push(0x1E61);
    key_buffer_push_paste("two");
    EXPECT_EQ(buffer_contents(), "[one][]a[two]");
    // buffer_contents has just emptied the buffer, so this fills it exactly and the paste after it
    // finds no room. The text "lost" must not turn up later under the word of "three".
    for (size_t i = 0; i < KEY_BUFFER_CAPACITY; ++i) key_buffer_push(0x1E61);
    key_buffer_push_paste("lost");
    key_buffer_clear();
    key_buffer_push_paste("three");
    EXPECT_EQ(buffer_contents(), "[three]");
}

TEST_F(PasteCollectorTest, HeadlessScriptTypesPastesInOrder) {
    headless_push_keys({0x1E61, KEY_WORD_PASTE});
    headless_push_paste("pasted");
    headless_push_keys({0x3062});
    EXPECT_EQ(bios_key_read(), 0x1E61);
    EXPECT_EQ(bios_key_read(), KEY_WORD_PASTE);
    // A bare paste word reads as an empty text, although a paste with text is already queued
    // behind it.
    EXPECT_EQ(bios_paste_text(), "");
    EXPECT_EQ(bios_key_read(), KEY_WORD_PASTE);
    EXPECT_EQ(bios_paste_text(), "pasted");
    EXPECT_EQ(bios_key_read(), 0x3062);
    // Reading an ordinary key leaves the text of the last paste word in place.
    EXPECT_EQ(bios_paste_text(), "pasted");
}

}  // namespace
