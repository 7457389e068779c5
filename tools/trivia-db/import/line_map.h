#pragma once
// The line of the file on which an import first met a key (a question
// number, the hash of a question's text), for the messages that name it:
// "is given on line 3 already", "the same question as line 3".
//
// An import notes a key for most of its rows, so the map is kept small:
// slots of the key and the line alone, open addressing with linear probing,
// at most 85 % full. It is cut into 256 parts that each grow by a quarter
// when full, so that the map is never much more than two thirds full and
// growing never needs much more than the map holds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mix64.h"

// WORDS: the key's size in 32-bit words (slots have no padding).
template <int WORDS>
struct LINE_MAP {
    using KEY = std::array<uint32_t, WORDS>;
    struct SLOT {
        KEY key;
        uint32_t line;  // 0: the slot is free (lines count from 1)
    };
    static constexpr size_t PARTS = 256;
    static constexpr size_t SMALLEST = 16;

    std::array<std::vector<SLOT>, PARTS> parts;
    std::array<size_t, PARTS> used{};

    // The line noted for `key`; when it has none, notes `line` for it and
    // returns 0.
    uint32_t note(const KEY& key, uint32_t line) {
        const uint64_t hash = hash_of(key);
        std::vector<SLOT>& part = parts[hash >> 56];
        size_t& count = used[hash >> 56];
        if ((count + 1) * 20 > part.size() * 17) grow(part);
        for (size_t i = home(part, hash);; i = next(part, i)) {
            SLOT& slot = part[i];
            if (slot.line == 0) {
                slot = {key, line};
                count++;
                return 0;
            }
            if (slot.key == key) return slot.line;
        }
    }

    // Starts fetching the memory where `key` would be noted, for a note
    // that follows after other work. Inlined always: GCC takes a call of a
    // function that only prefetches for one without effect and drops it.
    [[gnu::always_inline]] void prefetch(const KEY& key) const {
        const uint64_t hash = hash_of(key);
        const std::vector<SLOT>& part = parts[hash >> 56];
        if (!part.empty()) __builtin_prefetch(&part[home(part, hash)]);
    }

  private:
    // The key's words mixed: every bit of the key moves the part and the
    // slot.
    static uint64_t hash_of(const KEY& key) {
        uint64_t h = 0;
        for (const uint32_t word : key) h = (h << 32 | h >> 32) ^ word;
        return mix64(h);
    }
    // Bits 24 to 55 of the hash scaled to the part's size, which need not be
    // a power of two.
    static size_t home(const std::vector<SLOT>& part, uint64_t hash) {
        return static_cast<size_t>((((hash >> 24) & 0xFFFFFFFFu) * part.size()) >> 32);
    }
    static size_t next(const std::vector<SLOT>& part, size_t i) { return i + 1 == part.size() ? 0 : i + 1; }

    void grow(std::vector<SLOT>& part) {
        std::vector<SLOT> old(part.empty() ? SMALLEST : part.size() + part.size() / 4, SLOT{});
        old.swap(part);
        for (const SLOT& slot : old) {
            if (slot.line == 0) continue;
            size_t i = home(part, hash_of(slot.key));
            while (part[i].line != 0) i = next(part, i);
            part[i] = slot;
        }
    }
};
