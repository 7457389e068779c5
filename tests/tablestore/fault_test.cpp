// Failures of the data and index files injected at every seek, read and
// write of each operation: the result reports the failure, nothing crashes
// and no block stays pinned.
#include <functional>

#include "indexengine/cache.h"
#include "tests/tablestore/table_fixture.h"

namespace {

const char* const fields[] = {"id", "name", "note", nullptr};
const char* const name_key[] = {"name", nullptr};
const char* const id_key[] = {"id", nullptr};

struct OPERATION {
    const char* what;
    std::function<int(DBTABLE*)> run;
};

VALUES record_of(int i, int note_length) {
    return VALUES({"id" + std::to_string(100 + i), "name" + std::to_string(i % 7), std::string(note_length, 'n')});
}

// Puts the "Id" index on record i.
int find_record(DBTABLE* table, int i) {
    return db_find_record(table, db_get_index(table, "Id"), VALUES({"id" + std::to_string(100 + i)}).get());
}

// The finds of update and delete may be the step that fails (-1); any other
// result than found is a fault of the test (-99).
int found_or_failed(int found) { return found == -1 ? -1 : -99; }

int update_record(DBTABLE* table, int i, int note_length) {
    const int found = find_record(table, i);
    if (found != DB_FOUND) return found_or_failed(found);
    return db_update_record(table, db_get_index(table, "Id"), record_of(i, note_length).get());
}

int delete_record(DBTABLE* table, int i) {
    const int found = find_record(table, i);
    if (found != DB_FOUND) return found_or_failed(found);
    return db_delete_record(table, db_get_index(table, "Id"));
}

const OPERATION operations[] = {
    {"add", [](DBTABLE* t) { return db_add_record(t, nullptr, record_of(50, 30).get()); }},
    {"update in place", [](DBTABLE* t) { return update_record(t, 3, 19); }},
    {"update shrinking", [](DBTABLE* t) { return update_record(t, 3, 2); }},
    {"update moving", [](DBTABLE* t) { return update_record(t, 3, 90); }},
    {"delete", [](DBTABLE* t) { return delete_record(t, 4); }},
    {"create index", [](DBTABLE* t) { return db_create_index(t, "Name", name_key); }},
    {"close", [](DBTABLE* t) { return db_close_table(t); }},
};

const struct {
    DOS_FAULT_KIND kind;
    const char* what;
} fault_kinds[] = {
    {DOS_FAULT_SEEK, "seek"},
    {DOS_FAULT_READ, "read"},
    {DOS_FAULT_WRITE, "write"},
    {DOS_FAULT_SHORT_WRITE, "short write"},
};

uint32_t calls_of(DOS_FAULT_KIND kind, const DOS_CALL_COUNTS& before, const DOS_CALL_COUNTS& after) {
    if (kind == DOS_FAULT_SEEK) return after.seeks - before.seeks;
    if (kind == DOS_FAULT_READ) return after.reads - before.reads;
    return after.writes - before.writes;
}

class FaultTest : public TableStoreTest {
protected:
    // A table with records of varied sizes and free blocks, opened afresh
    // so that its index blocks must be read from the file.
    DBTABLE* prepare() {
        db_shutdown();
        table = db_create_table("f", 0, fields);
        EXPECT_NE(table, nullptr);
        EXPECT_EQ(db_create_index(table, "Id", id_key), 1);
        for (int i = 0; i < 40; ++i) EXPECT_EQ(db_add_record(table, nullptr, record_of(i, 20 + i % 5).get()), 1);
        for (int i = 10; i < 40; i += 6) {
            EXPECT_EQ(find_record(table, i), DB_FOUND);
            EXPECT_EQ(db_delete_record(table, db_get_index(table, "Id")), 1);
        }
        EXPECT_EQ(db_close_table(table), 1);
        table = db_open_table("f");
        EXPECT_NE(table, nullptr);
        return table;
    }
};

TEST_F(FaultTest, EveryInjectedFailureIsReported) {
    for (const OPERATION& operation : operations) {
        for (const auto& fault : fault_kinds) {
            table = prepare();
            ASSERT_NE(table, nullptr);
            const DOS_CALL_COUNTS before = dos_call_counts();
            ASSERT_EQ(operation.run(table), 1) << operation.what;
            const uint32_t calls = calls_of(fault.kind, before, dos_call_counts());
            for (uint32_t nth = 1; nth <= calls; ++nth) {
                SCOPED_TRACE(std::string(operation.what) + ", " + fault.what + " " + std::to_string(nth));
                table = prepare();
                ASSERT_NE(table, nullptr);
                dos_fault_arm(fault.kind, nth);
                const int result = operation.run(table);
                dos_fault_clear();
                EXPECT_TRUE(result == 1 || result == -1) << result;
                if (result == -1) {
                    EXPECT_NE(db_errno, DBE_NONE);
                }
                EXPECT_EQ(cache_pinned_count(), 0);
                // Whatever state the files are in, the engine goes on safely.
                char message[200];
                db_check_table("f", message, sizeof message);
                db_shutdown();
                EXPECT_EQ(cache_pinned_count(), 0);
            }
        }
    }
}

}  // namespace

namespace {

TEST_F(FaultTest, FailedCreationLeavesNoTableOpen) {
    for (const auto& fault : fault_kinds) {
        const DOS_CALL_COUNTS before = dos_call_counts();
        table = db_create_table("new", 0, fields);
        ASSERT_NE(table, nullptr);
        const uint32_t calls = calls_of(fault.kind, before, dos_call_counts());
        db_shutdown();
        for (uint32_t nth = 1; nth <= calls; ++nth) {
            SCOPED_TRACE(std::string(fault.what) + " " + std::to_string(nth));
            std::filesystem::remove(root / "NEW.DB");
            std::filesystem::remove(root / "NEW.IDX");
            dos_fault_arm(fault.kind, nth);
            table = db_create_table("new", 0, fields);
            dos_fault_clear();
            if (table == nullptr) {
                EXPECT_NE(db_errno, DBE_NONE);
                EXPECT_EQ(open_tables, nullptr);
                // A failed header (before the index file exists) or index file
                // takes the data file with it; a failed open leaves both files.
                const bool creation_failed =
                    (db_errno == DBE_DATA_IO && !file_exists("NEW.IDX")) || db_errno == DBE_INDEX_ENGINE;
                EXPECT_EQ(file_exists("NEW.DB"), !creation_failed) << db_errno;
            }
            EXPECT_EQ(cache_pinned_count(), 0);
            db_shutdown();
        }
    }
}

}  // namespace
