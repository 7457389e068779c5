// The positions an insertion remembers for runs of rising keys only save
// comparisons: a file filled through one handle, which follows its runs,
// holds the same bytes as one filled by a fresh handle for every key, which
// has nothing to follow, whatever the order of the keys.
#include <algorithm>
#include <random>

#include "indexengine/ix_internal.h"
#include "tests/indexengine/ix_fixture.h"

namespace {

struct KEYED {
    std::string key;
    int32_t position;
};

int comparisons = 0;

int counting_compare(const uint8_t* a, int16_t a_length, const uint8_t* b, int16_t b_length) {
    comparisons++;
    return ix_default_compare(a, a_length, b, b_length);
}

// 20-byte keys: a 512-byte leaf holds about twenty, so a few thousand keys
// split leaves and inner nodes on every run's path.
std::string key_of(const std::string& run, int i) {
    std::string digits = std::to_string(100000 + i);
    return run + digits + std::string(20 - run.size() - digits.size(), '.');
}

// `runs` rising runs taken in turn, `per_run` keys each.
std::vector<KEYED> interleaved_runs(int runs, int per_run) {
    std::vector<KEYED> keys;
    for (int i = 0; i < per_run; i++)
        for (int r = 0; r < runs; r++)
            keys.push_back({key_of(std::string(1, static_cast<char>('a' + 3 * r)), i), r * per_run + i});
    return keys;
}

std::vector<KEYED> rising(int count) { return interleaved_runs(1, count); }

std::vector<KEYED> falling(int count) {
    std::vector<KEYED> keys = rising(count);
    std::reverse(keys.begin(), keys.end());
    return keys;
}

std::vector<KEYED> in_no_order(int count, uint32_t seed) {
    std::vector<KEYED> keys = rising(count);
    std::mt19937 random(seed);
    std::shuffle(keys.begin(), keys.end(), random);
    return keys;
}

// An index on a field of few values: equal keys, each with rising positions
// (the entries of one key are ordered by position).
std::vector<KEYED> few_values_rising_positions(int count) {
    std::vector<KEYED> keys;
    for (int i = 0; i < count; i++) keys.push_back({std::string(1, static_cast<char>('1' + i % 3)), i});
    return keys;
}

// Rising keys, every tenth one at the front instead: runs broken again and
// again, the remembered positions gone stale.
std::vector<KEYED> rising_with_strays(int count) {
    std::vector<KEYED> keys;
    for (int i = 0; i < count; i++) keys.push_back({key_of(i % 10 == 9 ? "a" : "m", i), i});
    return keys;
}

class InsertHintsTest : public IxTest {
protected:
    void SetUp() override {
        IxTest::SetUp();
        ASSERT_EQ(ix_init(8, 512), 1);
    }

    // Fills `name` with the keys through one handle, or with a handle of its
    // own for every key; the comparisons made are counted.
    std::vector<uint8_t> filled(const char* name, const std::vector<KEYED>& keys, bool one_handle) {
        comparisons = 0;
        IXHANDLE* h = ix_create(name, counting_compare, 0);
        EXPECT_NE(h, nullptr);
        for (const KEYED& k : keys) {
            if (!one_handle) {
                EXPECT_EQ(ix_close(h), 1);
                h = ix_open(name, counting_compare);
                EXPECT_NE(h, nullptr);
            }
            EXPECT_EQ(insert_text(h, k.key, k.position), 1) << k.key << " at " << k.position;
        }
        EXPECT_EQ(check_message(h), "ok");
        height = h->file->height;
        EXPECT_EQ(ix_close(h), 1);
        return file_bytes(name);
    }
    int height = 0;
};

struct HINT_CASE {
    const char* name;
    std::vector<KEYED> keys;
    // The runs are followed: fewer comparisons than a search every time.
    // Otherwise trying what the handle remembers costs next to nothing.
    bool followed;
};

TEST_F(InsertHintsTest, OneHandleWritesTheSameFileAsAFreshHandlePerKey) {
    const uint32_t seed = 20270105;
    const HINT_CASE cases[] = {
        {"rising keys", rising(3000), true},
        {"falling keys", falling(3000), false},
        {"keys in no order", in_no_order(3000, seed), false},
        {"three interleaved runs", interleaved_runs(3, 1000), true},
        {"more interleaved runs than the handle follows", interleaved_runs(7, 400), false},
        {"equal keys with rising positions", few_values_rising_positions(3000), true},
        {"rising keys with strays", rising_with_strays(3000), false},
    };
    for (const HINT_CASE& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
        const std::vector<uint8_t> followed = filled("ONE.IDX", c.keys, true);
        const int followed_comparisons = comparisons;
        const int followed_height = height;
        const std::vector<uint8_t> searched = filled("EACH.IDX", c.keys, false);
        // Splits of leaves and of inner nodes on the way.
        EXPECT_GE(followed_height, 3);
        EXPECT_TRUE(followed == searched);
        if (c.followed) {
            EXPECT_LT(followed_comparisons, comparisons * 19 / 20);
        } else {
            EXPECT_LT(followed_comparisons, comparisons * 21 / 20);
        }
    }
}

// A key equal to the remembered neighbour is left to the search, which
// refuses it where duplicates are refused, or places it after its equals.
TEST_F(InsertHintsTest, AnEqualKeyOnARunIsSearched) {
    IXHANDLE* h = ix_create("I.IDX", nullptr, 0);
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 500; i++) ASSERT_EQ(insert_text(h, key_of("k", i), i, 0), 1);
    EXPECT_EQ(insert_text(h, key_of("k", 499), 1000, 0), -1);
    EXPECT_EQ(ix_error, IXE_DUPLICATE);
    ASSERT_EQ(insert_text(h, key_of("k", 499), 1000, 1), 1);
    EXPECT_EQ(insert_text(h, key_of("k", 499), 1000, 1), -1);
    EXPECT_EQ(ix_error, IXE_EXISTS);
    ASSERT_EQ(insert_text(h, key_of("k", 500), 500, 0), 1);
    EXPECT_EQ(check_message(h), "ok");
    int32_t position = 0;
    ASSERT_EQ(ix_last(h, &position), 1);
    EXPECT_EQ(position, 500);
    ASSERT_EQ(ix_prev(h, &position), 1);
    EXPECT_EQ(position, 1000);
    ASSERT_EQ(ix_prev(h, &position), 1);
    EXPECT_EQ(position, 499);
}

}  // namespace
