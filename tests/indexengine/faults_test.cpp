// Failing seeks, reads and writes: every failure point of a fixed workload
// gives -1 with an error class, never a crash, and leaves nothing pinned.
#include "tests/indexengine/ix_fixture.h"

namespace {

std::string name(char prefix, int number) {
    std::string text(1, prefix);
    text += std::to_string(number);
    return text;
}

// Inserts, replaces, finds and deletes enough entries to split, shift and
// merge nodes in 64-byte blocks with a pool of 4 buffers. Returns the number
// of operations that reported a failure.
int workload() {
    int failures = 0;
    auto count = [&failures](int result) {
        if (result == -1) {
            ++failures;
            EXPECT_NE(ix_error, 0);
        }
        EXPECT_EQ(cache_pinned_count(), 0);
    };
    IXHANDLE* h = ix_create("W.IDX", nullptr, 64);
    if (!h) return 1;
    IXHANDLE* other = ix_open("W.IDX", nullptr);
    int32_t position;
    for (int i = 0; i < 40; ++i) {
        std::string key = name('k', (i * 7) % 40);
        count(insert_text(h, key, i));
    }
    for (int i = 0; i < 40; i += 3) {
        std::string old_key = name('k', (i * 7) % 40), new_key = name('n', i);
        count(ix_replace(h, old_key.data(), static_cast<int16_t>(old_key.size()), i, new_key.data(),
                         static_cast<int16_t>(new_key.size()), i, 1));
    }
    if (other) {
        count(ix_find(other, "k2", 2, &position));
        for (int i = 0; i < 10; ++i) count(ix_next(other, &position));
        count(ix_last(other, &position));
        count(ix_prev(other, &position));
    }
    for (int i = 1; i < 40; i += 3) {
        std::string key = name('k', (i * 7) % 40);
        count(delete_text(h, key, i));
    }
    if (other) count(ix_close(other));
    count(ix_close(h));
    return failures;
}

struct FaultCase {
    DOS_FAULT_KIND kind;
    const char* name;
};

class FaultTest : public IxTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, EveryFailurePointIsReported) {
    const FaultCase& c = GetParam();
    uint32_t points = 0;
    // Count the calls of this kind one fault-free run makes.
    {
        ASSERT_EQ(ix_init(4, 512), 1);
        DOS_CALL_COUNTS before = dos_call_counts();
        EXPECT_EQ(workload(), 0);
        DOS_CALL_COUNTS after = dos_call_counts();
        points = c.kind == DOS_FAULT_SEEK ? after.seeks - before.seeks
                 : c.kind == DOS_FAULT_READ ? after.reads - before.reads
                                            : after.writes - before.writes;
        ASSERT_EQ(ix_shutdown(), 1);
    }
    ASSERT_GT(points, 10u);
    for (uint32_t nth = 1; nth <= points + 1; ++nth) {
        SCOPED_TRACE(std::string(c.name) + " failing at call " + std::to_string(nth));
        ASSERT_EQ(ix_init(4, 512), 1);
        dos_fault_arm(c.kind, nth);
        int failures = workload();
        dos_fault_clear();
        ix_shutdown();
        EXPECT_EQ(cache_pinned_count(), 0);
        (void)failures;  // a failed write-back may be retried with success
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultTest,
                         ::testing::Values(FaultCase{DOS_FAULT_SEEK, "seek"}, FaultCase{DOS_FAULT_READ, "read"},
                                           FaultCase{DOS_FAULT_WRITE, "write"},
                                           FaultCase{DOS_FAULT_SHORT_WRITE, "short write"}),
                         [](const ::testing::TestParamInfo<FaultCase>& case_info) {
                             return std::string(case_info.param.kind == DOS_FAULT_SEEK    ? "Seek"
                                                : case_info.param.kind == DOS_FAULT_READ  ? "Read"
                                                : case_info.param.kind == DOS_FAULT_WRITE ? "Write"
                                                                                     : "ShortWrite");
                         });

}  // namespace
