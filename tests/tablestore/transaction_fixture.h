#pragma once
// A table with two named indexes, records and free blocks; the changes an
// operator makes to it, each run as one transaction in a child process that
// a fault may end; and the journal such an end leaves.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/files/dos_journal.h"
#include "platform/files/host_io.h"
#include "tests/tablestore/table_fixture.h"

inline const char* const fields[] = {"num", "text", "level", nullptr};
inline const char* const number_key[] = {"num", nullptr};
inline const char* const level_key[] = {"level", "num", nullptr};

inline VALUES record_of(int number, size_t text_length) {
    return VALUES({std::to_string(10000000 + number), std::string(text_length, static_cast<char>('a' + number % 26)),
                   std::to_string(1 + number % 3)});
}

inline int find_number(DBTABLE* table, int number) {
    const VALUES key({std::to_string(10000000 + number)});
    return db_find_record(table, db_get_index(table, "Number"), key.get());
}

// One change as the operator sees it, made on the open table `q` (or, for a
// creation, with no table open). True when every call succeeded.
struct CHANGE {
    const char* what;
    bool creates;
    std::function<bool(DBTABLE**)> run;
};

inline const CHANGE changes[] = {
    {"adding 300 records", false,
     [](DBTABLE** table) {
         for (int i = 100; i < 400; ++i)
             if (db_add_record(*table, nullptr, record_of(i, 20 + i % 50).get()) != 1) return false;
         return true;
     }},
    {"an update that moves a record", false,
     [](DBTABLE** table) {
         return find_number(*table, 7) == DB_FOUND &&
                db_update_record(*table, db_get_index(*table, "Number"), record_of(7, 400).get()) == 1;
     }},
    {"deleting records", false,
     [](DBTABLE** table) {
         for (int number : {3, 11, 20})
             if (find_number(*table, number) != DB_FOUND || db_delete_record(*table, db_get_index(*table, "Number")) != 1)
                 return false;
         return true;
     }},
    {"creating the table afresh", true,
     [](DBTABLE** table) {
         *table = db_begin_create_table("q", 0, fields);
         return *table != nullptr && db_create_index(*table, "Number", number_key) == 1 &&
                db_create_index(*table, "Level", level_key) == 1 &&
                db_add_record(*table, nullptr, record_of(1, 5).get()) == 1;
     }},
};

class TransactionTest : public TableStoreTest {
protected:
    Bytes data_before, index_before;

    void SetUp() override {
        TableStoreTest::SetUp();
        create_table("q", fields);
        ASSERT_EQ(db_create_index(table, "Number", number_key), 1);
        ASSERT_EQ(db_create_index(table, "Level", level_key), 1);
        for (int i = 0; i < 40; ++i) ASSERT_EQ(db_add_record(table, nullptr, record_of(i, 10 + i * 7 % 90).get()), 1);
        for (int number : {5, 17, 30}) {
            ASSERT_EQ(find_number(table, number), DB_FOUND);
            ASSERT_EQ(db_delete_record(table, db_get_index(table, "Number")), 1);
        }
        ASSERT_EQ(db_close_table(table), 1);
        table = nullptr;
        data_before = file_bytes("Q.DB");
        index_before = file_bytes("Q.IDX");
        host_fault_clear();
    }
    void TearDown() override {
        host_fault_clear();
        dos_set_cache_bytes(16u << 20);
        TableStoreTest::TearDown();
    }

    void restore_files() {
        write_file("Q.DB", data_before);
        write_file("Q.IDX", index_before);
    }
    bool files_are(const Bytes& data, const Bytes& index) const {
        return file_bytes("Q.DB") == data && file_bytes("Q.IDX") == index;
    }
    // The files as before the change, and no journal.
    void expect_as_before() const {
        EXPECT_TRUE(files_are(data_before, index_before));
        EXPECT_FALSE(file_exists("Q.JNL"));
    }

    // In a child process: the change inside one transaction, with a crash
    // armed before the nth disk change after the transaction began (0:
    // none). Exits 0 when it committed.
    [[noreturn]] static void run_in_child(const CHANGE& change, uint32_t nth) {
        DBTABLE* table = nullptr;
        if (!change.creates) {
            table = db_open_table("q");
            if (table == nullptr || db_begin(table) != 1) _exit(2);
        }
        if (nth > 0) host_fault_crash_at(nth);
        const bool ok = change.run(&table) && db_commit(table) == 1 && db_close_table(table) == 1;
        _exit(ok ? 0 : 3);
    }

    static int status_of_child(const CHANGE& change, uint32_t nth) {
        const pid_t child = fork();
        if (child == 0) run_in_child(change, nth);
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// A journal left by a crash in the middle of the commit, after the pages
// reached the files.
class InterruptedChangeTest : public TransactionTest {
protected:
    void SetUp() override {
        TransactionTest::SetUp();
        // The last disk changes of the commit delete the journal and sync
        // its directory.
        uint32_t changes_in_commit = 0;
        for (uint32_t nth = 1;; ++nth) {
            restore_files();
            if (status_of_child(changes[0], nth) == 0) break;
            changes_in_commit = nth;
        }
        restore_files();
        ASSERT_EQ(status_of_child(changes[0], changes_in_commit - 1), HOST_CRASH_STATUS);
        ASSERT_TRUE(file_exists("Q.JNL"));
        ASSERT_FALSE(files_are(data_before, index_before));
    }
};
