#include "platform/key_buffer.h"

#include <deque>

static std::deque<uint16_t> waiting_keys;

void key_buffer_push(uint16_t key) {
    if (waiting_keys.size() < KEY_BUFFER_CAPACITY) waiting_keys.push_back(key);
}

bool key_buffer_peek(uint16_t* key) {
    if (waiting_keys.empty()) return false;
    *key = waiting_keys.front();
    return true;
}

bool key_buffer_pop(uint16_t* key) {
    if (!key_buffer_peek(key)) return false;
    waiting_keys.pop_front();
    return true;
}

size_t key_buffer_size() { return waiting_keys.size(); }

void key_buffer_clear() { waiting_keys.clear(); }
