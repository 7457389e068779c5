// The default key comparison and the pair comparison give exactly the results
// of a plain model that applies the ordering rules one byte at a time, on
// every input: the word-at-a-time and table shortcuts of the engine's version
// must never change an answer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "indexengine/ix_internal.h"

namespace {

// The model: the rules as written, byte by byte.
uint8_t model_fold(uint8_t byte) { return byte >= 0x61 && byte <= 0x7A ? static_cast<uint8_t>(byte - 0x20) : byte; }

int model_compare(const uint8_t* a, int16_t a_length, const uint8_t* b, int16_t b_length) {
    if (a_length <= 0) return b_length <= 0 ? 0 : -1;
    if (b_length <= 0) return 1;
    int common = a_length < b_length ? a_length : b_length;
    for (int i = 0; i < common; ++i) {
        uint8_t x = model_fold(a[i]), y = model_fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a_length == b_length) return 0;
    return a_length < b_length ? -1 : 1;
}

int model_compare_pair(IXHANDLE* handle, const IXKEY* pair, const uint8_t* node, int i) {
    int r = handle->compare(pair->key, pair->length, entry_key(node, i),
                            static_cast<int16_t>(entry_key_length(node, i)));
    if (r != 0) return r < 0 ? -1 : 1;
    int32_t stored = entry_position(node, i);
    if (pair->position == stored) return 0;
    return pair->position < stored ? -1 : 1;
}

// The longest key the generators make; a slot holds a few bytes more.
constexpr size_t LONGEST = 40;

// Holds a key so that it ends at the end of its own heap block: a read past
// the key's last byte lands in the sanitizer's red zone.
struct KEYSLOT {
    std::vector<uint8_t> block = std::vector<uint8_t>(LONGEST + 8);
    const uint8_t* hold(const std::string& key) {
        uint8_t* at = block.data() + block.size() - key.size();
        std::copy(key.begin(), key.end(), at);
        return at;
    }
};

std::string hex(const std::string& key) {
    std::string text;
    char digits[4];
    for (unsigned char c : key) {
        std::snprintf(digits, sizeof digits, "%02X ", c);
        text += digits;
    }
    return "[" + text + "]";
}

// Compares the engine's result with the model's; on a difference returns a
// description of the case, else an empty string.
std::string difference(KEYSLOT& slot_a, KEYSLOT& slot_b, const std::string& a, const std::string& b) {
    const uint8_t* pa = slot_a.hold(a);
    const uint8_t* pb = slot_b.hold(b);
    auto la = static_cast<int16_t>(a.size()), lb = static_cast<int16_t>(b.size());
    int expected = model_compare(pa, la, pb, lb);
    int actual = ix_default_compare(pa, la, pb, lb);
    if (actual == expected) return {};
    return hex(a) + " vs " + hex(b) + ": " + std::to_string(actual) + ", model " + std::to_string(expected);
}

// Every key of up to two bytes over the alphabet, the empty key first.
std::vector<std::string> short_keys(const std::string& alphabet) {
    std::vector<std::string> keys{""};
    for (char x : alphabet) {
        keys.push_back(std::string(1, x));
        for (char y : alphabet) keys.push_back(std::string{x, y});
    }
    return keys;
}

TEST(CompareEquivalenceTest, EveryPairOfSingleBytes) {
    KEYSLOT sa, sb;
    int failures = 0;
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y) {
            std::string d = difference(sa, sb, std::string(1, static_cast<char>(x)), std::string(1, static_cast<char>(y)));
            if (!d.empty() && failures++ < 10) ADD_FAILURE() << d;
        }
    EXPECT_EQ(failures, 0);
}

TEST(CompareEquivalenceTest, EveryPairOfShortKeysOverTheFoldingBoundaries) {
    // NUL, the bytes around both letter ranges, the letters' ends and middles,
    // and high bytes (among them the upper-case images of letters plus 0x80).
    const std::string alphabet("\x00\x01\x3F\x40\x41\x4D\x5A\x5B\x5F\x60\x61\x6D\x7A\x7B\x7F\x80\xC1\xDA\xE1\xFA\xFF", 21);
    const std::vector<std::string> keys = short_keys(alphabet);
    KEYSLOT sa, sb;
    int failures = 0;
    for (const std::string& a : keys)
        for (const std::string& b : keys) {
            std::string d = difference(sa, sb, a, b);
            if (!d.empty() && failures++ < 10) ADD_FAILURE() << d;
        }
    EXPECT_EQ(failures, 0);
}

TEST(CompareEquivalenceTest, NegativeLengthsCountAsEmpty) {
    const uint8_t bytes[] = {'a', 'b'};
    const int16_t lengths[] = {INT16_MIN, -1, 0, 1, 2};
    for (int16_t la : lengths)
        for (int16_t lb : lengths)
            EXPECT_EQ(ix_default_compare(bytes, la, bytes + 1, lb), model_compare(bytes, la, bytes + 1, lb))
                << la << " vs " << lb;
}

// Keys of every length up to three eight-byte words, against copies that
// differ at one or two places (a case-only difference, which must be passed
// over, then any other) at every offset inside and across the words.
TEST(CompareEquivalenceTest, DifferencesAtEveryOffset) {
    struct Change {
        const char* name;
        char (*apply)(char);
    } changes[] = {
        {"case", [](char c) { return static_cast<char>(c ^ 0x20); }},
        {"higher", [](char c) { return static_cast<char>(c + 1); }},
        {"lower", [](char c) { return static_cast<char>(c - 1); }},
        {"high bit", [](char c) { return static_cast<char>(c | 0x80); }},
        {"nul", [](char) { return '\0'; }},
    };
    KEYSLOT sa, sb;
    int failures = 0;
    for (size_t length = 1; length <= 24; ++length) {
        std::string base;
        for (size_t i = 0; i < length; ++i) base += static_cast<char>((i % 2 ? 'a' : 'M') + i % 13);
        for (size_t first = 0; first < length; ++first)
            for (size_t second = first; second < length; ++second)
                for (const Change& before : changes)
                    for (const Change& after : changes) {
                        std::string other = base;
                        other[first] = before.apply(other[first]);
                        other[second] = after.apply(other[second]);
                        for (const std::string& b : {other, other.substr(0, second), other + "q"}) {
                            std::string d = difference(sa, sb, base, b);
                            if (d.empty()) d = difference(sa, sb, b, base);
                            if (!d.empty() && failures++ < 10)
                                ADD_FAILURE() << before.name << " at " << first << ", " << after.name << " at "
                                              << second << ": " << d;
                        }
                    }
    }
    EXPECT_EQ(failures, 0);
}

// A small fast generator (splitmix64), so that millions of pairs take
// little time even in a sanitizer build.
struct RANDOM {
    uint64_t state;
    uint64_t word() {
        uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(word() >> 32) % n; }
};

// A random key of 0 to 40 bytes drawn from one of several byte sources:
// any byte, the letters and their neighbours, or a tiny alphabet so that
// long shared prefixes are common. Bytes are taken eight to a word.
void random_key(RANDOM& rng, std::string& key) {
    static const char tiny[] = {'a', 'A', 'b', '\0'};
    key.resize(rng.below(LONGEST + 1));
    uint32_t source = rng.below(3);
    char* bytes = key.data();
    uint64_t bits = 0;
    for (size_t i = 0; i < key.size(); ++i, bits >>= 8) {
        if (i % 8 == 0) bits = rng.word();
        auto byte = static_cast<uint8_t>(bits);
        if (source == 0) bytes[i] = static_cast<char>(byte);
        else if (source == 1) bytes[i] = static_cast<char>(0x3E + byte % 0x44);
        else bytes[i] = tiny[byte % 4];
    }
}

// A second key related to the first: equal, its case changed, a prefix,
// extended, changed at one place, or unrelated.
void related_key(RANDOM& rng, const std::string& a, std::string& b) {
    b = a;
    switch (rng.below(6)) {
    case 0:
        break;
    case 1:
        for (char& c : b)
            if (rng.below(2) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c = static_cast<char>(c ^ 0x20);
        break;
    case 2:
        b.resize(rng.below(static_cast<uint32_t>(a.size()) + 1));
        break;
    case 3:
        while (b.size() < LONGEST && rng.below(4)) b += static_cast<char>(rng.below(256));
        break;
    case 4:
        if (!b.empty()) b[rng.below(static_cast<uint32_t>(b.size()))] = static_cast<char>(rng.below(256));
        break;
    default:
        random_key(rng, b);
    }
}

TEST(CompareEquivalenceTest, MillionsOfRandomPairs) {
    const uint64_t seeds[] = {1, 7, 4242, 20261218};
    KEYSLOT sa, sb;
    std::string a, b;
    for (uint64_t seed : seeds) {
        RANDOM rng{seed};
        for (int n = 0; n < 500000; ++n) {
            random_key(rng, a);
            related_key(rng, a, b);
            if (rng.below(2)) std::swap(a, b);
            std::string d = difference(sa, sb, a, b);
            if (!d.empty()) {
                ADD_FAILURE() << "seed " << seed << " pair " << n << ": " << d;
                break;
            }
        }
    }
}

// Two comparisons given to handles: the default, and one that answers with
// values other than -1 and 1 (the first-byte difference), to show that the
// pair comparison still gives exactly -1, 0 or 1.
int first_byte_difference(const uint8_t* a, int16_t a_length, const uint8_t* b, int16_t b_length) {
    int x = a_length > 0 ? a[0] : -1, y = b_length > 0 ? b[0] : -1;
    return x - y;
}

TEST(CompareEquivalenceTest, PairOrderIsKeyThenSignedPosition) {
    const std::vector<std::string> keys{"", "ab", "abc", "ABC", "abd", std::string("ab\0", 3), "abcdefghijk",
                                        "ABCDEFGHIJK"};
    const int32_t positions[] = {INT32_MIN, -1, 0, 1, 7, 100, INT32_MAX};
    // One leaf holding every (key, position) entry; key bytes are placed one
    // after another past the entry table, as compare_pair reads them only
    // through the entries' offsets and lengths.
    const int entries = static_cast<int>(keys.size() * std::size(positions));
    std::vector<uint8_t> node(4096);
    init_leaf(node.data(), static_cast<int>(node.size()), 0, 0);
    set_count(node.data(), entries);
    int offset = NODE_HEADER + entries * LEAF_ENTRY, i = 0;
    for (const std::string& key : keys) {
        std::copy(key.begin(), key.end(), node.begin() + offset);
        for (int32_t position : positions) {
            set_entry_key(node.data(), i, offset, static_cast<int>(key.size()));
            set_entry_position(node.data(), i++, position);
        }
        offset += static_cast<int>(key.size());
    }
    set_key_start(node.data(), NODE_HEADER + entries * LEAF_ENTRY);
    for (IXCOMPARE compare : {&ix_default_compare, &first_byte_difference}) {
        IXHANDLE handle{};
        handle.compare = compare;
        KEYSLOT slot;
        for (const std::string& key : keys)
            for (int32_t position : positions) {
                IXKEY pair{slot.hold(key), static_cast<int16_t>(key.size()), position, 0, 0};
                for (int e = 0; e < entries; ++e)
                    EXPECT_EQ(compare_pair(&handle, &pair, node.data(), e),
                              model_compare_pair(&handle, &pair, node.data(), e))
                        << hex(key) << "/" << position << " vs entry " << e
                        << (compare == &ix_default_compare ? " (default)" : " (first byte)");
            }
    }
}

}  // namespace
