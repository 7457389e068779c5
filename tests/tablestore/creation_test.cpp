// A table's creation cut off by a crash at any disk change: the next
// creation of the same table succeeds and leaves a sound table.
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/host_io.h"
#include "tests/tablestore/table_fixture.h"

namespace {

const char* const fields[] = {"num", "text", nullptr};
const char* const number_key[] = {"num", nullptr};

// In a child process: the table created with an index and a record, with a
// crash armed before the nth disk change (0: none). Exits 0 when it
// committed.
int create_crashed_at(uint32_t nth) {
    const pid_t child = fork();
    if (child == 0) {
        if (nth > 0) host_fault_crash_at(nth);
        DBTABLE* table = db_begin_create_table("fresh", 0, fields);
        const char* const record[] = {"10000001", "first", nullptr};
        const bool ok = table != nullptr && db_create_index(table, "Number", number_key) == 1 &&
                        db_add_record(table, nullptr, record) == 1 && db_commit(table) == 1 &&
                        db_close_table(table) == 1;
        _exit(ok ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CreationTest : public TableStoreTest {};

TEST_F(CreationTest, ACreationCutAtAnyDiskChangeLetsTheNextOneSucceed) {
    int crashes = 0;
    for (uint32_t nth = 1;; ++nth) {
        SCOPED_TRACE("crash before disk change " + std::to_string(nth));
        const int status = create_crashed_at(nth);
        if (status == 0) break;
        ASSERT_EQ(status, HOST_CRASH_STATUS);
        ++crashes;
        table = db_create_table("fresh", 0, fields);
        ASSERT_NE(table, nullptr) << "db_errno " << db_errno;
        ASSERT_EQ(db_create_index(table, "Number", number_key), 1);
        ASSERT_EQ(db_close_table(table), 1);
        table = nullptr;
        EXPECT_FALSE(file_exists("FRESH.JNL"));
        expect_sound("fresh");
        if (HasFailure()) return;
        for (const char* name : {"FRESH.DB", "FRESH.IDX"}) std::filesystem::remove(root / name);
    }
    EXPECT_GT(crashes, 8);
    expect_sound("fresh");
}

}  // namespace
