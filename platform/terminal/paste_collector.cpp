/*
 * Sends each decoded key straight to the keyboard buffer or, while a paste is open, into the
 * collected text, which is pushed in one piece when the paste ends.
 */
#include "platform/terminal/paste_collector.h"
#include "platform/key_buffer.h"
#include "platform/terminal/key_decoder.h"

// Line ends stay, so that the field can part the pasted lines with a space.
static bool types_character(uint16_t key) {
    uint8_t character = static_cast<uint8_t>(key & 0xFF);
    return (character >= 0x20 && character != 0x7F) || character == '\r' || character == '\n';
}

void paste_collector_end(PASTE_COLLECTOR* collector, bool deliver) {
    if (!collector->open) return;
    if (deliver) key_buffer_push_paste(collector->text);
    *collector = PASTE_COLLECTOR{};
}

void paste_collector_take(PASTE_COLLECTOR* collector, uint16_t key, bool deliver) {
    if (key == KEY_WORD_PASTE_START) {
        collector->open = true;
        return;
    }
    if (key == KEY_WORD_PASTE_END) {
        paste_collector_end(collector, deliver);
        return;
    }
    if (collector->open) {
        // Past the limit the paste stays open and still swallows its keys, so the tail of a long
        // paste never arrives as typing.
        if (types_character(key) && collector->text.size() < PASTE_TEXT_LIMIT)
            collector->text.push_back(static_cast<char>(key & 0xFF));
        return;
    }
    if (deliver) key_buffer_push(key);
}
