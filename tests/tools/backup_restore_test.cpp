// trivia-db backup and restore: a backup, then damage, then a restore gives
// the files byte for byte as they were; a backup that is not sound is never
// put back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "platform/files/dos_file.h"
#include "platform/files/host_io.h"
#include "tablestore/db.h"
#include "tests/tools/tables_fixture.h"
#include "tools/trivia-db/trivia_db.h"

namespace {

namespace fs = std::filesystem;

// Each table takes two neighbouring entries, the data file first and its index next. The loops
// that step by two read entry i and entry i + 1 as one table, so a new table must be added as such
// a pair. Its eight names are also behind the fixed counts in the tests: 8 copies, 9 folder
// entries, 26 disk changes.
const char* const table_files[] = {"USERFILE.DB", "USERFILE.IDX", "CONFIG.DB", "CONFIG.IDX",
                                   "QVX.DB",      "QVX.IDX",      "ADVANCED.DB", "ADVANCED.IDX"};

// Each test starts from the same filled tables and the bytes they had then. The usual course is to
// take a backup, harm or change the live files or the backup, run the program again and compare
// the files with those bytes.
class BackupTest : public TablesTest {
protected:
    // File name to whole contents, as SetUp left them. Looking up a name that is not in the map
    // gives an empty string, so a stray file with anything in it fails a comparison made through
    // this map.
    std::map<std::string, std::string> original;

    // The snapshot comes last, after the records are in, so that it holds what a backup taken at
    // the start of a test must hold. A test that adds records later needs a snapshot of its own.
    void SetUp() override {
        TablesTest::SetUp();
        std::vector<RECORD> records;
        // The keys run from 10000001 to 10000040. Tests that add more questions start above this
        // range, at 41 or at 100, so their keys do not meet these.
        for (int i = 1; i <= 40; i++)
            records.push_back(qvx_record(std::to_string(10000000 + i), "Question " + std::to_string(i), "YES"));
        add_records("qvx", records);
        add_records("userfile", {{"00000001", "Ann", "10", "", "", "", "", "", "", "", "", "11/10/92"}});
        for (const char* file : table_files) original[file] = read_file(folder / file);
    }

    // Reads the backup's folder from the program's own report, since the name depends on the
    // clock. The path is taken up to the first white space and must end its line. Without such a
    // line the result is an empty path, which a caller can assert on.
    static fs::path folder_of(const std::string& out) {
        std::smatch match;
        if (!std::regex_search(out, match, std::regex("the backup is in (\\S+)\n"))) return {};
        return match[1].str();
    }

    void expect_original_files() {
        for (const char* file : table_files) EXPECT_EQ(read_file(folder / file), original[file]) << file;
    }

    // A restore run in a child process at the given page cache, killed
    // before its nth disk change (0: never). The child's exit status.
    static int restore_killed_at(const fs::path& into, const fs::path& backup, uint64_t cache_bytes, uint32_t nth) {
        // The restore runs in a child so that the crash ends only that process. The cache size and
        // the crash point are set after the fork and vanish with the child, so the test process
        // and the next round are not touched by them.
        const pid_t child = fork();
        if (child == 0) {
            std::vector<std::string> words = {"trivia-db", "--dir", into.string(), "restore", backup.string()};
            // argv points into the strings of words, so words must not change or go away before
            // trivia_db_main returns.
            std::vector<char*> argv;
            for (std::string& word : words) argv.push_back(word.data());
            // These streams live in the child's memory, and what is written to them is lost when
            // it ends. The parent learns nothing but the exit status.
            std::ostringstream out, err;
            dos_set_cache_bytes(cache_bytes);
            if (nth > 0) host_fault_crash_at(nth);
            // _exit leaves without running exit handlers or flushing stdio buffers copied from the
            // parent. A plain exit could print the parent's pending test output a second time.
            _exit(trivia_db_main(static_cast<int>(argv.size()), argv.data(), out, err));
        }
        int status = 0;
        waitpid(child, &status, 0);
        // An exit status lies between 0 and 255, so -1 for a child ended by a signal cannot be
        // mistaken for a finished restore or for the planned crash.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(BackupTest, BackupThenDamageThenRestoreGivesTheExactBytes) {
    const RUN_RESULT backed_up = run({"backup"});
    ASSERT_EQ(backed_up.status, 0) << backed_up.err;
    const fs::path backup = folder_of(backed_up.out);
    EXPECT_EQ(backup.parent_path(), folder / "backup");
    // The folder is named by eight digits, a dash and six digits, so a default backup can be told
    // from the folders beside it whose names start with auto-.
    EXPECT_TRUE(std::regex_match(backup.filename().string(), std::regex("[0-9]{8}-[0-9]{6}")));
    EXPECT_NE(backed_up.out.find("qvx: copied QVX.DB (" + std::to_string(original["QVX.DB"].size()) +
                                 " bytes) and QVX.IDX (" + std::to_string(original["QVX.IDX"].size()) + " bytes)\n"),
              std::string::npos)
        << backed_up.out;
    // The loop proves that what is in the backup is right, and the count proves that nothing is
    // missing. A backup of three tables would pass the loop with 6 copies and fail at the count.
    size_t copies = 0;
    for (const auto& entry : fs::directory_iterator(backup)) {
        EXPECT_EQ(read_file(entry.path()), original[entry.path().filename().string()]) << entry.path();
        copies++;
    }
    EXPECT_EQ(copies, 8u);

    // Three kinds of damage at once: an index cut short, a data file that is no table, and an
    // index that is gone. The refusal below names config alone, so a bad or missing live index
    // does not stand in the way of a restore, while a data file of unknown content does.
    fs::resize_file(folder / "QVX.IDX", 1024);
    write_file(folder / "CONFIG.DB", "junk");
    fs::remove(folder / "USERFILE.IDX");
    const RUN_RESULT refused = run({"restore", backup.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "trivia-db: config: CONFIG.DB is not a table file (neither a table header nor a record in its 4 "
              "bytes); --force restores over it all the same\ntrivia-db: nothing was restored\n");
    // One refused table holds back the whole restore. The file still has its four bytes because
    // the check comes before anything is written.
    EXPECT_EQ(read_file(folder / "CONFIG.DB"), "junk");
    const RUN_RESULT restored = run({"restore", backup.string(), "--force"});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_NE(restored.out.find("config: restored CONFIG.DB ("), std::string::npos) << restored.out;
    // The leading newline ties the match to the start of a line, so the words cannot be found at
    // the end of some longer message.
    EXPECT_NE(restored.out.find("\nqvx: sound\n"), std::string::npos) << restored.out;
    expect_original_files();
    for (const char* journal : {"QVX.JNL", "CONFIG.JNL", "USERFILE.JNL"}) EXPECT_FALSE(fs::exists(folder / journal));
}

// Tables far larger than the pieces they are read and written in: the
// backup, the restore and a repair copy them byte for byte.
TEST_F(BackupTest, TablesLargerThanTheirPiecesAreCopiedWhole) {
    std::vector<RECORD> records;
    // Adds 24000 records with keys 10000100 to 10024099, clear of the forty from SetUp. The long
    // question text is there to give the data file its size.
    for (int i = 100; i < 24100; i++)
        records.push_back(qvx_record(std::to_string(10000000 + i), "Which question is number " + std::to_string(i) +
                                                                       " of the many in this long table?",
                                     "ANSWER " + std::to_string(i)));
    add_records("qvx", records);
    // The map from SetUp no longer matches the grown table, so the test compares with these fresh
    // copies instead.
    const std::string data = read_file(folder / "QVX.DB"), index = read_file(folder / "QVX.IDX");
    // The limit is 2097152 bytes. If shorter records ever brought the file below it, the test
    // would stop here rather than pass without having tried a large table.
    ASSERT_GT(data.size(), size_t{2} << 20);
    const RUN_RESULT backed_up = run({"backup"});
    ASSERT_EQ(backed_up.status, 0) << backed_up.err;
    const fs::path backup = folder_of(backed_up.out);
    EXPECT_EQ(read_file(backup / "QVX.DB"), data);
    EXPECT_EQ(read_file(backup / "QVX.IDX"), index);

    std::string damaged = data;
    // Overwrites 300 bytes in the middle and keeps the length, so the damage shows in the contents
    // and not in the file's size.
    damaged.replace(damaged.size() / 2, 300, std::string(300, '\x7f'));
    write_file(folder / "QVX.DB", damaged);
    const RUN_RESULT repaired = run({"repair", "qvx"});
    EXPECT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_NE(repaired.out.find("\nqvx: sound\n"), std::string::npos) << repaired.out;
    size_t kept_copies = 0;
    // Looks through all folders below backup and leaves out the one made before the damage. The
    // copies that remain must hold the damaged bytes, which shows that they were taken before the
    // repair changed the file.
    for (const auto& entry : fs::recursive_directory_iterator(folder / "backup"))
        if (entry.path().filename() == "QVX.DB" && entry.path().parent_path() != backup) {
            EXPECT_EQ(read_file(entry.path()), damaged) << entry.path();
            kept_copies++;
        }
    EXPECT_EQ(kept_copies, 2u);  // repair's own copy and the automatic one

    // The repair made the table sound but could not know the overwritten bytes. The first backup
    // is what brings them back, and the repaired file is a table, so --force is not needed.
    const RUN_RESULT restored = run({"restore", backup.string()});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(read_file(folder / "QVX.DB"), data);
    EXPECT_EQ(read_file(folder / "QVX.IDX"), index);
}

// Folder names are fine only to the second, so two runs in a row can want the same one. The second
// must then find another name and not mix its copies with the first.
TEST_F(BackupTest, ASecondBackupInTheSameSecondGetsAFolderOfItsOwn) {
    const fs::path elsewhere = make_folder();
    const RUN_RESULT first = run({"backup", "--to", (elsewhere / "copies").string()});
    const RUN_RESULT second = run({"backup", "--to", (elsewhere / "copies").string()});
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(folder_of(first.out).parent_path(), elsewhere / "copies");
    EXPECT_NE(folder_of(first.out), folder_of(second.out));
    // A folder given with --to takes the place of the default one, so nothing may appear inside
    // the data folder.
    EXPECT_FALSE(fs::exists(folder / "backup"));
    remove_folder(elsewhere);
}

TEST_F(BackupTest, AJournalIsPlayedBackAndNeverCopied) {
    // A change interrupted before anything reached the files leaves a journal
    // whose playback is its deletion, without a word: nothing needed undoing.
    write_file(folder / "QVX.JNL", "");
    const RUN_RESULT backed_up = run({"backup"});
    EXPECT_EQ(backed_up.status, 0) << backed_up.err;
    // An empty journal has nothing to undo, so the program must not report an interrupted change.
    // The two checks below show that it was removed before the copying and not carried into the
    // backup.
    EXPECT_EQ(backed_up.err.find("interrupted change"), std::string::npos) << backed_up.err;
    EXPECT_FALSE(fs::exists(folder_of(backed_up.out) / "QVX.JNL"));
    EXPECT_FALSE(fs::exists(folder / "QVX.JNL"));
}

TEST_F(BackupTest, ATableThatCannotBeCopiedIsSaidAndTheOthersAreCopied) {
    fs::remove(folder / "ADVANCED.DB");
    const RUN_RESULT backed_up = run({"backup"});
    // The status is 1 although three tables were copied, so a script can see that the backup is
    // not complete.
    EXPECT_EQ(backed_up.status, 1);
    EXPECT_EQ(backed_up.err, "trivia-db: advanced is not copied: ADVANCED.DB: no such file or directory\n");
    const fs::path backup = folder_of(backed_up.out);
    EXPECT_TRUE(fs::exists(backup / "QVX.DB"));
    // The live index still exists, but a table is copied as a pair or not at all. A lone index in
    // the backup could not be restored.
    EXPECT_FALSE(fs::exists(backup / "ADVANCED.IDX"));
    // Such a backup restores the tables it holds and leaves the others.
    fs::resize_file(folder / "QVX.DB", fs::file_size(folder / "QVX.DB") / 2);
    // The halved QVX.DB is still taken for a table file, so this works without --force. A table
    // absent from the backup is no error here, and the status is 0.
    const RUN_RESULT restored = run({"restore", backup.string()});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(read_file(folder / "QVX.DB"), original["QVX.DB"]);
    EXPECT_EQ(read_file(folder / "ADVANCED.IDX"), original["ADVANCED.IDX"]);
}

TEST_F(BackupTest, ABackupThatIsNotSoundIsNotPutBack) {
    const fs::path backup = folder_of(run({"backup"}).out);
    ASSERT_FALSE(backup.empty());
    // Makes the live file differ from the backup, so that a restore that went ahead would show in
    // its bytes.
    write_file(folder / "QVX.DB", "current");
    const std::string current = read_file(folder / "QVX.DB");
    // Each case damages the backup in one way and names a piece of the message it must bring. The
    // functions hold backup by reference and run inside the loop, not while the array is built.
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
        // The whole backup is set aside first, because each case must start from an undamaged one.
        const fs::path saved = make_folder();
        fs::copy(backup, saved, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        c.damage();
        const RUN_RESULT restored = run({"restore", backup.string()});
        EXPECT_EQ(restored.status, 1);
        EXPECT_NE(restored.err.find(c.said), std::string::npos) << restored.err;
        EXPECT_NE(restored.err.find("nothing was restored"), std::string::npos) << restored.err;
        EXPECT_EQ(read_file(folder / "QVX.DB"), current);
        // The config check matters as much as the qvx one: a fault in one table's copy must keep
        // the sound copies of the others from being put back too.
        EXPECT_EQ(read_file(folder / "CONFIG.DB"), original["CONFIG.DB"]);
        // The folder must go before the copy back. That removes the journal added by the last
        // case, and fs::copy without overwrite_existing fails on a file that is already there.
        fs::remove_all(backup);
        fs::copy(saved, backup, fs::copy_options::recursive);
        remove_folder(saved);
    }
    // The parent folder contains backups but no table files of its own, so naming it by mistake is
    // an error and not a restore of nothing that succeeds.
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
    // Equal bytes could still come with something left beside them, so the program itself is asked
    // whether it finds the new tables sound.
    EXPECT_EQ(run_trivia_db(empty, {"check"}).status, 0);
    remove_folder(empty);
}

// Each table of a restore is one transaction that makes its files: a kill
// before any disk change leaves, once the next program has looked at the
// tables, each table without files (as before) or restored, and never a
// journal or an empty file.
TEST_F(BackupTest, AKilledRestoreIntoAnEmptyFolderLeavesEachTableAbsentOrRestored) {
    const fs::path backup = folder_of(run({"backup"}).out);
    const fs::path empty = make_folder();
    const struct {
        const char* table;
        const char* data;
        const char* index;
    } tables[] = {{"userfile", "USERFILE.DB", "USERFILE.IDX"},
                  {"config", "CONFIG.DB", "CONFIG.IDX"},
                  {"qvx", "QVX.DB", "QVX.IDX"},
                  {"advanced", "ADVANCED.DB", "ADVANCED.IDX"}};
    for (const uint64_t cache : {uint64_t{16} << 20, uint64_t{0}}) {  // 0: the smallest page cache
        int kills = 0;
        // The loop has no upper limit of its own. It ends when a restore makes fewer than nth disk
        // changes, is therefore not killed, and returns 0, so each change has been tried whatever
        // their number.
        for (uint32_t nth = 1;; nth++) {
            SCOPED_TRACE("cache " + std::to_string(cache) + ", killed before disk change " + std::to_string(nth));
            const int status = restore_killed_at(empty, backup, cache, nth);
            if (status == 0) break;
            ASSERT_EQ(status, HOST_CRASH_STATUS);
            kills++;
            // This run stands for the next program to open the tables and clears up what the kill
            // left. Its status is not checked, since tables may rightly be absent at this point.
            run_trivia_db(empty, {"check"});
            size_t files = 0;
            for (const auto& table : tables) {
                const bool restored = fs::exists(empty / table.data);
                files += restored ? 2 : 0;
                // Data and index must be both there or both absent. One without the other would be
                // a table half made.
                EXPECT_EQ(fs::exists(empty / table.index), restored) << table.table;
                if (restored) {
                    EXPECT_EQ(read_file(empty / table.data), original[table.data]) << table.table;
                    EXPECT_EQ(read_file(empty / table.index), original[table.index]) << table.table;
                }
            }
            // With two tables restored, files is 4, and a fifth entry in the folder could only be
            // something left over, such as a journal.
            EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(empty), fs::directory_iterator())), files)
                << "no journal or other file is left";
            // A break and not a return, so that the folder is still removed at the end.
            if (HasFailure()) break;
            for (const auto& entry : fs::directory_iterator(empty)) fs::remove(entry.path());
        }
        // If the crash never struck, the first restore would return 0 and leave kills at 0. The
        // limit shows that the loop really went through the restore.
        EXPECT_GT(kills, 8);
        // The last round was not killed and its files were not cleared, so the folder must now
        // hold the full restore.
        for (const char* file : table_files) EXPECT_EQ(read_file(empty / file), original[file]) << file;
        for (const auto& entry : fs::directory_iterator(empty)) fs::remove(entry.path());
    }
    remove_folder(empty);
}

// Returns the nine permission bits without the file type. A failed stat is recorded as a test
// failure and gives 0. EXPECT is used because the ASSERT macros return without a value and cannot
// stand in a function that returns one.
mode_t mode_of(const fs::path& path) {
    struct stat status{};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

// A copy is no wider than its original, whatever the umask, and gets the
// original's permissions; the folders made for copies follow the umask.
TEST_F(BackupTest, CopiesHaveThePermissionsOfTheirOriginals) {
    // The key is the file name up to the dot, so QVX.DB and QVX.IDX share 0600. CONFIG tells most
    // under umask 022: a file merely created with 0666 would end as 0644, so its mode must be set
    // on purpose.
    const std::map<std::string, mode_t> modes = {{"QVX", 0600}, {"ADVANCED", 0640}, {"USERFILE", 0604},
                                                 {"CONFIG", 0666}};
    for (const char* file : table_files) {
        const std::string name = file;
        ASSERT_EQ(chmod((folder / file).c_str(), modes.at(name.substr(0, name.find('.')))), 0);
    }
    const fs::path elsewhere = make_folder();
    for (const mode_t mask : {mode_t{022}, mode_t{0}}) {
        // to_string writes decimal, so mask 022 appears as 18 in the trace and in the folder name
        // umask18.
        SCOPED_TRACE("umask " + std::to_string(mask));
        // The umask belongs to the whole process. It is put back before the first ASSERT, since a
        // failing ASSERT leaves the test at once and would pass the changed mask on to later
        // tests.
        const mode_t before = umask(mask);
        const RUN_RESULT backed_up = run({"backup", "--to", (elsewhere / ("umask" + std::to_string(mask))).string()});
        // The backup above went elsewhere, so this clears only what the round before left here.
        // Without it the count of 3 below would fail in the second round.
        fs::remove_all(folder / "backup");
        const RUN_RESULT repaired = run({"repair", "qvx"});
        // Umask 022 comes first and deletes 2, then umask 0 deletes 1, so the second round does
        // not ask for what is already gone.
        const RUN_RESULT deleted = run({"delete", "qvx", mask == 0 ? "1" : "2"});
        umask(before);
        ASSERT_EQ(backed_up.status, 0) << backed_up.err;
        ASSERT_EQ(repaired.status, 0) << repaired.err;
        ASSERT_EQ(deleted.status, 0) << deleted.err;
        const fs::path backup = folder_of(backed_up.out);
        // 0777 without 022 is 0755, and with umask 0 it stays 0777.
        EXPECT_EQ(mode_of(backup), 0777 & ~mask);
        EXPECT_EQ(mode_of(backup.parent_path()), 0777 & ~mask) << "a folder made for the backup";
        for (const char* file : table_files) {
            const std::string name = file;
            EXPECT_EQ(mode_of(backup / file), modes.at(name.substr(0, name.find('.')))) << file;
        }
        // The repair's backup folder, and the automatic copies kept for undo
        // (of the repair, of the delete) with the record of the change, which
        // tells no more than the table.
        EXPECT_EQ(mode_of(folder / "backup"), 0777 & ~mask);
        int copies = 0;
        for (const fs::path& copy : fs::directory_iterator(folder / "backup")) {
            SCOPED_TRACE(copy.filename().string());
            copies++;
            EXPECT_EQ(mode_of(copy), 0777 & ~mask);
            // The delete's copy is its own journal, made with the data file's
            // permissions.
            if (copy.filename().string().ends_with("-delete")) {
                EXPECT_EQ(mode_of(copy / "QVX.JNL"), 0600u);
            } else {
                EXPECT_EQ(mode_of(copy / "QVX.DB"), 0600u);
                EXPECT_EQ(mode_of(copy / "QVX.IDX"), 0600u);
            }
            if (copy.filename().string().starts_with("auto-")) {
                EXPECT_EQ(mode_of(copy / "UNDO.TXT"), 0600u);
            }
        }
        // The repair's own backup, the automatic copy of the repair and the automatic copy of the
        // delete.
        EXPECT_EQ(copies, 3);
    }
    remove_folder(elsewhere);
}

// A table that a restore makes afresh gets its copy's permissions, not the
// umask's: a table kept from others stays so.
TEST_F(BackupTest, ARestoreMakesMissingTablesWithTheirCopiesPermissions) {
    const std::map<std::string, mode_t> modes = {{"QVX", 0600}, {"ADVANCED", 0640}, {"USERFILE", 0604},
                                                 {"CONFIG", 0666}};
    for (const char* file : table_files) {
        const std::string name = file;
        ASSERT_EQ(chmod((folder / file).c_str(), modes.at(name.substr(0, name.find('.')))), 0);
    }
    const fs::path backup = folder_of(run({"backup"}).out);
    const fs::path empty = make_folder();
    // Set around the restore alone. Under this mask CONFIG would get 0644 if the restore left its
    // mode to the umask, and the test expects 0666.
    const mode_t before = umask(022);
    const RUN_RESULT restored = run_trivia_db(empty, {"restore", backup.string()});
    umask(before);
    ASSERT_EQ(restored.status, 0) << restored.err;
    for (const char* file : table_files) {
        const std::string name = file;
        EXPECT_EQ(mode_of(empty / file), modes.at(name.substr(0, name.find('.')))) << file;
        EXPECT_EQ(read_file(empty / file), original[file]) << file;
    }
    remove_folder(empty);
}

// A name is shown with its control characters escaped: a backup folder
// named with an escape sequence must not clear the terminal.
TEST_F(BackupTest, ControlCharactersInNamesAreShownEscaped) {
    const fs::path elsewhere = make_folder();
    // Holds an escape sequence that clears the screen, the single byte 0x9B that some terminals
    // read as the start of one, and an accented letter in UTF-8 that must come through unchanged.
    // The literal is split after 9B because a hex escape takes in all hex digits that follow, and
    // the 1 would become part of it.
    const std::string hostile = "x\x1B[2J\x9B" "1m\xC3\xA9";
    const RUN_RESULT backed_up = run({"backup", "--to", (elsewhere / hostile).string()});
    EXPECT_EQ(backed_up.status, 0) << backed_up.err;
    EXPECT_NE(backed_up.out.find("/x\\x1B[2J\\x9B1m\xC3\xA9/"), std::string::npos) << backed_up.out;
    write_file(elsewhere / ("file" + hostile), "");
    // A folder cannot be made below a plain file, so this backup must fail and name the path in
    // its error.
    const RUN_RESULT refused = run({"backup", "--to", (elsewhere / ("file" + hostile) / "sub").string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("filex\\x1B[2J\\x9B1m\xC3\xA9"), std::string::npos) << refused.err;
    for (const RUN_RESULT& result : {backed_up, refused}) {
        EXPECT_EQ((result.out + result.err).find('\x1B'), std::string::npos);
        // The accented letter is the bytes C3 A9, so it cannot set off this search for a raw 9B.
        EXPECT_EQ((result.out + result.err).find('\x9B'), std::string::npos);
    }
    const RUN_RESULT restored = run({"restore", (elsewhere / ("file" + hostile)).string()});
    // Status 2 marks a wrong use of the command, unlike the 1 of a backup or restore that was
    // tried and failed.
    EXPECT_EQ(restored.status, 2) << "not a folder";
    EXPECT_EQ(restored.err.find('\x1B'), std::string::npos) << "a usage error quotes the path: " << restored.err;
    EXPECT_NE(restored.err.find("filex\\x1B[2J"), std::string::npos) << restored.err;
    // The automatic copy of a delete, and the undo of it, in a data folder
    // of such a name.
    const fs::path tables = elsewhere / ("tables" + hostile);
    fs::copy(folder, tables);
    const RUN_RESULT deleted = run_trivia_db(tables, {"delete", "qvx", "3"});
    const RUN_RESULT undone = run_trivia_db(tables, {"undo", "--yes"});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_EQ(undone.status, 0) << undone.err;
    for (const RUN_RESULT& result : {deleted, undone}) {
        EXPECT_EQ((result.out + result.err).find('\x1B'), std::string::npos) << result.err;
        // Both the delete and the undo report an automatic copy of their own, so both messages
        // carry the folder's name and must escape it.
        EXPECT_NE(result.err.find("/tablesx\\x1B[2J\\x9B1m\xC3\xA9/backup/auto-"), std::string::npos) << result.err;
    }
    remove_folder(elsewhere);
}

// A report that cannot be written after a change reached the files says
// that the change was made.
TEST_F(BackupTest, AReportThatCannotBeWrittenSaysWhatWasMade) {
    const fs::path backup = folder_of(run({"backup"}).out);
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"repair", "qvx"}, "trivia-db: the output cannot be written, but the repair of qvx was made\n"},
        {{"restore", backup.string()},
         "trivia-db: the output cannot be written, but the restore of userfile, the restore of config, the restore "
         "of qvx and the restore of advanced were made\n"},
        {{"export", "qvx"}, "trivia-db: the output cannot be written\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> words = {"trivia-db", "--dir", folder.string()};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        // A stream without a buffer is in the bad state from the start, so each write to it fails.
        std::ostream broken(nullptr);
        std::ostringstream err;
        db_shutdown();
        EXPECT_EQ(trivia_db_main(static_cast<int>(argv.size()), argv.data(), broken, err), 1);
        EXPECT_EQ(without_copy_note(err.str()), c.said);
    }
    // Status 1 above concerned the report alone. The repair and the restore did reach the files,
    // and the tables must be sound.
    EXPECT_EQ(run({"check"}).status, 0);
}

// A full disk or a failing disk at any disk change of a restore ends it in
// failure; each table is as it was or restored, never between. One that
// strikes the automatic copy taken first gives up only the copy.
TEST_F(BackupTest, AFailureAtAnyDiskChangeOfARestoreNeverEndsInSuccess) {
    const fs::path backup = folder_of(run({"backup"}).out);
    std::vector<RECORD> more;
    // 260 more questions, with keys from 10000041 to 10000300. Together with the new user they
    // make the live qvx and userfile differ from the backup, so a restored table can be told from
    // an untouched one.
    for (int i = 41; i <= 300; i++)
        more.push_back(qvx_record(std::to_string(10000000 + i), "Question " + std::to_string(i), "NO"));
    use_folder(folder);
    add_records("qvx", more);
    add_records("userfile", {{"00000002", "Bo", "20", "", "", "", "", "", "", "", "", "12/10/92"}});
    db_shutdown();
    std::map<std::string, std::string> current;
    for (const char* file : table_files) current[file] = read_file(folder / file);
    const auto put_current_back = [&] {
        for (const char* file : table_files) write_file(folder / file, current[file]);
    };
    const uint64_t before = host_changes_made();
    ASSERT_EQ(run({"restore", backup.string()}).status, 0);
    // A run without faults counts the disk changes, the automatic copy's included. The loop then
    // fails each of them in turn, starting from the same live files.
    const uint64_t changes = host_changes_made() - before;
    ASSERT_GT(changes, 8u);
    for (const int error : {ENOSPC, EIO}) {
        for (uint32_t nth = 1; nth <= changes; nth++) {
            SCOPED_TRACE(std::string(error == EIO ? "EIO" : "ENOSPC") + " at disk change " + std::to_string(nth));
            put_current_back();
            // Armed after the live files are put back and cleared before they are read again, so
            // that the fault can strike nothing but the restore.
            host_fault_fail_at(nth, error);
            const RUN_RESULT restored = run({"restore", backup.string()});
            host_fault_clear();
            const bool copy_given_up =
                restored.err.find("trivia-db: warning: no copy for undo is kept") != std::string::npos;
            // A fault in the automatic copy brings the warning and the restore still succeeds. A
            // fault anywhere else must give status 1.
            EXPECT_EQ(restored.status, copy_given_up ? 0 : 1) << restored.out << restored.err;
            for (size_t i = 0; i < std::size(table_files); i += 2) {
                const std::string data = read_file(folder / table_files[i]), index = read_file(folder / table_files[i + 1]);
                const bool as_it_was = data == current[table_files[i]] && index == current[table_files[i + 1]];
                const bool restored_table = data == original[table_files[i]] && index == original[table_files[i + 1]];
                // Being unchanged is accepted only together with a failure status. Config and
                // advanced were not altered after the backup, so for them both comparisons hold
                // when the files are whole.
                EXPECT_TRUE(restored_table || (as_it_was && restored.status != 0)) << table_files[i];
            }
            for (const char* journal : {"USERFILE.JNL", "CONFIG.JNL", "QVX.JNL", "ADVANCED.JNL"})
                EXPECT_FALSE(fs::exists(folder / journal)) << journal;
            if (HasFailure()) return;
        }
    }
}

// One listing of a folder failing, at each listing a restore makes: each
// table is as it was or restored, and a restore that ends in success has
// restored them all (a copy that could not be found is never put back as
// an empty file).
TEST_F(BackupTest, AFailingListingNeverReadsAsAMissingFile) {
    const fs::path backup = folder_of(run({"backup"}).out);
    // Gives qvx a state unlike its backup. Otherwise a restore that did nothing to it would look
    // the same as one that worked.
    fs::resize_file(folder / "QVX.IDX", 1024);
    std::map<std::string, std::string> current;
    for (const char* file : table_files) current[file] = read_file(folder / file);
    const uint64_t before = host_call_counts().listings;
    ASSERT_EQ(run({"restore", backup.string()}).status, 0);
    // Counted in a run without faults, so that the loop can fail each listing once, from the first
    // to the last.
    const uint64_t listings = host_call_counts().listings - before;
    ASSERT_GT(listings, 8u);
    for (uint32_t nth = 1; nth <= listings; nth++) {
        SCOPED_TRACE("listing " + std::to_string(nth) + " fails");
        for (const char* file : table_files) write_file(folder / file, current[file]);
        host_fault_fail_listing_at(nth, EIO);
        const RUN_RESULT restored = run({"restore", backup.string()});
        host_fault_clear();
        for (size_t i = 0; i < std::size(table_files); i += 2) {
            const std::string data = read_file(folder / table_files[i]), index = read_file(folder / table_files[i + 1]);
            const bool as_it_was = data == current[table_files[i]] && index == current[table_files[i + 1]];
            const bool restored_table = data == original[table_files[i]] && index == original[table_files[i + 1]];
            EXPECT_TRUE(restored_table || (as_it_was && restored.status != 0)) << table_files[i] << "\n"
                                                                               << restored.out << restored.err;
        }
        // Automatic copies go inside backup/ and do not add to this count, so a tenth entry would
        // be a journal or another leftover.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 9) << "eight files and backup/";
        if (HasFailure()) return;
    }
}

// Each copy and the folder that holds it are synced before the backup is
// said to be done, and a failure of any of those disk changes fails it,
// leaving no copy that is not whole.
TEST_F(BackupTest, AFailureAtAnyDiskChangeOfABackupFailsIt) {
    const fs::path elsewhere = make_folder();
    const HOST_CALL_COUNTS calls_before = host_call_counts();
    const uint64_t before = host_changes_made();
    ASSERT_EQ(run({"backup", "--to", (elsewhere / "first").string()}).status, 0);
    const uint64_t changes = host_changes_made() - before;
    // Per copy its bytes, its sync and its folder's sync; then the backup's
    // own folder and the folder made for it, each synced into its parent.
    EXPECT_EQ(host_call_counts().syncs - calls_before.syncs, 8u * 2 + 2);
    EXPECT_EQ(changes, 8u * 3 + 2);
    for (const int error : {ENOSPC, EIO}) {
        for (uint32_t nth = 1; nth <= changes; nth++) {
            SCOPED_TRACE(std::string(error == EIO ? "EIO" : "ENOSPC") + " at disk change " + std::to_string(nth));
            // The target must be absent each time, since making it is part of the 26 changes. With
            // the folder already there, the last values of nth might strike nothing.
            fs::remove_all(elsewhere / "copies");
            host_fault_fail_at(nth, error);
            const RUN_RESULT backed_up = run({"backup", "--to", (elsewhere / "copies").string()});
            host_fault_clear();
            EXPECT_EQ(backed_up.status, 1);
            EXPECT_NE(backed_up.err.find("trivia-db: the backup cannot be written: "), std::string::npos)
                << backed_up.err;
            // An early failure can leave no folder at all. With an error code the iterator is then
            // simply at its end, where the plain form would throw.
            std::error_code none;
            for (const auto& entry : fs::recursive_directory_iterator(elsewhere / "copies", none)) {
                if (entry.is_directory()) continue;
                // A copy may be missing, but one that is there must be whole. Comparing inside
                // EXPECT_TRUE keeps a failure from printing both files' binary contents.
                EXPECT_TRUE(read_file(entry.path()) == original[entry.path().filename().string()]) << entry.path();
            }
            if (HasFailure()) break;
        }
    }
    remove_folder(elsewhere);
}

// A live data file that is a symbolic link to a file that is no table,
// outside the data folder, is named and not written over unless forced.
TEST_F(BackupTest, ARestoreLeavesAFileThatIsNoTableAloneUnlessForced) {
    const fs::path backup = folder_of(run({"backup"}).out);
    const fs::path elsewhere = make_folder();
    const std::string notes = "Remember: the new questions go in on Friday.\n";
    write_file(elsewhere / "notes.txt", notes);
    fs::remove(folder / "QVX.DB");
    fs::create_symlink(elsewhere / "notes.txt", folder / "QVX.DB");
    // The message names the link's target with all links resolved, so the expected text is built
    // with canonical, which needs the file to exist.
    const std::string warning = "trivia-db: qvx: warning: QVX.DB is a symbolic link to " +
                                fs::canonical(elsewhere / "notes.txt").string() + ", outside the data folder\n";
    const RUN_RESULT refused = run({"restore", backup.string()});
    EXPECT_EQ(refused.status, 1);
    // The whole text is compared, so the order counts too: the warning about the link, then the
    // refusal. The 45 bytes are the length of notes, its newline included.
    EXPECT_EQ(refused.err, warning + "trivia-db: qvx: QVX.DB is not a table file (neither a table header nor a "
                                     "record in its 45 bytes); --force restores over it all the same\n"
                                     "trivia-db: nothing was restored\n");
    EXPECT_EQ(read_file(elsewhere / "notes.txt"), notes);
    const RUN_RESULT forced = run({"restore", backup.string(), "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    // --force lifts the refusal but does not silence the warning about where the link leads.
    EXPECT_EQ(without_copy_note(forced.err), warning);
    // The restore writes through the link, so the table's bytes land in the file outside the data
    // folder.
    EXPECT_TRUE(read_file(elsewhere / "notes.txt") == original["QVX.DB"]) << "the file the link leads to";
    remove_folder(elsewhere);
}

}  // namespace
