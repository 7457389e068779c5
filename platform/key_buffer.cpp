/*
 * Keeps typed keys in one process-wide queue and pasted texts in a second. Pushing a paste adds to
 * both and popping it takes from both, so the front text belongs to the first paste word still
 * queued.
 */
#include "platform/key_buffer.h"

#include <deque>

struct KEY_BUFFER {
    std::deque<uint16_t> keys;
    std::deque<std::string> pastes;  // one per KEY_WORD_PASTE in keys
    std::string last_paste;
};

static KEY_BUFFER buffer;

void key_buffer_push(uint16_t key) {
    if (key == KEY_WORD_PASTE) {
        // Goes through the paste path so that this word gets a text too, which the pop relies on.
        key_buffer_push_paste("");
        return;
    }
    if (buffer.keys.size() < KEY_BUFFER_CAPACITY) buffer.keys.push_back(key);
}

void key_buffer_push_paste(const std::string& text) {
    if (buffer.keys.size() >= KEY_BUFFER_CAPACITY) return;
    buffer.keys.push_back(KEY_WORD_PASTE);
    buffer.pastes.push_back(text);
}

bool key_buffer_peek(uint16_t* key) {
    if (buffer.keys.empty()) return false;
    *key = buffer.keys.front();
    return true;
}

bool key_buffer_pop(uint16_t* key) {
    if (!key_buffer_peek(key)) return false;
    buffer.keys.pop_front();
    if (*key == KEY_WORD_PASTE) {
        buffer.last_paste = std::move(buffer.pastes.front());
        buffer.pastes.pop_front();
    }
    return true;
}

size_t key_buffer_size() { return buffer.keys.size(); }

void key_buffer_clear() { buffer = KEY_BUFFER{}; }

const std::string& key_buffer_last_paste() { return buffer.last_paste; }
