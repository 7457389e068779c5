// The host calls the table store's data-file paths cost: no stat per record
// to find the end of the data file, and a physical scan read in large chunks;
// and the order of the disk changes that makes a save or an import durable.
#include "platform/files/host_io.h"
#include "tests/platform/files/disk_steps.h"
#include "tests/tablestore/table_fixture.h"

namespace {

constexpr int RECORDS = 2000;
const char* const fields[] = {"Number", "Text", nullptr};
const char* const number_key[] = {"Number", nullptr};

class HostCallsTest : public TableStoreTest {
protected:
    uint64_t cache_at_start = 0;
    void SetUp() override {
        TableStoreTest::SetUp();
        cache_at_start = dos_cache_bytes();
        // 64 MiB, far more than the roughly 900 KB the test records take.
        dos_set_cache_bytes(64u << 20);
    }
    void TearDown() override {
        // The base class finishes first, so the old cache size comes back only after its clean-up
        // is done.
        TableStoreTest::TearDown();
        dos_set_cache_bytes(cache_at_start);
    }
    void add_records() {
        for (int i = 0; i < RECORDS; ++i) {
            const VALUES values({std::to_string(100000 + i), std::string(400 + i % 100, 'x')});
            ASSERT_EQ(db_add_record(table, nullptr, values.get()), 1);
        }
    }
};

TEST_F(HostCallsTest, AddingRecordsAsksTheHostForNoLength) {
    for (bool in_transaction : {true, false}) {
        SCOPED_TRACE(in_transaction ? "in a transaction" : "without one");
        create_table("calls", fields);
        ASSERT_EQ(db_create_index(table, "Number", number_key), 1);
        if (in_transaction) {
            ASSERT_EQ(db_begin(table), 1);
        }
        // Taken after the table and its index exist, so that host calls made in creating them are
        // not counted.
        const uint64_t stats = host_call_counts().stats;
        add_records();
        EXPECT_EQ(host_call_counts().stats, stats);
        ASSERT_EQ(db_close_table(table), 1);
    }
}

TEST_F(HostCallsTest, APhysicalScanReadsTheDataFileInLargeChunks) {
    create_table("calls", fields);
    ASSERT_EQ(db_begin(table), 1);
    add_records();
    ASSERT_EQ(db_commit(table), 1);
    // Reopened so that the scan starts from a newly opened table; the read counter is taken
    // afterwards and leaves out the reads of the opening itself.
    reopen_table("calls");
    const uint64_t reads = host_call_counts().reads;
    int seen = 0;
    for (int rc = db_first_record(table, physical); rc == DB_ON_RECORD; rc = db_next_record(table, physical)) {
        ASSERT_EQ(read_current(table, physical).size(), 2u);
        ++seen;
    }
    EXPECT_EQ(seen, RECORDS);
    // A record averages 2 + 7 + 450.5 bytes, so with the 16-byte header the file has 919016 bytes.
    // Divided by 65536 that is 14, and one more read is allowed for the remainder: 15 at most for
    // 2000 records.
    const auto bytes = static_cast<uint64_t>(std::filesystem::file_size(root / "CALLS.DB"));
    EXPECT_LE(host_call_counts().reads - reads, bytes / (64 * 1024) + 1) << "chunks of 64 KiB or more";
}

// A save: the journal written and synced, sealed and synced, its folder
// synced; then the pages; the files synced; the journal deleted, and the
// folder synced before the save is reported.
TEST_F(HostCallsTest, ASaveReachesTheDiskInTheOrderThatKeepsItWhole) {
    create_table("calls", fields);
    ASSERT_EQ(db_create_index(table, "Number", number_key), 1);
    add_records();
    reopen_table("calls");
    DBINDEX* number = db_get_index(table, "Number");
    ASSERT_EQ(db_find_record(table, number, VALUES({"100500"}).get()), DB_FOUND);
    ASSERT_EQ(db_begin(table), 1);
    host_trace_start();
    ASSERT_EQ(db_update_record(table, number, VALUES({"100500", std::string(700, 'y')}).get()), 1);
    ASSERT_EQ(db_commit(table), 1);
    EXPECT_EQ(disk_steps(host_trace_stop(), root),
              (std::vector<std::string>{"write CALLS.JNL", "sync CALLS.JNL", "write CALLS.JNL", "sync CALLS.JNL",
                                        "sync folder", "write CALLS.DB", "write CALLS.IDX", "sync CALLS.DB",
                                        "sync CALLS.IDX", "delete CALLS.JNL", "sync folder"}));
}

// An import at the smallest cache, whose pages spill while it runs: no page
// reaches a file before the journal that describes it is synced, the
// journal's folder is synced before the first, and the import ends as a
// save does.
TEST_F(HostCallsTest, AnImportReachesTheDiskInTheOrderThatKeepsItWhole) {
    create_table("calls", fields);
    ASSERT_EQ(db_create_index(table, "Number", number_key), 1);
    dos_set_cache_bytes(0);
    ASSERT_EQ(db_begin(table), 1);
    host_trace_start();
    add_records();
    ASSERT_EQ(db_commit(table), 1);
    const std::vector<std::string> steps = disk_steps(host_trace_stop(), root);
    bool journal_synced = false, folder_synced = false;
    int journal_syncs = 0;
    for (const std::string& step : steps) {
        SCOPED_TRACE(step);
        if (step == "write CALLS.JNL") journal_synced = false;
        if (step == "sync CALLS.JNL") {
            journal_synced = true;
            ++journal_syncs;
        }
        if (step == "sync folder") folder_synced = true;
        if (step.find("CALLS.DB") != std::string::npos || step.find("CALLS.IDX") != std::string::npos) {
            EXPECT_TRUE(journal_synced && folder_synced);
        }
    }
    EXPECT_GT(journal_syncs, 10) << "the pages spilled";
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(steps.end() - 4, steps.end()),
              (std::vector<std::string>{"sync CALLS.DB", "sync CALLS.IDX", "delete CALLS.JNL", "sync folder"}));
}

}  // namespace
