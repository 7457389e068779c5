// Engine start-up and shutdown, and shutdown at program exit.
#include <sys/wait.h>
#include <unistd.h>

#include "tests/tablestore/table_fixture.h"

namespace {

const char* const fields[] = {"name", "value", nullptr};
const char* const name_key[] = {"name", nullptr};

using EngineTest = TableStoreTest;

TEST_F(EngineTest, StartsLazilyWithFiveBuffersOf512Bytes) {
    // Stops an engine that may be running, so that the start seen below is the one made by
    // db_create_table. A block size of 0 means that no engine runs.
    ASSERT_EQ(db_shutdown(), 1);
    EXPECT_EQ(ix_block_size(), 0);
    ASSERT_NE(db_create_table("t", 0, fields), nullptr);
    EXPECT_EQ(ix_block_size(), 512);
    EXPECT_EQ(ix_buffer_count(), 5);
    EXPECT_EQ(key_buffer.capacity, 512);
}

TEST_F(EngineTest, SecondInitIsRefusedAndLeavesTheEngineRunning) {
    ASSERT_EQ(db_init(8, 512), 1);
    EXPECT_EQ(db_init(5, 512), -1);
    EXPECT_EQ(db_errno, DBE_ALREADY_STARTED);
    // Still the 8 of the first call: the refused one changes nothing, and tables can be created as
    // before.
    EXPECT_EQ(ix_buffer_count(), 8);
    ASSERT_NE(db_create_table("t", 0, fields), nullptr);
}

TEST_F(EngineTest, ShutdownWithNothingStarted) {
    ASSERT_EQ(db_shutdown(), 1);
    // Shutting down a stopped engine counts as success and sets no error.
    EXPECT_EQ(db_shutdown(), 1);
    EXPECT_EQ(db_errno, DBE_NONE);
}

TEST_F(EngineTest, ShutdownClosesEveryTableAndRestartsOnNextUse) {
    DBTABLE* first = db_create_table("a", 0, fields);
    DBTABLE* second = db_create_table("b", 0, fields);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(db_shutdown(), 1);
    EXPECT_EQ(open_tables, nullptr);
    EXPECT_EQ(key_buffer.bytes, nullptr);
    EXPECT_EQ(ix_block_size(), 0);
    // The pointer dates from before the shutdown, and the call has to answer with an error, not
    // close the table a second time.
    EXPECT_EQ(db_close_table(first), -1);
    EXPECT_EQ(db_errno, DBE_BAD_TABLE);
    DBTABLE* again = db_open_table("a");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(db_errno, DBE_NONE);
}

TEST_F(EngineTest, ShutdownReportsTheFirstFailedCloseAndClosesTheRest) {
    DBTABLE* first = db_create_table("a", 0, fields);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(db_create_index(first, "n", name_key), 1);
    ASSERT_EQ(db_add_record(first, nullptr, VALUES({"x", "1"}).get()), 1);
    DBTABLE* second = db_create_table("b", 0, fields);  // closed first: most recently opened
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(db_add_record(second, nullptr, VALUES({"y", "2"}).get()), 1);
    // The records went to the data files when they were added, so the first write of the shutdown
    // is one for the index of "b", which explains the index engine error. Closing "a" comes after
    // the fault and succeeds, and the first error must still be the one reported.
    dos_fault_arm(DOS_FAULT_WRITE, 1);
    EXPECT_EQ(db_shutdown(), -1);
    EXPECT_EQ(db_errno, DBE_INDEX_ENGINE);
    EXPECT_EQ(open_tables, nullptr);
    EXPECT_EQ(key_buffer.bytes, nullptr);
    EXPECT_EQ(ix_block_size(), 0);
    // The fault is disarmed before the reopening, which shows that "a" was closed properly.
    dos_fault_clear();
    DBTABLE* reopened = db_open_table("a");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(db_errno, DBE_NONE);
}

// A child process leaves its tables open and returns from main through
// exit(): the engine's exit routine closes them and writes every block.
TEST_F(EngineTest, TablesLeftOpenAreClosedAtProgramExit) {
    // Stopped before the fork so that the child does not inherit a running engine and starts its
    // own.
    ASSERT_EQ(db_shutdown(), 1);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        table = db_create_table("t", 0, fields);
        bool ok = table != nullptr && db_create_index(table, "n", name_key) == 1;
        for (int i = 0; ok && i < 200; ++i)
            ok = db_add_record(table, nullptr, VALUES({"name" + std::to_string(i), "v"}).get()) == 1;
        // std::exit runs the registered exit routines, which _exit would skip. Status 3 lets the
        // parent tell a failed step in the child from a normal end.
        std::exit(ok ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Checked first because the exit status has meaning only if the child was not ended by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    table = db_open_table("t");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(db_errno, DBE_NONE);
    DBINDEX* index = db_get_index(table, "n");
    ASSERT_NE(index, nullptr);
    int count = 0;
    // Walks the named index and not the physical one, so index blocks that were never written out
    // would show as missing records.
    for (int rc = db_first_record(table, index); rc == DB_ON_RECORD; rc = db_next_record(table, index)) ++count;
    EXPECT_EQ(count, 200);
    expect_sound("t");
}

}  // namespace
