// The block cache and the engine's cache sizing.
#include "tests/indexengine/ix_fixture.h"

#include <functional>
#include <map>
#include <random>

#include "indexengine/ix_errors.h"

namespace {

// Gives the tests helpers that write index files with known contents and read them back. Two kinds
// of test rely on them: a long random run that holds the cache against a small model after every
// step, and short cases that each fix one rule, such as pinning, deferred writes, failed detaches
// or block limits. Their checks need block contents that tell blocks apart: a fill byte in the
// plain files, a 32-bit stamp in the stamped ones.
class CacheTest : public IxTest {
public:
    // A file of `blocks` blocks, block n filled with byte n, the first two
    // bytes giving `size_word` (the block size unless a test says otherwise).
    void make_file(const char* name, int blocks, int block_size = 512, int size_word = -1) {
        std::vector<uint8_t> bytes;
        for (int b = 0; b < blocks; ++b) bytes.insert(bytes.end(), static_cast<size_t>(block_size), static_cast<uint8_t>(b));
        // Any negative size_word means "use block_size", so a word such as 0xFFFF has to be passed
        // as the positive int 65535.
        if (size_word < 0) size_word = block_size;
        // The size word is stored low byte first: 512 becomes 0x00, 0x02. These two bytes replace
        // the fill of block 0, so at least one block is needed.
        bytes[0] = static_cast<uint8_t>(size_word);
        bytes[1] = static_cast<uint8_t>(size_word >> 8);
        write_bytes(name, bytes);
    }
    // A file whose block n carries stamps[n] at STAMP_AT.
    void write_stamped(const char* name, const std::vector<uint32_t>& stamps, int block_size);
    std::vector<uint32_t> stamps_of(const char* name, int block_size) const;
};

// The cache as its rules state it, over a plain list walked end to end
// (index 0 is the least-recently-used end), with the files' blocks as stamps.
// A stamp is the 32-bit word at byte 4 of a block.
constexpr int STAMP_AT = 4;

// Copies the four bytes out instead of casting the pointer, so the data needs no particular
// alignment. Byte 4 also keeps the stamp clear of the size word in block 0.
uint32_t stamp_of(const uint8_t* data) {
    uint32_t stamp;
    std::memcpy(&stamp, data + STAMP_AT, sizeof stamp);
    return stamp;
}

// A buffer keeps its id for life while its index in the list changes with each use, so anything
// held between steps must be the id. A pinned buffer is never chosen for reuse or removal.
struct ModelBuffer {
    int id;
    int pins;
    int file;  // 0 or 1, -1 when empty
    int32_t block;
    bool dirty;
    uint32_t stamp;
};

// Order in `buffers` is the whole replacement policy: reuse starts at index 0 and use moves a
// buffer to the back. In `disk`, the index is the block number and the vector's size is the file's
// length in blocks.
struct CacheModel {
    std::vector<ModelBuffer> buffers;
    std::vector<uint32_t> disk[2];
    int16_t block_size[2];
    int next_id = 0;
    bool write_fails = false, read_fails = false;
    uint32_t reads = 0, writes = 0;
    int16_t error = 0;

    // Counts the call before looking at the fault, because a failed write is still a DOS call. A
    // write past the end grows the file, with stamp 0 in any gap: block 42 written to a 40-block
    // file makes 43 blocks, 40 and 41 reading as 0.
    bool write(int file, int32_t block, uint32_t stamp) {
        ++writes;
        // The assignment yields false, so one expression both reports the failure and uses up the
        // one-shot fault.
        if (write_fails) return write_fails = false;
        if (disk[file].size() <= static_cast<size_t>(block)) disk[file].resize(static_cast<size_t>(block) + 1, 0);
        disk[file][static_cast<size_t>(block)] = stamp;
        return true;
    }
    // A read at or past the end fails but is counted all the same, since the end is only noticed
    // by making the call.
    bool read(int file, int32_t block) {
        ++reads;
        if (read_fails) return read_fails = false;
        return static_cast<size_t>(block) < disk[file].size();
    }
    // Leaves id, pins and stamp alone. Clearing the dirty flag discards unwritten data, so a
    // caller that wants the data kept must write it first.
    static void empty(ModelBuffer& b) {
        b.file = -1;
        b.block = -1;
        b.dirty = false;
    }
    // Index of the buffer, moved to the most-recently-used end.
    int touch(int at) {
        // Erasing shifts every later buffer down by one, so old indexes and references are void
        // afterwards. With four buffers, touch(1) turns old index 2 into 1 and returns 3.
        ModelBuffer b = buffers[static_cast<size_t>(at)];
        buffers.erase(buffers.begin() + at);
        buffers.push_back(b);
        return static_cast<int>(buffers.size()) - 1;
    }
    int at_of(int id) const {
        for (size_t i = 0; i < buffers.size(); ++i)
            if (buffers[i].id == id) return static_cast<int>(i);
        return -1;
    }
    // At most one buffer holds a given block, because get and get_new both search before they take
    // another buffer; the direction of the walk does not change the answer.
    int find(int file, int32_t block) const {
        for (int i = static_cast<int>(buffers.size()) - 1; i >= 0; --i)
            if (buffers[static_cast<size_t>(i)].file == file && buffers[static_cast<size_t>(i)].block == block) return i;
        return -1;
    }
    // Picks the least recently used unpinned buffer, writing its block first if dirty. The buffer
    // comes back empty but still in its old place in the list.
    int victim() {
        for (size_t i = 0; i < buffers.size(); ++i) {
            ModelBuffer& b = buffers[i];
            if (b.pins != 0) continue;
            // A buffer whose write fails stays dirty and keeps its block, and the walk goes on to
            // the next candidate. One fault can therefore cost a second write and still end in
            // success, with error left at CACHE_IO for the caller to reset.
            if (b.dirty && !write(b.file, b.block, b.stamp)) {
                error = CACHE_IO;
                continue;
            }
            empty(b);
            return static_cast<int>(i);
        }
        // Replaces a CACHE_IO left by a failed write during the walk: finding no buffer at all is
        // what gets reported.
        error = CACHE_NO_BUFFER;
        return -1;
    }
    // The id of the buffer pinned, or -1.
    int get(int file, int32_t block) {
        error = CACHE_OK;
        int at = find(file, block);
        if (at < 0) {
            at = victim();
            if (at < 0) return -1;
            // The victim has already been emptied, so a failed read leaves it empty, unpinned and
            // not moved. The old block is gone from the cache even though the new one never
            // arrived.
            if (!read(file, block)) {
                error = CACHE_IO;
                return -1;
            }
            ModelBuffer& b = buffers[static_cast<size_t>(at)];
            b.file = file;
            b.block = block;
            b.dirty = false;
            b.stamp = disk[file][static_cast<size_t>(block)];
        }
        // Clears a CACHE_IO left when victim() passed over a buffer it could not write.
        error = CACHE_OK;
        ++buffers[static_cast<size_t>(at)].pins;
        return buffers[static_cast<size_t>(touch(at))].id;
    }
    // Makes a zeroed buffer for a block without reading the file. A cached but unpinned copy is
    // taken over where it is, and its unwritten changes are dropped, as victim() is not called for
    // it.
    int get_new(int file, int32_t block) {
        error = CACHE_OK;
        int at = find(file, block);
        // A block somebody has pinned cannot be started afresh under them, so the call is refused
        // even if other buffers are free.
        if (at >= 0 && buffers[static_cast<size_t>(at)].pins != 0) {
            error = CACHE_NO_BUFFER;
            return -1;
        }
        if (at < 0) at = victim();
        if (at < 0) return -1;
        error = CACHE_OK;
        ModelBuffer& b = buffers[static_cast<size_t>(at)];
        ++b.pins;
        b.file = file;
        b.block = block;
        // The new block starts clean, so it reaches the file only after a put; a plain release
        // leaves nothing to write.
        b.dirty = false;
        b.stamp = 0;
        return buffers[static_cast<size_t>(touch(at))].id;
    }
    int put(int id, bool write_now) {
        error = CACHE_OK;
        // The id must exist, as -1 would index outside the list. That holds for every pinned id,
        // since remove() takes buffers through victim(), which skips pinned ones.
        int at = at_of(id);
        ModelBuffer& b = buffers[static_cast<size_t>(at)];
        --b.pins;
        // The pin is already dropped here, so a failed put still unpins. It returns before the
        // dirty flag and the list position are changed, and both keep their former values.
        if (write_now && !write(b.file, b.block, b.stamp)) {
            error = CACHE_IO;
            return -1;
        }
        b.dirty = !write_now;
        touch(at);
        return 1;
    }
    // Unpins and counts as a use, but leaves the dirty flag alone: a block made dirty by an
    // earlier put still has to be written.
    void release(int id) {
        error = CACHE_OK;
        int at = at_of(id);
        --buffers[static_cast<size_t>(at)].pins;
        touch(at);
    }
    int flush(int file) {
        error = CACHE_OK;
        int result = 1;
        // Pinned buffers are flushed too, and a failure does not stop the loop. With three dirty
        // blocks and one fault there are three write calls, two blocks become clean, one stays
        // dirty and the result is -1.
        for (ModelBuffer& b : buffers) {
            if (b.file != file || !b.dirty) continue;
            if (write(file, b.block, b.stamp)) {
                b.dirty = false;
            } else {
                error = CACHE_IO;
                result = -1;
            }
        }
        return result;
    }
    // Detaching with nothing pinned: a flush, then every buffer of the file
    // forgets its block, written or not.
    int detach(int file) {
        int result = flush(file);
        for (ModelBuffer& b : buffers)
            if (b.file == file) empty(b);
        return result;
    }
    void add(int count) {
        // New buffers go in at the least-recently-used end, so they are taken before any buffer
        // with a block is given up. Adding three to an empty list gives the ids 2, 1, 0 from index
        // 0; ids are never used again.
        for (int i = 0; i < count; ++i) buffers.insert(buffers.begin(), ModelBuffer{next_id++, 0, -1, -1, false, 0});
    }
    std::vector<int> remove(int count) {
        error = CACHE_OK;
        std::vector<int> removed;
        for (int i = 0; i < count; ++i) {
            // Each removal goes through victim(), so dirty blocks are written before their buffer
            // disappears. The loop ends early when only pinned or unwritable buffers are left, and
            // then the error stays set.
            int at = victim();
            if (at < 0) break;
            removed.push_back(buffers[static_cast<size_t>(at)].id);
            buffers.erase(buffers.begin() + at);
        }
        // A full count is a success even if a write failed on the way and another buffer was
        // removed instead.
        if (static_cast<int>(removed.size()) == count) error = CACHE_OK;
        return removed;
    }
    int pins() const {
        int total = 0;
        for (const ModelBuffer& b : buffers) total += b.pins;
        return total;
    }
};
void CacheTest::write_stamped(const char* name, const std::vector<uint32_t>& stamps, int block_size) {
    std::vector<uint8_t> bytes(stamps.size() * static_cast<size_t>(block_size), 0);
    bytes[0] = static_cast<uint8_t>(block_size);
    bytes[1] = static_cast<uint8_t>(block_size >> 8);
    for (size_t b = 0; b < stamps.size(); ++b) std::memcpy(&bytes[b * static_cast<size_t>(block_size) + STAMP_AT], &stamps[b], 4);
    write_bytes(name, bytes);
}

std::vector<uint32_t> CacheTest::stamps_of(const char* name, int block_size) const {
    std::vector<uint8_t> bytes = file_bytes(name);
    // The division drops a partial block at the end, so only whole blocks are compared.
    std::vector<uint32_t> stamps(bytes.size() / static_cast<size_t>(block_size));
    for (size_t b = 0; b < stamps.size(); ++b) stamps[b] = stamp_of(&bytes[b * static_cast<size_t>(block_size)]);
    return stamps;
}
// Drives the cache and the model with the same random operations on two
// files of different block sizes, with write and read faults, buffers added
// and removed, and files detached and attached again; after every step the
// results, cache_error, the read and write calls made, the buffer returned
// and the data in it must agree, and at the end every block on disk.
class CacheDifferential {
public:
    CacheDifferential(CacheTest* test, uint32_t seed, int buffers) : test_(test), rng_(seed) {
        const char* names[2] = {"A.IDX", "B.IDX"};
        model_.block_size[0] = 512;
        model_.block_size[1] = 256;
        for (int f = 0; f < 2; ++f) {
            names_[f] = names[f];
            model_.disk[f].resize(INITIAL_BLOCKS);
            // Starting stamps tell both file and block: block 5 is 1005 in the first file and 2005
            // in the second. They stay below the 100000 where stamps written during the run begin.
            for (int32_t b = 0; b < INITIAL_BLOCKS; ++b) model_.disk[f][static_cast<size_t>(b)] = static_cast<uint32_t>(1000 * (f + 1) + b);
            test->write_stamped(names_[f], model_.disk[f], model_.block_size[f]);
        }
        cache_ = cache_create(512, buffers);
        model_.add(buffers);
        for (int f = 0; f < 2; ++f) files_[f] = cache_attach(names_[f], cache_);
    }

    void run(int steps) {
        ASSERT_NE(cache_, nullptr);
        // Stops at the first failed step, since after one difference the model and the cache no
        // longer share a state and later messages would mean nothing.
        for (step_ = 0; step_ < steps && !::testing::Test::HasFailure(); ++step_) one_step();
        // Every pin must go before the detach below, because the model's detach covers only files
        // with nothing pinned.
        for (const Held& h : held_) {
            cache_release(files_[h.file], h.data);
            model_.release(h.id);
        }
        for (int f = 0; f < 2; ++f) {
            model_.write_fails = false;
            EXPECT_EQ(cache_detach(files_[f]), model_.detach(f)) << where();
        }
        EXPECT_EQ(cache_destroy(cache_), 1);
        for (int f = 0; f < 2; ++f) {
            // Read only after the detaches, which flush the blocks still dirty; before that the
            // files may lag behind the cache.
            std::vector<uint32_t> on_disk = test_->stamps_of(names_[f], model_.block_size[f]);
            EXPECT_EQ(on_disk, model_.disk[f]) << where();
        }
    }

private:
    static constexpr int32_t INITIAL_BLOCKS = 40;
    // One entry stands for one pin, so a block fetched twice appears twice with the same data
    // pointer and id.
    struct Held {
        int file;
        uint8_t* data;
        int id;
    };

    std::string where() const { return "step " + std::to_string(step_); }
    // Gives 0 to n - 1, so n must be at least 1. All choices come from the seeded generator, which
    // makes a failing step repeatable.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // The buffer `id` of the model must be the same buffer every time.
    void same_buffer(int id, uint8_t* data) {
        auto known = pointer_of_.find(id);
        if (known != pointer_of_.end()) {
            EXPECT_EQ(known->second, data) << where() << ": model buffer " << id;
            return;
        }
        // An id seen for the first time must not share its memory with another known id; together
        // with the check above this keeps ids and pointers one to one.
        for (const auto& [other, pointer] : pointer_of_) EXPECT_NE(pointer, data) << where() << ": also model buffer " << other;
        pointer_of_[id] = data;
    }

    void pinned(int file, uint8_t* data, int id) {
        // Both sides must fail or both succeed. The assertion leaves only this helper; the loop in
        // run() then stops on the recorded failure.
        ASSERT_EQ(data == nullptr, id < 0) << where();
        if (!data) return;
        same_buffer(id, data);
        EXPECT_EQ(stamp_of(data), model_.buffers[static_cast<size_t>(model_.at_of(id))].stamp) << where();
        held_.push_back({file, data, id});
    }

    void unpin(bool changed, bool write_now) {
        size_t at = static_cast<size_t>(pick(static_cast<int>(held_.size())));
        Held h = held_[at];
        // The entry goes whatever the call returns, because even a put whose write fails gives up
        // its pin.
        held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(at));
        if (!changed) {
            EXPECT_EQ(cache_release(files_[h.file], h.data), 1) << where();
            model_.release(h.id);
            return;
        }
        // The step number makes each new stamp unique, for example 100007 at step 7, so a lost or
        // misplaced write shows up as a wrong value.
        uint32_t stamp = 100000 + static_cast<uint32_t>(step_);
        std::memcpy(h.data + STAMP_AT, &stamp, sizeof stamp);
        // The model must have the stamp before put(), which may write it to the model's disk at
        // once.
        model_.buffers[static_cast<size_t>(model_.at_of(h.id))].stamp = stamp;
        EXPECT_EQ(cache_put(files_[h.file], h.data, write_now ? 1 : 0), model_.put(h.id, write_now)) << where();
    }

    void reattach(int file) {
        // Skips the step while any block of the file is held, since the model has no rule for
        // detaching with pins.
        for (const Held& h : held_)
            if (h.file == file) return;
        EXPECT_EQ(cache_detach(files_[file]), model_.detach(file)) << where();
        files_[file] = cache_attach(names_[file], cache_);
        ASSERT_NE(files_[file], nullptr) << where();
        // Attaching costs one read, which the model does not make itself, so it is added by hand
        // to keep the call counts equal.
        ++model_.reads;
        model_.error = CACHE_OK;
    }

    void one_step() {
        int file = pick(2);
        // This is the first block past the file on disk. A block made by cache_get_new does not
        // move it until it has been written.
        int32_t end = static_cast<int32_t>(model_.disk[file].size());
        int kind = pick(100);
        // Reattaching, adding and removing run without faults; the attach read, for one, is only
        // counted in the model and could not fail there.
        bool may_fault = kind < 90;
        if (may_fault && pick(20) == 0) {
            dos_fault_arm(DOS_FAULT_WRITE, 1);
            model_.write_fails = true;
        }
        if (may_fault && pick(30) == 0) {
            dos_fault_arm(DOS_FAULT_READ, 1);
            model_.read_fails = true;
        }
        DOS_CALL_COUNTS before = dos_call_counts();
        uint32_t model_reads = model_.reads, model_writes = model_.writes;
        // Once more pins are held than there are buffers, the get kinds fall through to unpin,
        // which keeps the held list from growing without limit. With nothing held, the unpin kinds
        // fall through to a flush.
        bool holds_few = static_cast<int>(held_.size()) <= static_cast<int>(model_.buffers.size());
        if (kind < 40 && holds_few) {
            // The range includes `end` itself: with 40 blocks the choice is 0 to 40, and 40 tests
            // a read past the end unless that block is cached as a new one.
            int32_t block = static_cast<int32_t>(pick(static_cast<int>(end) + 1));
            pinned(file, cache_get(files_[file], block), model_.get(file, block));
        } else if (kind < 48 && holds_few) {
            pinned(file, cache_get_new(files_[file], end), model_.get_new(file, end));
        } else if (kind < 84 && !held_.empty()) {
            // Of five values, 0 and 1 release unchanged, 2 and 3 put without writing, and 4 puts
            // and writes at once.
            int how = pick(5);
            unpin(how >= 2, how == 4);
        } else if (kind < 90) {
            EXPECT_EQ(cache_flush(files_[file]), model_.flush(file)) << where();
        } else if (kind < 93) {
            reattach(file);
        } else if (kind < 97) {
            int count = 1 + pick(40);
            if (model_.buffers.size() + static_cast<size_t>(count) <= 300) {
                EXPECT_EQ(cache_add_buffers(cache_, count), count) << where();
                model_.add(count);
                model_.error = CACHE_OK;
            }
        } else {
            int count = 1 + pick(40);
            // Leaves at least five buffers: with 12, a count of 7 is carried out and 8 is skipped.
            if (model_.buffers.size() > static_cast<size_t>(count) + 4) {
                std::vector<int> removed = model_.remove(count);
                EXPECT_EQ(cache_remove_buffers(cache_, count), static_cast<int>(removed.size())) << where();
                // The memory of a removed buffer may be handed out again for a later one, so its
                // pointer must be forgotten or same_buffer would report a false clash.
                for (int id : removed) pointer_of_.erase(id);
            }
        }
        // A fault that this step did not use up must not reach the next one, so both sides are
        // disarmed together.
        dos_fault_clear();
        model_.write_fails = model_.read_fails = false;
        DOS_CALL_COUNTS after = dos_call_counts();
        EXPECT_EQ(cache_error, model_.error) << where();
        EXPECT_EQ(after.reads - before.reads, model_.reads - model_reads) << where();
        EXPECT_EQ(after.writes - before.writes, model_.writes - model_writes) << where();
        EXPECT_EQ(cache_pinned_count(), model_.pins()) << where();
    }

    CacheTest* test_;
    std::mt19937 rng_;
    CacheModel model_;
    BLOCKCACHE* cache_ = nullptr;
    BLOCKFILE* files_[2] = {nullptr, nullptr};
    const char* names_[2] = {nullptr, nullptr};
    std::vector<Held> held_;
    std::map<int, uint8_t*> pointer_of_;
    int step_ = 0;
};

TEST_F(CacheTest, BehavesAsTheListWalkingCacheDoes) {
    struct Case {
        uint32_t seed;
        int buffers;
    } cases[] = {{11, 4}, {12, 5}, {13, 37}, {14, 256}};
    // Four or five buffers for 80 starting blocks force constant reuse, while 256 can hold all of
    // them, so evicting and caching are both exercised.
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", " + std::to_string(c.buffers) + " buffers");
        CacheDifferential(this, c.seed, c.buffers).run(20000);
        if (HasFailure()) return;
    }
}

TEST_F(CacheTest, InitNormalisesCountAndSize) {
    struct Case {
        int count, size, buffers, buffer_size;
    } cases[] = {{0, 0, 5, 512}, {2, 20, 4, 512}, {6, 1024, 6, 1024}, {4, 26, 4, 26}};
    for (const Case& c : cases) {
        ASSERT_EQ(ix_init(c.count, c.size), 1);
        EXPECT_EQ(ix_buffer_count(), c.buffers);
        // ix_buffer_count itself leaves 21 in ix_last_op and ix_block_size leaves 22, so each
        // check has to follow its call directly.
        EXPECT_EQ(ix_last_op, 21);
        EXPECT_EQ(ix_block_size(), c.buffer_size);
        EXPECT_EQ(ix_last_op, 22);
        ASSERT_EQ(ix_shutdown(), 1);
        EXPECT_EQ(ix_block_size(), 0);
        EXPECT_EQ(ix_buffer_count(), 0);
    }
}

TEST_F(CacheTest, InitTwiceFailsAndKeepsTheCache) {
    ASSERT_EQ(ix_init(6, 512), 1);
    EXPECT_EQ(ix_init(5, 1024), -1);
    EXPECT_EQ(ix_error, 4);
    EXPECT_EQ(ix_error_site, 4);
    // Checked before the queries below, which would overwrite ix_last_op.
    EXPECT_EQ(ix_last_op, 1);
    EXPECT_EQ(ix_buffer_count(), 6);
    EXPECT_EQ(ix_block_size(), 512);
}

TEST_F(CacheTest, AddAndRemoveBuffers) {
    EXPECT_EQ(ix_add_buffers(3), 0);
    EXPECT_EQ(ix_error, 3);
    EXPECT_EQ(ix_remove_buffers(1), 0);
    EXPECT_EQ(ix_last_op, 24);
    ASSERT_EQ(ix_init(5, 512), 1);
    EXPECT_EQ(ix_add_buffers(3), 3);
    EXPECT_EQ(ix_buffer_count(), 8);
    // Only four of the eight buffers go although ten were asked for: removal stops at four left.
    // Starting from five, the last call likewise removes just one.
    EXPECT_EQ(ix_remove_buffers(10), 4);
    EXPECT_EQ(ix_buffer_count(), 4);
    ASSERT_EQ(ix_shutdown(), 1);
    ASSERT_EQ(ix_init(5, 512), 1);
    EXPECT_EQ(ix_remove_buffers(10), 1);
}

// A buffer's check mark belongs to the block it holds: it stays while the
// block is cached and is gone once the buffer takes another block.
TEST_F(CacheTest, CheckMarkGoesWithTheBlock) {
    make_file("F.IDX", 8);
    // With a single buffer, fetching block 4 is certain to push out block 3.
    BLOCKCACHE* cache = cache_create(512, 1);
    ASSERT_NE(cache, nullptr);
    BLOCKFILE* file = cache_attach("F.IDX", cache);
    ASSERT_NE(file, nullptr);
    uint8_t* data = cache_get(file, 3);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(cache_is_verified(data));
    cache_mark_verified(data);
    ASSERT_EQ(cache_release(file, data), 1);
    data = cache_get(file, 3);
    EXPECT_TRUE(cache_is_verified(data));
    ASSERT_EQ(cache_release(file, data), 1);
    data = cache_get(file, 4);  // the one buffer now holds block 4
    EXPECT_FALSE(cache_is_verified(data));
    ASSERT_EQ(cache_release(file, data), 1);
    data = cache_get(file, 3);
    EXPECT_FALSE(cache_is_verified(data));
    ASSERT_EQ(cache_release(file, data), 1);
    EXPECT_EQ(cache_detach(file), 1);
    EXPECT_EQ(cache_destroy(cache), 1);
}

TEST_F(CacheTest, PinsKeepABufferFromReuse) {
    make_file("F.IDX", 8);
    BLOCKCACHE* cache = cache_create(512, 4);
    ASSERT_NE(cache, nullptr);
    BLOCKFILE* file = cache_attach("F.IDX", cache);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->block_size, 512);
    uint8_t* first = cache_get(file, 3);
    uint8_t* again = cache_get(file, 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first[100], 3);
    EXPECT_EQ(cache_pinned_count(), 2);
    uint8_t* others[3];
    for (int b = 0; b < 3; ++b) ASSERT_NE(others[b] = cache_get(file, 4 + b), nullptr);
    // Every buffer is pinned now.
    EXPECT_EQ(cache_get(file, 7), nullptr);
    EXPECT_EQ(cache_error, 3);
    EXPECT_EQ(cache_release(file, first), 1);
    // Block 3 was fetched twice and released once, so one pin remains and its buffer is still not
    // available.
    EXPECT_EQ(cache_get(file, 7), nullptr);
    EXPECT_EQ(cache_release(file, again), 1);
    uint8_t* seventh = cache_get(file, 7);
    ASSERT_EQ(seventh, first);  // block 3's buffer was the only unpinned one
    EXPECT_EQ(seventh[100], 7);
    EXPECT_EQ(cache_release(file, seventh), 1);
    for (uint8_t* data : others) EXPECT_EQ(cache_release(file, data), 1);
    EXPECT_EQ(cache_pinned_count(), 0);
    EXPECT_EQ(cache_detach(file), 1);
    EXPECT_EQ(cache_destroy(cache), 1);
}

TEST_F(CacheTest, DirtyBlockIsWrittenWhenItsBufferIsReused) {
    make_file("F.IDX", 8);
    BLOCKCACHE* cache = cache_create(512, 4);
    BLOCKFILE* file = cache_attach("F.IDX", cache);
    uint8_t* data = cache_get(file, 2);
    data[10] = 0xAB;
    ASSERT_EQ(cache_put(file, data, 0), 1);
    EXPECT_EQ(file_bytes("F.IDX")[2 * 512 + 10], 2);
    // Blocks 3, 4 and 5 take the unused buffers and block 6 needs the one holding block 2, which
    // forces the write. The file is checked before the detach, so a flush cannot be what wrote it.
    for (int b = 3; b < 8; ++b) cache_release(file, cache_get(file, b));
    EXPECT_EQ(file_bytes("F.IDX")[2 * 512 + 10], 0xAB);
    EXPECT_EQ(cache_detach(file), 1);
    EXPECT_EQ(cache_destroy(cache), 1);
}

TEST_F(CacheTest, AttachRefusesBlocksLargerThanTheBuffers) {
    make_file("BIG.IDX", 2, 1024);
    BLOCKCACHE* cache = cache_create(512, 4);
    EXPECT_EQ(cache_attach("BIG.IDX", cache), nullptr);
    EXPECT_EQ(cache_error, 7);
    EXPECT_EQ(cache_attach("NONE.IDX", cache), nullptr);
    EXPECT_EQ(cache_error, 4);
    EXPECT_EQ(cache_destroy(cache), 1);
}

TEST_F(CacheTest, ReadBeyondTheEndAssignsNoBuffer) {
    make_file("F.IDX", 2);
    BLOCKCACHE* cache = cache_create(512, 4);
    BLOCKFILE* file = cache_attach("F.IDX", cache);
    EXPECT_EQ(cache_get(file, 2), nullptr);
    EXPECT_EQ(cache_error, 4);
    // Asked again on purpose: had the failed read left a buffer marked as holding block 2, this
    // call would find it and succeed.
    EXPECT_EQ(cache_get(file, 2), nullptr);
    EXPECT_EQ(cache_pinned_count(), 0);
    EXPECT_EQ(cache_detach(file), 1);
    EXPECT_EQ(cache_destroy(cache), 1);
}

TEST_F(CacheTest, StaleHandlesAreRefused) {
    make_file("F.IDX", 2);
    BLOCKCACHE* cache = cache_create(512, 4);
    BLOCKFILE* file = cache_attach("F.IDX", cache);
    ASSERT_EQ(cache_detach(file), 1);
    EXPECT_EQ(cache_get(file, 1), nullptr);
    EXPECT_EQ(cache_error, 8);
    EXPECT_EQ(cache_flush(file), -1);
    EXPECT_EQ(cache_error, 8);
    EXPECT_EQ(cache_destroy(cache), 1);
    EXPECT_EQ(cache_destroy(cache), -1);
    EXPECT_EQ(cache_error, 1);
}

// A failed flush at detach drops the file's dirty blocks: the next file may
// get the same DOS handle, and they must never land in it.
TEST_F(CacheTest, DetachAfterFailedFlushNeverWritesIntoTheNextFile) {
    make_file("A.IDX", 4);
    make_file("B.IDX", 4);
    BLOCKCACHE* cache = cache_create(512, 4);
    BLOCKFILE* a = cache_attach("A.IDX", cache);
    int16_t a_handle = a->file;
    uint8_t* data = cache_get(a, 1);
    std::memset(data + 16, 0xEE, 100);
    ASSERT_EQ(cache_put(a, data, 0), 1);
    dos_fault_arm(DOS_FAULT_WRITE, 1);
    EXPECT_EQ(cache_detach(a), -1);
    EXPECT_EQ(cache_error, 4);
    dos_fault_clear();
    BLOCKFILE* b = cache_attach("B.IDX", cache);
    ASSERT_NE(b, nullptr);
    // The reused handle is what gives the test its meaning; with a different one, a leftover dirty
    // block could not land in B.IDX.
    EXPECT_EQ(b->file, a_handle);
    EXPECT_EQ(cache_flush(b), 1);
    EXPECT_EQ(cache_detach(b), 1);
    EXPECT_EQ(cache_destroy(cache), 1);
    EXPECT_EQ(file_bytes("B.IDX")[512 + 16], 1);
    EXPECT_EQ(file_bytes("A.IDX")[512 + 16], 1);
}

// The pinned buffer forgets its block as well: a file that gets the same DOS
// handle next must read its own blocks, not find the old file's.
TEST_F(CacheTest, DetachWithAPinnedBufferFails) {
    make_file("F.IDX", 4);
    std::vector<uint8_t> other(4 * 512, 0x77);
    // Bytes 0x00, 0x02 are the size word 512, needed for the attach to accept a file otherwise
    // filled with 0x77.
    other[0] = 0x00;
    other[1] = 0x02;
    write_bytes("G.IDX", other);
    BLOCKCACHE* cache = cache_create(512, 4);
    BLOCKFILE* file = cache_attach("F.IDX", cache);
    int16_t handle = file->file;
    uint8_t* data = cache_get(file, 1);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(cache_detach(file), -1);
    EXPECT_EQ(cache_error, 6);
    BLOCKFILE* next = cache_attach("G.IDX", cache);
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(next->file, handle);
    uint8_t* block = cache_get(next, 1);
    ASSERT_NE(block, nullptr);
    // The first buffer is still pinned, so the new file must get another one.
    EXPECT_NE(block, data);
    EXPECT_EQ(block[100], 0x77);
    EXPECT_EQ(cache_release(next, block), 1);
    EXPECT_EQ(cache_detach(next), 1);
    EXPECT_EQ(cache_destroy(cache), 1);
}

// What each step costs in DOS calls: nothing for a cached block, one seek and
// one read for a block that is not, and one seek and one write for each
// block written.
TEST_F(CacheTest, DosCallsPerStep) {
    make_file("F.IDX", 8);
    BLOCKCACHE* cache = cache_create(512, 4);
    BLOCKFILE* file = cache_attach("F.IDX", cache);
    uint8_t* held = nullptr;
    // The steps run in order and build on each other, passing `held` along. After the pool is
    // filled, block 1 is both dirty and least recently used, so fetching block 5 costs a seek and
    // write for it plus a seek and read: 2, 1, 1.
    struct Step {
        const char* what;
        std::function<void()> run;
        uint32_t seeks, reads, writes;
    } steps[] = {
        {"get of an uncached block", [&] { held = cache_get(file, 1); }, 1, 1, 0},
        {"release", [&] { cache_release(file, held); }, 0, 0, 0},
        {"get of a cached block", [&] { held = cache_get(file, 1); }, 0, 0, 0},
        {"put without writing", [&] { cache_put(file, held, 0); }, 0, 0, 0},
        {"three more blocks fill the pool",
         [&] {
             for (int32_t b = 2; b <= 4; ++b) cache_release(file, cache_get(file, b));
         },
         3, 3, 0},
        {"get that reuses the dirty buffer", [&] { held = cache_get(file, 5); }, 2, 1, 1},
        {"put written at once", [&] { cache_put(file, held, 1); }, 1, 0, 1},
        {"flush with nothing dirty", [&] { cache_flush(file); }, 0, 0, 0},
        {"get of a new block", [&] { held = cache_get_new(file, 8); }, 0, 0, 0},
        {"put of the new block, not written", [&] { cache_put(file, held, 0); }, 0, 0, 0},
        {"flush with one dirty block", [&] { cache_flush(file); }, 1, 0, 1},
    };
    for (const Step& step : steps) {
        DOS_CALL_COUNTS before = dos_call_counts();
        step.run();
        DOS_CALL_COUNTS after = dos_call_counts();
        EXPECT_EQ(cache_error, CACHE_OK) << step.what;
        EXPECT_EQ(after.seeks - before.seeks, step.seeks) << step.what;
        EXPECT_EQ(after.reads - before.reads, step.reads) << step.what;
        EXPECT_EQ(after.writes - before.writes, step.writes) << step.what;
    }
    EXPECT_EQ(cache_detach(file), 1);
    EXPECT_EQ(cache_destroy(cache), 1);
}

// A size word with its top bit set is a size far beyond any buffer, not a
// negative one: taken as negative, every block read would overrun its buffer.
TEST_F(CacheTest, SizeWordWithTheTopBitSetIsTooLarge) {
    // As signed 16-bit values these are -1, -32768 and -32256. The last is 512 with the top bit
    // added.
    for (int size_word : {0xFFFF, 0x8000, 0x8200}) {
        SCOPED_TRACE(size_word);
        make_file("F.IDX", 8, 512, size_word);
        ASSERT_EQ(ix_init(5, 512), 1);
        BLOCKCACHE* cache = cache_create(512, 4);
        EXPECT_EQ(cache_attach("F.IDX", cache), nullptr);
        EXPECT_EQ(cache_error, CACHE_BLOCK_TOO_BIG);
        EXPECT_EQ(cache_destroy(cache), 1);
        EXPECT_EQ(ix_open("F.IDX", nullptr), nullptr);
        EXPECT_EQ(ix_error, IXE_BLOCK_SIZE);
        ASSERT_EQ(ix_shutdown(), 1);
    }
}

// Block offsets past what a DOS file position can hold fail; they never wrap
// round onto the offset of a block that exists.
TEST_F(CacheTest, BlocksBeyondTheReachOfAFilePositionFail) {
    make_file("F.IDX", 4);
    int handle = dos_open("F.IDX");
    ASSERT_GE(handle, 0);
    uint8_t data[512];
    // At 512 bytes a block, 4194304 starts at 2^31, one past the largest signed 32-bit position.
    // Block 8388609 starts at 2^32 + 512, which cut to 32 bits would be 512, the start of block 1.
    for (int32_t block : {int32_t{-1}, int32_t{4194304}, int32_t{8388609}, INT32_MAX}) {
        SCOPED_TRACE(block);
        // Refilled on each pass, so that the check after the read shows the failed call left the
        // buffer untouched.
        std::memset(data, 0x55, sizeof data);
        EXPECT_EQ(block_read(static_cast<int16_t>(handle), block, 512, data), -1);
        EXPECT_EQ(data[100], 0x55);
        EXPECT_EQ(block_write(static_cast<int16_t>(handle), block, 512, data), -1);
    }
    dos_close(handle);
    std::vector<uint8_t> bytes = file_bytes("F.IDX");
    ASSERT_EQ(bytes.size(), 4u * 512);
    // A write that wrapped round would have put 0x55 here, in block 1.
    EXPECT_EQ(bytes[512 + 100], 1);
    BLOCKCACHE* cache = cache_create(512, 4);
    BLOCKFILE* file = cache_attach("F.IDX", cache);
    EXPECT_EQ(cache_get(file, 8388609), nullptr);
    EXPECT_EQ(cache_error, CACHE_IO);
    EXPECT_EQ(cache_detach(file), 1);
    EXPECT_EQ(cache_destroy(cache), 1);
}

}  // namespace
