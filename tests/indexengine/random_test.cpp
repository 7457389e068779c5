// Randomised differential test of the whole engine against a sorted model of
// (key, position) pairs, with several handles walking the same file.
#include <algorithm>
#include <cctype>
#include <random>
#include <set>

#include "indexengine/block_format.h"
#include "tests/indexengine/ix_fixture.h"

namespace {

struct Model {
    IXCOMPARE compare;
    // Orders by key under the given comparison, then by signed position. Two entries are the same
    // when neither is less, so with a comparison that ignores case ("aB", 5) and ("Ab", 5) are one
    // entry, and count() finds either by the other.
    struct Less {
        IXCOMPARE compare;
        bool operator()(const std::pair<std::string, int32_t>& a, const std::pair<std::string, int32_t>& b) const {
            int r = compare(reinterpret_cast<const uint8_t*>(a.first.data()), static_cast<int16_t>(a.first.size()),
                            reinterpret_cast<const uint8_t*>(b.first.data()), static_cast<int16_t>(b.first.size()));
            if (r != 0) return r < 0;
            return a.second < b.second;
        }
    };
};

using Entry = std::pair<std::string, int32_t>;
using Set = std::set<Entry, Model::Less>;

// Pairs an engine handle with the place where the model expects its cursor. The entry is held as a
// copy, not as an iterator, so it outlives the erasure of its element; it has a meaning only while
// the state is IX_ON_ENTRY.
struct Walker {
    IXHANDLE* handle;
    // The model's view of the cursor: on an entry, before first, past end.
    int state = IX_BEFORE_FIRST;
    Entry at;
};

// Applies one random operation at a time to the engine and to a sorted set, and compares result,
// error class and cursor after it. Changes go through the main handle, while searches and walks
// use a randomly chosen walker, so cursors of other handles are in place when the tree changes
// under them. The seed fixes the whole sequence of draws, which makes a failing step repeatable.
class Differential {
public:
    Differential(uint32_t seed, int block_size, IXCOMPARE compare, bool default_compare)
        : rng_(seed), block_size_(block_size), compare_(compare), entries_(Model::Less{compare}),
          default_compare_(default_compare) {}

    // Lengths are weighted towards the edges: one key in ten is empty, one in ten has the greatest
    // length the block size allows, three in ten have one to three bytes, and the rest have up to
    // 40. The byte 0xE1 in the alphabet is above 0x7F, so a comparison that treated bytes as
    // signed would sort it before the letters and differ from byte_compare.
    std::string make_key() {
        int max_length = max_key_length(block_size_);
        std::uniform_int_distribution<int> shape(0, 9);
        int kind = shape(rng_);
        int length;
        if (kind == 0) length = 0;
        else if (kind == 1) length = max_length;
        else if (kind <= 4) length = std::uniform_int_distribution<int>(1, std::min(3, max_length))(rng_);
        else length = std::uniform_int_distribution<int>(0, std::min(max_length, 40))(rng_);
        std::string key(static_cast<size_t>(length), 'a');
        // Few distinct letters so that equal keys (also by case) abound.
        for (char& c : key) c = "aAbBcZ\xE1"[std::uniform_int_distribution<int>(0, 6)(rng_)];
        return key;
    }

    // Two draws in three pick a stored entry, so that deletions and duplicate insertions often
    // hit. An empty set must take the other path, since size() - 1 would wrap round. The narrow
    // range of positions, -3 to 40, makes new pairs collide with stored ones as well.
    Entry existing_or_new() {
        if (!entries_.empty() && std::uniform_int_distribution<int>(0, 2)(rng_) != 0) {
            auto it = entries_.begin();
            std::advance(it, std::uniform_int_distribution<size_t>(0, entries_.size() - 1)(rng_));
            return *it;
        }
        return {make_key(), std::uniform_int_distribution<int32_t>(-3, 40)(rng_)};
    }

    bool has_equal_key_neighbour(const Entry& e) const {
        // Whether an equal key exists anywhere (the leaf-local rule can only
        // refuse when one exists).
        auto it = entries_.lower_bound({e.first, INT32_MIN});
        // INT32_MIN sorts before every other position of the same key, so the lower bound is the
        // first entry of an equal key if there is one.
        return it != entries_.end() && compare_key(it->first, e.first) == 0;
    }

    int compare_key(const std::string& a, const std::string& b) const {
        return compare_(reinterpret_cast<const uint8_t*>(a.data()), static_cast<int16_t>(a.size()),
                        reinterpret_cast<const uint8_t*>(b.data()), static_cast<int16_t>(b.size()));
    }

    // The model cursor follows the engine's rules: after removal of its
    // entry it sits on the successor.
    void on_removed(const Entry& removed) {
        for (Walker& w : walkers_) {
            // Neither entry being less than the other is the test for equality here; comparing the
            // strings would miss a cursor whose key differs only in case.
            if (w.state != IX_ON_ENTRY || Model::Less{compare_}(w.at, removed) || Model::Less{compare_}(removed, w.at))
                continue;
            // With (a,1), (a,5) and (b,2) stored, removing (a,5) sends a cursor on it to (b,2),
            // and removing (b,2) sends one to past the end.
            auto next = entries_.upper_bound(removed);
            if (next == entries_.end()) w.state = IX_PAST_END;
            else w.at = *next;
        }
    }

    // Insertions may move entries into the left neighbour; a cursor on such
    // an entry ends on the entry that followed it. Every other cursor stays
    // on its entry. The model takes over the engine's cursor afterwards.
    void follow_insertion() {
        for (Walker& w : walkers_) {
            if (w.state != IX_ON_ENTRY) continue;
            int32_t position = 0;
            // The model knows nothing of leaf boundaries, so it can't predict which cursors move;
            // it asks the engine and checks only that the answer is plausible.
            int state = ix_current(w.handle, &position);
            if (state == IX_PAST_END) {
                w.state = IX_PAST_END;
                continue;
            }
            ASSERT_EQ(state, IX_ON_ENTRY);
            auto it = entries_.lower_bound({key_under_cursor(w.handle), position});
            ASSERT_TRUE(it != entries_.end() && it->second == position);
            // Staying put or moving forward is accepted, while an entry that sorts before the old
            // one is an error.
            ASSERT_FALSE(Model::Less{compare_}(*it, w.at)) << "a cursor moved backwards";
            w.at = *it;
        }
    }

    void expect_cursor(Walker& w, int result, int32_t position) {
        if (w.state == IX_ON_ENTRY) {
            ASSERT_EQ(result, IX_ON_ENTRY);
            ASSERT_EQ(position, w.at.second);
            std::string key = key_under_cursor(w.handle);
            ASSERT_EQ(compare_key(key, w.at.first), 0);
            // The engine stores equal keys once, so under the default comparison "Ab" inserted
            // next to "aB" may read back as "aB". Under byte_compare equal keys have equal bytes,
            // and the text must match exactly.
            if (!default_compare_) {
                ASSERT_EQ(key, w.at.first);
            }
        } else {
            ASSERT_EQ(result, w.state);
        }
    }

    void step(IXHANDLE* main) {
        // Out of 100 draws, 35 insert, 20 delete, 10 replace, 10 find by key, 5 find by key and
        // position, 10 step forward, 7 step back and 3 go to the last entry. Insertions outnumber
        // deletions, so the tree tends to grow.
        int op = std::uniform_int_distribution<int>(0, 99)(rng_);
        Walker& w = walkers_[std::uniform_int_distribution<size_t>(0, walkers_.size() - 1)(rng_)];
        int32_t position = 0;
        if (op < 35) {
            Entry e = existing_or_new();
            int duplicates = std::uniform_int_distribution<int>(0, 3)(rng_) != 0;
            int r = ix_insert(main, e.first.data(), static_cast<int16_t>(e.first.size()), e.second, duplicates);
            // A pair that is already stored is refused with 18 whatever the duplicates flag says,
            // so this case is tested before the refusal of equal keys.
            if (entries_.count(e)) {
                ASSERT_EQ(r, -1);
                ASSERT_EQ(ix_error, 18);
            } else if (r == -1) {
                ASSERT_EQ(ix_error, 17);
                ASSERT_EQ(duplicates, 0);
                // The check runs one way only: a refusal needs an equal key somewhere, but an
                // equal key need not lead to a refusal, because the engine looks only near the
                // insertion place.
                ASSERT_TRUE(has_equal_key_neighbour(e));
            } else {
                ASSERT_EQ(r, 1) << "insert, class " << ix_error << " site " << ix_error_site;
                // The new entry goes into the set first, because follow_insertion looks up each
                // cursor's entry there and a cursor may now stand on this one.
                entries_.insert(e);
                follow_insertion();
            }
        } else if (op < 55) {
            Entry e = existing_or_new();
            int r = ix_delete(main, e.first.data(), static_cast<int16_t>(e.first.size()), e.second);
            if (entries_.count(e)) {
                ASSERT_EQ(r, 1) << "delete, class " << ix_error << " site " << ix_error_site;
                on_removed(e);
                entries_.erase(e);
            } else {
                ASSERT_EQ(r, -1);
                // A missing entry is reported differently when the index holds nothing at all.
                ASSERT_EQ(ix_error, entries_.empty() ? 19 : 21);
            }
        } else if (op < 65) {
            Entry old_entry = existing_or_new();
            // One time in five the entry is replaced by itself, a case that independent draws
            // would seldom produce in a large set.
            Entry new_entry = std::uniform_int_distribution<int>(0, 4)(rng_) == 0 ? old_entry : existing_or_new();
            int duplicates = std::uniform_int_distribution<int>(0, 3)(rng_) != 0;
            bool same = !Model::Less{compare_}(old_entry, new_entry) && !Model::Less{compare_}(new_entry, old_entry);
            int r = ix_replace(main, old_entry.first.data(), static_cast<int16_t>(old_entry.first.size()),
                               old_entry.second, new_entry.first.data(), static_cast<int16_t>(new_entry.first.size()),
                               new_entry.second, duplicates);
            // Replacing an entry by itself changes no contents, and the result depends on the main
            // cursor. If that cursor is on some entry, the replaced one must exist; if it is
            // before the first or past the end, the call succeeds even for a missing entry.
            if (same) {
                Walker& m = walkers_[0];
                bool on_it = m.state == IX_ON_ENTRY && !Model::Less{compare_}(m.at, old_entry) &&
                             !Model::Less{compare_}(old_entry, m.at);
                if (m.state == IX_ON_ENTRY && !entries_.count(old_entry)) {
                    ASSERT_EQ(r, -1);
                    return;
                }
                ASSERT_EQ(r, 1);
                // A main cursor on the replaced entry still moves to the successor, as after a
                // deletion. Only this walker is adjusted; the others keep their places.
                if (on_it) {
                    auto next = entries_.upper_bound(old_entry);
                    if (next == entries_.end()) m.state = IX_PAST_END;
                    else m.at = *next;
                }
                return;
            }
            // The old entry must exist and the new one must not. A refusal changes neither the set
            // nor any cursor, so the model is left alone.
            if (!entries_.count(old_entry) || entries_.count(new_entry)) {
                ASSERT_EQ(r, -1);
                return;
            }
            if (r == -1) {
                ASSERT_EQ(ix_error, 17) << "site " << ix_error_site << " cache error " << cache_error;
                ASSERT_EQ(duplicates, 0);
                return;
            }
            ASSERT_EQ(r, 1) << "replace, class " << ix_error << " site " << ix_error_site;
            // The old entry goes before the new one arrives. In the reverse order a cursor on the
            // old entry could take the new one as its successor, which isn't there yet when the
            // deletion moves it.
            on_removed(old_entry);
            entries_.erase(old_entry);
            entries_.insert(new_entry);
            follow_insertion();
        } else if (op < 75) {
            std::string key = make_key();
            int r = ix_find(w.handle, key.data(), static_cast<int16_t>(key.size()), &position);
            // The first entry at or after the key, whatever its position.
            auto it = entries_.lower_bound({key, INT32_MIN});
            if (it == entries_.end()) {
                ASSERT_EQ(r, IX_PAST_END);
                // A search that finds nothing still moves the cursor, so the model has to follow
                // it even on this result.
                w.state = IX_PAST_END;
            } else {
                // A miss also lands on an entry, the first one with a greater key, and returns its
                // position.
                ASSERT_EQ(r, compare_key(it->first, key) == 0 ? IX_FOUND : IX_NOT_FOUND);
                ASSERT_EQ(position, it->second);
                w.state = IX_ON_ENTRY;
                w.at = *it;
            }
        } else if (op < 80) {
            Entry e = existing_or_new();
            // The position goes in as part of what is sought and comes back as that of the entry
            // reached.
            position = e.second;
            int r = ix_find_exact(w.handle, e.first.data(), static_cast<int16_t>(e.first.size()), &position);
            auto it = entries_.lower_bound(e);
            if (it == entries_.end()) {
                ASSERT_EQ(r, IX_PAST_END);
                w.state = IX_PAST_END;
            } else {
                bool exact = compare_key(it->first, e.first) == 0 && it->second == e.second;
                ASSERT_EQ(r, exact ? IX_FOUND : IX_NOT_FOUND);
                ASSERT_EQ(position, it->second);
                w.state = IX_ON_ENTRY;
                w.at = *it;
            }
        } else if (op < 90) {
            int r = ix_next(w.handle, &position);
            // Past the end has no branch, since a further step forward must leave the cursor
            // there.
            if (w.state == IX_BEFORE_FIRST) {
                if (entries_.empty()) w.state = IX_PAST_END;
                else w.state = IX_ON_ENTRY, w.at = *entries_.begin();
            } else if (w.state == IX_ON_ENTRY) {
                auto it = entries_.upper_bound(w.at);
                if (it == entries_.end()) w.state = IX_PAST_END;
                else w.at = *it;
            }
            expect_cursor(w, r, position);
        } else if (op < 97) {
            int r = ix_prev(w.handle, &position);
            if (w.state == IX_PAST_END) {
                if (entries_.empty()) w.state = IX_BEFORE_FIRST;
                else w.state = IX_ON_ENTRY, w.at = *entries_.rbegin();
            } else if (w.state == IX_ON_ENTRY) {
                // The cursor's own entry is in the set, so the lower bound finds it and the
                // element before it is the predecessor.
                auto it = entries_.lower_bound(w.at);
                if (it == entries_.begin()) w.state = IX_BEFORE_FIRST;
                else w.at = *std::prev(it);
            }
            expect_cursor(w, r, position);
        } else {
            int r = ix_last(w.handle, &position);
            // Going to the last entry of an empty index leaves the cursor before the first,
            // whereas a search there leaves it past the end.
            if (entries_.empty()) w.state = IX_BEFORE_FIRST;
            else w.state = IX_ON_ENTRY, w.at = *entries_.rbegin();
            expect_cursor(w, r, position);
        }
        // An operation that kept a block pinned would take a buffer from the small pool for good,
        // and later steps would fail far from the cause.
        ASSERT_EQ(cache_pinned_count(), 0);
    }

    void compare_all(IXHANDLE* h) {
        int32_t position;
        ASSERT_EQ(ix_last(h, &position) == IX_BEFORE_FIRST, entries_.empty());
        size_t seen = 0;
        // Walks back until the cursor is before the first entry, so that the forward pass below
        // starts at the beginning.
        while (ix_prev(h, &position) == IX_ON_ENTRY) {
        }
        for (const Entry& e : entries_) {
            ASSERT_EQ(ix_next(h, &position), IX_ON_ENTRY);
            ASSERT_EQ(position, e.second);
            ASSERT_EQ(compare_key(key_under_cursor(h), e.first), 0);
            ++seen;
        }
        // One step beyond the model's last entry shows that the file holds no extra ones.
        ASSERT_EQ(ix_next(h, &position), IX_PAST_END);
        ASSERT_EQ(seen, entries_.size());
    }

    void run(int steps, int handles, int buffers = 5) {
        ASSERT_EQ(ix_init(buffers, 512), 1);
        IXHANDLE* main = ix_create("R.IDX", default_compare_ ? nullptr : compare_, block_size_);
        ASSERT_NE(main, nullptr);
        // The main handle has to be the first walker, because step takes walkers_[0] for its
        // cursor in the replacement case.
        walkers_.push_back({main, IX_BEFORE_FIRST, {}});
        for (int i = 1; i < handles; ++i) walkers_.push_back({ix_open("R.IDX", default_compare_ ? nullptr : compare_), IX_BEFORE_FIRST, {}});
        for (int i = 0; i < steps; ++i) {
            step(main);
            // A fatal assertion leaves only the function it stands in, so step may return normally
            // after a failure in a helper. Without this test the run would go on with a model that
            // no longer matches.
            if (::testing::Test::HasFatalFailure()) {
                ADD_FAILURE() << "at step " << i;
                return;
            }
            // The check of the whole tree is made at every 500th step only, while results and
            // cursors are compared in between.
            if (i % 500 == 0) {
                ASSERT_EQ(check_message(main), "ok") << "at step " << i;
            }
        }
        ASSERT_EQ(check_message(main), "ok");
        for (Walker& w : walkers_) ASSERT_EQ(ix_close(w.handle), 1);
        // All handles are closed before this, so the reopened index shows what was written back
        // and not just what the open handles held.
        IXHANDLE* again = ix_open("R.IDX", default_compare_ ? nullptr : compare_);
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(check_message(again), "ok");
        compare_all(again);
        ASSERT_EQ(ix_close(again), 1);
        ASSERT_EQ(ix_shutdown(), 1);
    }

private:
    std::mt19937 rng_;
    int block_size_;
    IXCOMPARE compare_;
    Set entries_;
    bool default_compare_;
    std::vector<Walker> walkers_;
};

struct RandomCase {
    int block_size;
    bool default_compare;
    uint32_t seed;
    int steps;
    int buffers = 5;
};

class RandomTest : public IxTest, public ::testing::WithParamInterface<RandomCase> {};

TEST_P(RandomTest, MatchesModel) {
    const RandomCase& c = GetParam();
    SCOPED_TRACE("seed " + std::to_string(c.seed) + ", block size " + std::to_string(c.block_size));
    // The flag and the comparison must agree: the flag makes run pass null to the engine, and the
    // model then has to sort by the engine's default order.
    Differential d(c.seed, c.block_size, c.default_compare ? ix_default_compare : byte_compare, c.default_compare);
    d.run(c.steps, 3, c.buffers);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, RandomTest,
                         ::testing::Values(RandomCase{33, true, 1, 100000}, RandomCase{33, false, 2, 100000},
                                           RandomCase{64, true, 3, 100000}, RandomCase{64, false, 4, 100000},
                                           RandomCase{128, true, 5, 100000}, RandomCase{128, false, 6, 100000},
                                           RandomCase{512, true, 7, 100000}, RandomCase{512, false, 8, 100000},
                                           // a replacement whose deletion merges leaves next to an equal key
                                           RandomCase{33, true, 102, 100000},
                                           // deep trees in the smallest pool: every merge finds its buffers
                                           RandomCase{33, true, 11, 100000, 4}, RandomCase{64, false, 12, 100000, 4}),
                         [](const ::testing::TestParamInfo<RandomCase>& case_info) {
                             // The name has to be unique and may hold only letters, digits and
                             // underscores. The case with block size 33, seed 11 and 4 buffers
                             // becomes B33_default_seed11_4buffers.
                             std::string name(1, 'B');
                             name += std::to_string(case_info.param.block_size);
                             name += case_info.param.default_compare ? "_default_seed" : "_bytes_seed";
                             name += std::to_string(case_info.param.seed);
                             if (case_info.param.buffers != 5) name += "_" + std::to_string(case_info.param.buffers) + "buffers";
                             return name;
                         });

}  // namespace

namespace {

// Fixed runs that drive the two insertion paths most easily got wrong; each
// of them corrupts the tree when the step in question misbehaves.
//
// A separator that belongs before an inner node's leftmost child, placed
// after entries were pushed into the neighbours: the node must be searched
// again with the leftmost-child comparison, or the entry lands after the
// child it must precede.
TEST_F(IxTest, LeftmostChildEntryAfterShiftsKeepsOrder) {
    // The seed reaches this path only while make_key and step draw the same random numbers in the
    // same order. An added or dropped draw turns this into a different run, which may pass without
    // ever taking the path.
    Differential d(8, 512, byte_compare, false);
    d.run(9000, 3);
}

// Two additions in one restore of separators that both push entries into
// neighbours: the second must find the node's place in its parent again, or
// it removes another node's separator.
TEST_F(IxTest, SecondShiftInOneRestoreRemovesTheRightSeparator) {
    // Bound to the order of the random draws in the same way, and to the step count: a shorter run
    // may end before the case occurs.
    Differential d(6, 128, byte_compare, false);
    d.run(52000, 3);
}

}  // namespace
