// Keyboard input through the BIOS keyboard services.
#include "toolkit/keyboard.h"

#include "platform/bios_clock.h"
#include "platform/bios_keyboard.h"

namespace {

struct ALT_LETTER {
    uint8_t scan;
    uint8_t character;  // code page 437
};

// Alt combinations that type the Spanish accented letters; ends with scan 0.
const ALT_LETTER alt_letters[] = {
    {0x1E, 0xA0}, {0x12, 0x82}, {0x17, 0xA1}, {0x18, 0xA2}, {0x16, 0xA3}, {0x31, 0xA4},
    {0x32, 0xA5}, {0x2F, 0x81}, {0x30, 0x9A}, {0x78, 0xAD}, {0x79, 0xA8}, {0x00, 0x00},
};

KEY_OBSERVER key_observer = nullptr;

uint16_t observed(uint16_t key) {
    if (key_observer != nullptr) key_observer();
    return key;
}

// The next key waiting, or 0 when none is. A Ctrl-Break word is removed,
// and so is a paste unless `take_paste`.
uint16_t next_waiting(bool take_paste) {
    uint16_t key = 0;
    if (!bios_key_status(&key)) return 0;
    if (key == 0 || (key == KEY_WORD_PASTE && !take_paste)) {
        bios_key_read();
        return 0;
    }
    return key;
}

// Polls until a key waits, sleeping between polls until input arrives.
void poll_for_key(bool take_paste) {
    while (next_waiting(take_paste) == 0) platform_idle(PLATFORM_IDLE_UNTIL_INPUT);
}

}  // namespace

uint16_t key_ready() { return next_waiting(false); }

uint16_t key_read() {
    uint16_t key;
    do key = bios_key_read();
    while (key == 0 || key == KEY_WORD_PASTE);
    return key;
}

// Asks the status service directly, so that a Ctrl-Break word in the buffer
// does not stop the flush before the keys behind it.
void key_flush() {
    uint16_t key;
    while (bios_key_status(&key)) bios_key_read();
}

uint16_t wait_key() {
    key_flush();
    return key_read();
}

uint16_t key_next() {
    poll_for_key(false);
    return observed(key_read());
}

uint16_t key_next_or_paste() {
    poll_for_key(true);
    return observed(bios_key_read());
}

KEY_OBSERVER key_set_observer(KEY_OBSERVER observer) {
    KEY_OBSERVER replaced = key_observer;
    key_observer = observer;
    return replaced;
}

const std::string& key_paste_text() { return bios_paste_text(); }

uint16_t alt_translate(uint16_t key) {
    for (const ALT_LETTER* a = alt_letters; a->scan != 0; ++a)
        if (a->scan == key_scan(key)) return a->character;
    return key;
}
