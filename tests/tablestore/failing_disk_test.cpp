// A disk that fails inside a change: every write of the change failing in
// turn (a full disk, an I/O error, a file size limit), every sync failing
// in turn, at the default and the smallest page cache. The change then ends
// in a failed call, never a success, and the files are as before it.
#include <cerrno>

#include "tests/tablestore/transaction_fixture.h"

namespace {

// Ends the change begun on `table`: committed when every call made it,
// else rolled back; then closes the table. True when it committed.
bool end_change(DBTABLE* table, bool made) {
    const bool committed = made ? db_commit(table) == 1 : (db_rollback(table), false);
    return db_close_table(table) == 1 && committed;
}

// What a change works with: the files' bytes a replacement puts in place,
// and how many records a rebuild writes.
struct STEP_INPUT {
    Bytes data;
    Bytes index;
    int rebuilt_records;
};

// One change as the operator sees it, on the table q as TransactionTest
// leaves it; true when every call said it succeeded.
struct STEP {
    const char* what;
    std::function<bool(const STEP_INPUT&)> run;
};

// A table whose index file cannot be read opens with its physical index
// alone; a change needs its indexes, as the editor and trivia-db see to.
bool on_open_table(const std::function<bool(DBTABLE*)>& change) {
    DBTABLE* q = db_open_table("q");
    if (q == nullptr) return false;
    if (q->index_path == nullptr || db_begin(q) != 1) {
        db_close_table(q);
        return false;
    }
    return end_change(q, change(q));
}

bool update_to(DBTABLE* q, int number, size_t text_length) {
    return find_number(q, number) == DB_FOUND &&
           db_update_record(q, db_get_index(q, "Number"), record_of(number, text_length).get()) == 1;
}

const STEP steps[] = {
    {"an import",
     [](const STEP_INPUT&) {
         return on_open_table([](DBTABLE* q) {
             for (int i = 100; i < 150; ++i)
                 if (db_add_record(q, nullptr, record_of(i, 20 + i % 50).get()) != 1) return false;
             return true;
         });
     }},
    {"a save that moves the record",
     [](const STEP_INPUT&) { return on_open_table([](DBTABLE* q) { return update_to(q, 7, 400); }); }},
    {"an import that replaces questions",
     [](const STEP_INPUT&) {
         return on_open_table([](DBTABLE* q) {
             for (int number : {1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20})
                 if (!update_to(q, number, 80)) return false;
             return true;
         });
     }},
    {"a save in place",
     [](const STEP_INPUT&) {
         return on_open_table([](DBTABLE* q) {
             const VALUES same_size({"10000008", std::string(10 + 8 * 7 % 90, 'Z'), "3"});
             return find_number(q, 8) == DB_FOUND && db_update_record(q, db_get_index(q, "Number"), same_size.get()) == 1;
         });
     }},
    {"a save that shrinks the record",
     [](const STEP_INPUT&) { return on_open_table([](DBTABLE* q) { return update_to(q, 9, 3); }); }},
    {"a deletion",
     [](const STEP_INPUT&) {
         return on_open_table([](DBTABLE* q) {
             return find_number(q, 11) == DB_FOUND && db_delete_record(q, db_get_index(q, "Number")) == 1;
         });
     }},
    {"a creation",
     [](const STEP_INPUT&) {
         DBTABLE* q = db_begin_create_table("q", 0, fields);
         if (q == nullptr) return false;
         const bool made = db_create_index(q, "Number", number_key) == 1 &&
                           db_add_record(q, nullptr, record_of(1, 5).get()) == 1;
         return end_change(q, made);
     }},
    {"a rebuild, as repair makes it",
     [](const STEP_INPUT& input) {
         DBFILES files;
         if (db_hold_table_files("q", DB_HOLD_EXCLUSIVE, &files) != 1) return false;
         DBTABLE* q = db_begin_rebuild_table(&files, 0, fields);
         if (q == nullptr) return false;
         bool made = db_create_index(q, "Number", number_key) == 1 && db_create_index(q, "Level", level_key) == 1;
         for (int i = 0; made && i < input.rebuilt_records; ++i)
             made = db_add_record(q, nullptr, record_of(i, 40).get()) == 1;
         return end_change(q, made);
     }},
    {"a replacement, as restore makes it",
     [](const STEP_INPUT& input) {
         DBFILES files;
         if (db_hold_table_files("q", DB_HOLD_EXCLUSIVE, &files) != 1) return false;
         const bool replaced =
             db_replace_held_files(&files, input.data.data(), static_cast<uint32_t>(input.data.size()),
                                   input.index.data(), static_cast<uint32_t>(input.index.size())) == 1;
         return db_release_table_files(&files) == 1 && replaced;
     }},
};

// The table as TransactionTest leaves it, and what its changes work with.
class ChangeFaultTest : public TransactionTest {
protected:
    STEP_INPUT input{{}, {}, 30};

    void SetUp() override {
        TransactionTest::SetUp();
        take_other_state();
    }
    // The files as the import leaves them, for the replacement.
    void take_other_state() {
        ASSERT_TRUE(steps[0].run(input));
        input.data = file_bytes("Q.DB");
        input.index = file_bytes("Q.IDX");
        restore_files();
    }
};

// The table large enough that a change touches more pages than the
// smallest cache holds: its pages spill inside the calls.
class FailingDiskTest : public ChangeFaultTest {
protected:
    void SetUp() override {
        ChangeFaultTest::SetUp();
        DBTABLE* q = db_open_table("q");
        ASSERT_NE(q, nullptr);
        for (int i = 1000; i < 2000; ++i) ASSERT_EQ(db_add_record(q, nullptr, record_of(i, 30 + i % 40).get()), 1);
        ASSERT_EQ(db_close_table(q), 1);
        data_before = file_bytes("Q.DB");
        index_before = file_bytes("Q.IDX");
        input.rebuilt_records = 300;
        take_other_state();
    }

    // Each disk change of the kinds given fails in turn, with the errors
    // given in turn, through every step at both cache sizes.
    void fail_each_in_turn(uint32_t kinds, std::initializer_list<int> errors) {
        const auto counted = [kinds] {
            const HOST_CALL_COUNTS counts = host_call_counts();
            return (kinds & HOST_CHANGE_WRITE ? counts.writes : 0) + (kinds & HOST_CHANGE_SYNC ? counts.syncs : 0);
        };
        const std::vector<int> error_list(errors);
        for (uint64_t cache : {16u << 20, 0u}) {
            dos_set_cache_bytes(cache);
            for (const STEP& step : steps) {
                restore_files();
                const uint64_t at_start = counted();
                ASSERT_TRUE(step.run(input)) << step.what;
                const uint64_t total = counted() - at_start;
                EXPECT_GT(total, 2u) << step.what;
                for (uint32_t nth = 1; nth <= total; ++nth) {
                    const int error = error_list[nth % error_list.size()];
                    SCOPED_TRACE(std::string(step.what) + ", cache " + std::to_string(cache) + ", change " +
                                 std::to_string(nth) + " of " + std::to_string(total) + " fails with errno " +
                                 std::to_string(error));
                    restore_files();
                    host_fault_fail_at(nth, error, kinds);
                    const bool succeeded = step.run(input);
                    host_fault_clear();
                    EXPECT_FALSE(succeeded);
                    expect_as_before();
                    if (HasFailure()) return;
                }
            }
        }
    }
};

// Above the page cache: every seek, read and write that the table store
// asks of the file layer failing in turn, and a write coming back short.
// The index engine may write a block again that it could not write once
// (the write only reached memory); so the change fails with the files as
// before, or it succeeds whole; never a success over damaged files.
TEST_F(ChangeFaultTest, EveryFileCallFailingInTurnFailsTheChangeOrLeavesItWhole) {
    const struct {
        DOS_FAULT_KIND kind;
        const char* what;
        uint32_t DOS_CALL_COUNTS::*count;
    } kinds[] = {
        {DOS_FAULT_SEEK, "seek", &DOS_CALL_COUNTS::seeks},
        {DOS_FAULT_READ, "read", &DOS_CALL_COUNTS::reads},
        {DOS_FAULT_WRITE, "write", &DOS_CALL_COUNTS::writes},
        {DOS_FAULT_SHORT_WRITE, "short write", &DOS_CALL_COUNTS::writes},
    };
    for (const auto& kind : kinds) {
        for (const STEP& step : steps) {
            restore_files();
            const uint32_t at_start = dos_call_counts().*kind.count;
            ASSERT_TRUE(step.run(input)) << step.what << ", " << kind.what;
            const uint32_t total = dos_call_counts().*kind.count - at_start;
            const Bytes data_after = file_bytes("Q.DB"), index_after = file_bytes("Q.IDX");
            for (uint32_t nth = 1; nth <= total; ++nth) {
                SCOPED_TRACE(std::string(step.what) + ", " + kind.what + " " + std::to_string(nth) + " of " +
                             std::to_string(total) + " fails");
                restore_files();
                dos_fault_arm(kind.kind, nth);
                const bool succeeded = step.run(input);
                dos_fault_clear();
                if (succeeded) {
                    EXPECT_TRUE(files_are(data_after, index_after));
                    EXPECT_FALSE(file_exists("Q.JNL"));
                } else {
                    expect_as_before();
                }
                if (HasFailure()) return;
            }
        }
    }
}

TEST_F(FailingDiskTest, EveryWriteFailingInTurnFailsTheChangeAndChangesNothing) {
    fail_each_in_turn(HOST_CHANGE_WRITE, {ENOSPC, EIO, EFBIG});
}

// After a failed sync nothing written since the last good one can be
// trusted: the change is never reported as made, even when a later sync
// would succeed.
TEST_F(FailingDiskTest, AnEioAtEverySyncFailsTheChangeAndChangesNothing) {
    fail_each_in_turn(HOST_CHANGE_SYNC, {EIO});
}

}  // namespace
