// Random key sequences against line editors of every small size: the editor
// never writes past max_len + 1 bytes of its buffer and keeps its cursor and
// text invariants, whatever the keys.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/platform_headless.h"
#include "toolkit/keyboard.h"
#include "toolkit/line_edit.h"
#include "toolkit/screen.h"

namespace {

// Fill value for the buffer and the bytes behind it. A stray write shows up as a byte that no
// longer has this value.
constexpr uint8_t GUARD = 0xEE;
constexpr size_t GUARD_BYTES = 16;

// Characters come with their scan codes, alongside Alt words, editing keys in plain and enhanced
// form, and keys such as Up, F10 and Tab.
const std::vector<uint16_t> random_keys = {
    0x1E61, 0x3062, 0x0231, 0x0D3D, 0x392F, 0x3920, 0x352F, 0x0C2D, 0x1C0A,  // characters, slash, newline
    0x3100, 0x1E00, 0x7800, 0x2000,                                          // Alt keys
    KEY_BACKSPACE, KEY_DEL, KEY_HOME, KEY_END, KEY_LEFT, KEY_RIGHT, KEY_INS, KEY_CTRL_LEFT, KEY_CTRL_RIGHT,
    key_enhanced(KEY_DEL), key_enhanced(KEY_LEFT), key_enhanced(KEY_RIGHT), KEY_UP, KEY_F10, KEY_TAB,
};

TEST(LineEditBounds, RandomKeysStayInsideTheBuffer) {
    headless_reset();
    screen_forget();
    // The fixed seed repeats the same sequence on each run, and the trace names the seed and round
    // of a failure.
    const uint32_t seed = 20261218;
    std::mt19937 rng(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const char* literal_choices[] = {nullptr, "/", "-/"};
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        uint16_t max_len = static_cast<uint16_t>(1 + rng() % 12);
        // Room for max_len characters and the NUL, followed by the guard bytes.
        std::vector<uint8_t> storage(max_len + 1 + GUARD_BYTES, GUARD);
        char* buffer = reinterpret_cast<char*>(storage.data());
        size_t length = rng() % (max_len + 1u);
        for (size_t i = 0; i < length; ++i) buffer[i] = "ab/1-"[rng() % 5];
        buffer[length] = 0;  // bytes after the NUL are left as garbage on purpose

        EDITCTL e;
        edit_proc(MSG_INIT, &e);
        e.row = 3;
        e.col = 5;
        e.max_len = max_len;
        // Widths from 1 to 14 against lengths from 1 to 12 give fields that must scroll as well as
        // fields wider than their text.
        e.width = static_cast<uint16_t>(1 + rng() % 14);
        e.buffer = buffer;
        e.literals = literal_choices[rng() % 3];
        e.insert = static_cast<uint16_t>(rng() % 2);
        edit_proc(MSG_RESET, &e);
        edit_proc(MSG_DRAW, &e);

        for (int step = 0; step < 60; ++step) {
            switch (rng() % 8) {
            // Reaches up to max_len + 2, so positions beyond the last valid one, max_len - 1, are
            // requested too.
            case 0: edit_proc(MSG_SELECT, &e, static_cast<int32_t>(rng() % (max_len + 3u))); break;
            case 1: edit_proc(MSG_CLEAR, &e); break;
            case 2: edit_proc(MSG_EDIT_CHAR, &e, random_keys[rng() % random_keys.size()]); break;
            // Five of the eight values land here, so ordinary key handling dominates.
            default: edit_proc(MSG_EDIT_KEY, &e, random_keys[rng() % random_keys.size()]); break;
            }
            // Checked after each step, so a failure points to the message that caused it.
            for (size_t i = max_len + 1u; i < storage.size(); ++i) ASSERT_EQ(storage[i], GUARD) << "byte " << i;
            ASSERT_EQ(buffer[max_len], 0);
            // Even in a full buffer the cursor stays on a character position and never on the
            // final NUL.
            ASSERT_LT(e.pos, max_len);
            // Together with the next check this keeps the cursor visible. With width 5 and pos 9,
            // scroll must lie between 5 and 9. Testing the order first keeps the subtraction from
            // going below zero.
            ASSERT_LE(e.scroll, e.pos);
            ASSERT_LT(e.pos - e.scroll, e.width);
        }
    }
}

}  // namespace
