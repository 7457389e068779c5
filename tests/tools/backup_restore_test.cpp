// trivia-db backup and restore: a backup, then damage, then a restore gives
// the files byte for byte as they were; a backup that is not sound is never
// put back.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>

#include "tests/tools/tables_fixture.h"

namespace {

namespace fs = std::filesystem;

const char* const table_files[] = {"USERFILE.DB", "USERFILE.IDX", "CONFIG.DB", "CONFIG.IDX",
                                   "QVX.DB",      "QVX.IDX",      "ADVANCED.DB", "ADVANCED.IDX"};

class BackupTest : public TablesTest {
protected:
    std::map<std::string, std::string> original;

    void SetUp() override {
        TablesTest::SetUp();
        std::vector<RECORD> records;
        for (int i = 1; i <= 40; i++)
            records.push_back(qvx_record(std::to_string(10000000 + i), "Question " + std::to_string(i), "YES"));
        add_records("qvx", records);
        add_records("userfile", {{"00000001", "Ann", "10", "", "", "", "", "", "", "", "", "11/10/92"}});
        for (const char* file : table_files) original[file] = read_file(folder / file);
    }

    static fs::path folder_of(const std::string& out) {
        std::smatch match;
        if (!std::regex_search(out, match, std::regex("the backup is in (\\S+)\n"))) return {};
        return match[1].str();
    }

    void expect_original_files() {
        for (const char* file : table_files) EXPECT_EQ(read_file(folder / file), original[file]) << file;
    }
};

TEST_F(BackupTest, BackupThenDamageThenRestoreGivesTheExactBytes) {
    const RUN_RESULT backed_up = run({"backup"});
    ASSERT_EQ(backed_up.status, 0) << backed_up.err;
    const fs::path backup = folder_of(backed_up.out);
    EXPECT_EQ(backup.parent_path(), folder / "backup");
    EXPECT_TRUE(std::regex_match(backup.filename().string(), std::regex("[0-9]{8}-[0-9]{6}")));
    EXPECT_NE(backed_up.out.find("qvx: copied QVX.DB (" + std::to_string(original["QVX.DB"].size()) +
                                 " bytes) and QVX.IDX (" + std::to_string(original["QVX.IDX"].size()) + " bytes)\n"),
              std::string::npos)
        << backed_up.out;
    size_t copies = 0;
    for (const auto& entry : fs::directory_iterator(backup)) {
        EXPECT_EQ(read_file(entry.path()), original[entry.path().filename().string()]) << entry.path();
        copies++;
    }
    EXPECT_EQ(copies, 8u);

    fs::resize_file(folder / "QVX.IDX", 1024);
    write_file(folder / "CONFIG.DB", "junk");
    fs::remove(folder / "USERFILE.IDX");
    const RUN_RESULT restored = run({"restore", backup.string()});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_NE(restored.out.find("config: restored CONFIG.DB ("), std::string::npos) << restored.out;
    EXPECT_NE(restored.out.find("\nqvx: sound\n"), std::string::npos) << restored.out;
    expect_original_files();
    for (const char* journal : {"QVX.JNL", "CONFIG.JNL", "USERFILE.JNL"}) EXPECT_FALSE(fs::exists(folder / journal));
}

TEST_F(BackupTest, ASecondBackupInTheSameSecondGetsAFolderOfItsOwn) {
    const fs::path elsewhere = make_folder();
    const RUN_RESULT first = run({"backup", "--to", (elsewhere / "copies").string()});
    const RUN_RESULT second = run({"backup", "--to", (elsewhere / "copies").string()});
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(folder_of(first.out).parent_path(), elsewhere / "copies");
    EXPECT_NE(folder_of(first.out), folder_of(second.out));
    EXPECT_FALSE(fs::exists(folder / "backup"));
    remove_folder(elsewhere);
}

TEST_F(BackupTest, AJournalIsPlayedBackAndNeverCopied) {
    // A change interrupted before anything reached the files leaves a journal
    // whose playback is its deletion, without a word: nothing needed undoing.
    write_file(folder / "QVX.JNL", "");
    const RUN_RESULT backed_up = run({"backup"});
    EXPECT_EQ(backed_up.status, 0) << backed_up.err;
    EXPECT_EQ(backed_up.err.find("interrupted change"), std::string::npos) << backed_up.err;
    EXPECT_FALSE(fs::exists(folder_of(backed_up.out) / "QVX.JNL"));
    EXPECT_FALSE(fs::exists(folder / "QVX.JNL"));
}

TEST_F(BackupTest, ATableThatCannotBeCopiedIsSaidAndTheOthersAreCopied) {
    fs::remove(folder / "ADVANCED.DB");
    const RUN_RESULT backed_up = run({"backup"});
    EXPECT_EQ(backed_up.status, 1);
    EXPECT_EQ(backed_up.err, "trivia-db: advanced is not copied: ADVANCED.DB: no such file or directory\n");
    const fs::path backup = folder_of(backed_up.out);
    EXPECT_TRUE(fs::exists(backup / "QVX.DB"));
    EXPECT_FALSE(fs::exists(backup / "ADVANCED.IDX"));
    // Such a backup restores the tables it holds and leaves the others.
    write_file(folder / "QVX.DB", "junk");
    const RUN_RESULT restored = run({"restore", backup.string()});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(read_file(folder / "QVX.DB"), original["QVX.DB"]);
    EXPECT_EQ(read_file(folder / "ADVANCED.IDX"), original["ADVANCED.IDX"]);
}

TEST_F(BackupTest, ABackupThatIsNotSoundIsNotPutBack) {
    const fs::path backup = folder_of(run({"backup"}).out);
    ASSERT_FALSE(backup.empty());
    write_file(folder / "QVX.DB", "current");
    const std::string current = read_file(folder / "QVX.DB");
    const struct {
        const char* name;
        std::function<void()> damage;
        const char* said;
    } cases[] = {
        {"a cut index copy", [&] { fs::resize_file(backup / "QVX.IDX", 512); }, "qvx: its copy is damaged: "},
        {"an index copy missing", [&] { fs::remove(backup / "QVX.IDX"); },
         "qvx: the backup holds QVX.DB but not QVX.IDX"},
        {"a journal in the backup", [&] { write_file(backup / "CONFIG.JNL", ""); },
         "config: its copy comes with CONFIG.JNL, an interrupted change"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path saved = make_folder();
        fs::copy(backup, saved, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        c.damage();
        const RUN_RESULT restored = run({"restore", backup.string()});
        EXPECT_EQ(restored.status, 1);
        EXPECT_NE(restored.err.find(c.said), std::string::npos) << restored.err;
        EXPECT_NE(restored.err.find("nothing was restored"), std::string::npos) << restored.err;
        EXPECT_EQ(read_file(folder / "QVX.DB"), current);
        EXPECT_EQ(read_file(folder / "CONFIG.DB"), original["CONFIG.DB"]);
        fs::remove_all(backup);
        fs::copy(saved, backup, fs::copy_options::recursive);
        remove_folder(saved);
    }
    const RUN_RESULT empty = run({"restore", folder.string() + "/backup"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("holds no table"), std::string::npos) << empty.err;
}

TEST_F(BackupTest, ARestoreIntoAnEmptyFolderMakesTheTables) {
    const fs::path backup = folder_of(run({"backup"}).out);
    const fs::path empty = make_folder();
    const RUN_RESULT restored = run_trivia_db(empty, {"restore", backup.string()});
    EXPECT_EQ(restored.status, 0) << restored.err;
    for (const char* file : table_files) EXPECT_EQ(read_file(empty / file), original[file]) << file;
    EXPECT_EQ(run_trivia_db(empty, {"check"}).status, 0);
    remove_folder(empty);
}

}  // namespace
