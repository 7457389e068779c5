// A change whose journal its commit keeps (db_keep_journal), and its undo
// over the held files (db_undo_held_change): the table's files as before,
// byte for byte, or a refusal that changes nothing.
#include <filesystem>
#include <string>

#include "tests/tablestore/table_fixture.h"

namespace {

const char* const fields[] = {"num", "text", nullptr};
const char* const number_key[] = {"num", nullptr};

VALUES record_of(int number) {
    return VALUES({std::to_string(10000000 + number), "question " + std::string(20 + number % 50, 'q')});
}

class KeptChangeTest : public TableStoreTest {
protected:
    std::string kept, undo_kept;

    void SetUp() override {
        TableStoreTest::SetUp();
        create_table("q", fields);
        ASSERT_EQ(db_create_index(table, "Number", number_key), 1);
        for (int i = 1; i <= 300; ++i) ASSERT_EQ(db_add_record(table, nullptr, record_of(i).get()), 1);
        ASSERT_EQ(db_close_table(table), 1);
        table = nullptr;
        std::filesystem::create_directory(root / "copy");
        kept = (root / "copy" / "Q.JNL").string();
        undo_kept = (root / "copy" / "UNDO.JNL").string();
    }

    struct TABLE_BYTES {
        Bytes data, index;
        bool operator==(const TABLE_BYTES&) const = default;
    };
    TABLE_BYTES table_bytes() const { return {file_bytes("Q.DB"), file_bytes("Q.IDX")}; }

    // Adds records and deletes the first ones, in one transaction whose
    // journal is kept.
    void change_keeping_the_journal() {
        table = db_open_table("q");
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(db_begin(table), 1);
        bool was_kept = false;
        ASSERT_EQ(db_keep_journal(table, kept.c_str(), &was_kept), 1);
        for (int i = 1000; i < 1100; ++i) ASSERT_EQ(db_add_record(table, nullptr, record_of(i).get()), 1);
        DBINDEX* number = db_get_index(table, "Number");
        for (int i = 1; i <= 20; ++i) {
            const std::string key = std::to_string(10000000 + i);
            const char* values[] = {key.c_str(), nullptr};
            ASSERT_EQ(db_find_record(table, number, values), DB_FOUND);
            ASSERT_EQ(db_delete_record(table, number), 1);
        }
        ASSERT_EQ(db_commit(table), 1);
        EXPECT_TRUE(was_kept);
        ASSERT_EQ(db_close_table(table), 1);
        table = nullptr;
    }

    // The undo over the held files: its result, with `difference` and
    // `error` (its db_errno).
    int undo(const std::string& from, std::string* difference, const char* keep_at = nullptr, bool* was_kept = nullptr) {
        DBFILES files;
        EXPECT_EQ(db_hold_table_files("q", DB_HOLD_EXCLUSIVE, &files), 1);
        const int result = db_undo_held_change(&files, from.c_str(), keep_at, was_kept, difference);
        error = db_errno;
        EXPECT_EQ(db_release_table_files(&files), 1);
        return result;
    }
    int16_t error = DBE_NONE;
};

TEST_F(KeptChangeTest, TheUndoGivesBackTheTableAndCanItselfBeUndone) {
    const TABLE_BYTES before = table_bytes();
    change_keeping_the_journal();
    const TABLE_BYTES after = table_bytes();
    ASSERT_NE(after, before);
    EXPECT_FALSE(file_exists("Q.JNL"));
    std::string difference;
    bool was_kept = false;
    ASSERT_EQ(undo(kept, &difference, undo_kept.c_str(), &was_kept), 1) << difference;
    EXPECT_TRUE(was_kept);
    EXPECT_EQ(table_bytes(), before);
    expect_sound("q");
    ASSERT_EQ(undo(undo_kept, &difference), 1) << difference;
    EXPECT_EQ(table_bytes(), after);
    expect_sound("q");
}

TEST_F(KeptChangeTest, AKeptJournalNeedsARunningTransaction) {
    table = db_open_table("q");
    ASSERT_NE(table, nullptr);
    bool was_kept = true;
    EXPECT_EQ(db_keep_journal(table, kept.c_str(), &was_kept), -1);
    EXPECT_EQ(db_errno, DBE_TRANSACTION);
    EXPECT_FALSE(was_kept);
}

// An editor-like save through the table store after the change: its pages
// may be ones the change wrote, or its length differs; either refuses.
TEST_F(KeptChangeTest, ASaveSinceTheChangeRefusesTheUndo) {
    change_keeping_the_journal();
    table = db_open_table("q");
    ASSERT_NE(table, nullptr);
    DBINDEX* number = db_get_index(table, "Number");
    const std::string key = std::to_string(10000000 + 1050);
    const char* values[] = {key.c_str(), nullptr};
    ASSERT_EQ(db_find_record(table, number, values), DB_FOUND);
    const VALUES saved({key, "question saved by the editor"});
    ASSERT_EQ(db_update_record(table, number, saved.get()), 1);
    ASSERT_EQ(db_close_table(table), 1);
    table = nullptr;
    const TABLE_BYTES changed = table_bytes();
    std::string difference;
    EXPECT_EQ(undo(kept, &difference), -1);
    EXPECT_EQ(error, DBE_NOT_AS_LEFT);
    EXPECT_TRUE(difference.starts_with("Q.DB ") || difference.starts_with("Q.IDX ")) << difference;
    EXPECT_EQ(table_bytes(), changed);
    EXPECT_FALSE(file_exists("Q.JNL"));
}

TEST_F(KeptChangeTest, AJournalThatIsNotThereOrNotWholeChangesNothing) {
    change_keeping_the_journal();
    const TABLE_BYTES after = table_bytes();
    std::string difference;
    EXPECT_EQ(undo((root / "copy" / "NONE.JNL").string(), &difference), -1);
    EXPECT_EQ(error, DBE_DATA_IO);
    Bytes journal = file_bytes("copy/Q.JNL");
    journal.resize(journal.size() / 2);
    write_file("copy/Q.JNL", journal);
    EXPECT_EQ(undo(kept, &difference), -1);
    EXPECT_EQ(error, DBE_CANNOT_PUT_BACK);
    EXPECT_EQ(difference, "the journal kept is not whole");
    EXPECT_EQ(table_bytes(), after);
}

}  // namespace
