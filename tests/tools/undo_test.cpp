// The copy kept before every bulk change and trivia-db undo: after each
// bulk command an undo gives the files back byte for byte; an undo is
// refused when something changed a table since, and can itself be undone;
// a copy that the disk has no room for is given up, never the command.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <map>
#include <regex>

#include "platform/files/host_io.h"
#include "tablestore/db.h"
#include "tests/tools/tables_fixture.h"
#include "tools/trivia-db/table_access.h"

namespace {

namespace fs = std::filesystem;

using FILES = std::map<std::string, std::string>;

// The files whose bytes differ ("-" stands for a file that is missing).
std::vector<std::string> differing(const FILES& a, const FILES& b) {
    // Both maps come from files() and so have the same names; at() would throw on a name that `b`
    // lacks. The result is in the order of the map, by name, which is why the tests can expect
    // {"QVX.DB", "QVX.IDX"} as it stands.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : a)
        if (b.at(name) != bytes) names.push_back(name);
    return names;
}
// Comparing with an empty list, not testing for emptiness, makes a failure print the names of the
// files that differ.
const std::vector<std::string> NONE;

// Journals and the backup folder are not among these, so a test that cares about them looks for
// them itself.
const char* const table_files[] = {"USERFILE.DB", "USERFILE.IDX", "CONFIG.DB", "CONFIG.IDX",
                                   "QVX.DB",      "QVX.IDX",      "ADVANCED.DB", "ADVANCED.IDX"};

std::string stored(int shown) { return std::to_string(10000000 + shown); }

class UndoTest : public TablesTest {
protected:
    // Gives each test 30 questions, one player, and a CSV file with one new question. The CSV has
    // no Number column, so importing it adds a question and replaces none.
    void SetUp() override {
        TablesTest::SetUp();
        std::vector<RECORD> records;
        for (int i = 1; i <= 30; i++)
            records.push_back(qvx_record(stored(i), "Question number " + std::to_string(i), "YES"));
        add_records("qvx", records);
        add_records("userfile", {{"00000001", "Ann", "10", "", "", "", "", "", "", "", "", "11/10/92"}});
        rows = folder / "rows.csv";
        write_file(rows, "Question1,Answer1,retries,difflevel\nA brand new question,NEW,3,1\n");
    }

    // A snapshot of all the table files. The "-" makes a file that has vanished differ from one
    // that is there but empty, which read_file alone would not show.
    FILES files() const {
        FILES bytes;
        for (const char* file : table_files) bytes[file] = fs::exists(folder / file) ? read_file(folder / file) : "-";
        return bytes;
    }

    // Lists the automatic copies. Without a backup folder the iterator given an error_code is at
    // its end at once, so the list is empty and nothing is thrown. The names go on with date and
    // time, so sorting puts the older ones first.
    std::vector<fs::path> copies() const {
        std::vector<fs::path> found;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(folder / "backup", ignored))
            if (entry.path().filename().string().starts_with("auto-")) found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }

    // The table store's update of a question, as the editor saves one.
    void save_question(int number, const std::string& text) {
        // Sets the drive and the current directory anew, whatever the run before left them at.
        use_folder(folder);
        DBTABLE* table = db_open_table("qvx");
        ASSERT_NE(table, nullptr);
        DBINDEX* index = db_get_index(table, "Number");
        const std::string key = stored(number);
        const char* key_values[] = {key.c_str(), nullptr};
        ASSERT_EQ(db_find_record(table, index, key_values), DB_FOUND);
        RECORD values;
        // The update takes the values of the whole record, so all are read first and handed back
        // with only the question text changed.
        ASSERT_EQ(read_current_record(table, index, values), 1);
        values[QVX_QUESTION1] = text;
        std::vector<const char*> pointers;
        for (const std::string& value : values) pointers.push_back(value.c_str());
        pointers.push_back(nullptr);
        ASSERT_EQ(db_update_record(table, index, pointers.data()), 1);
        ASSERT_EQ(db_close_table(table), 1);
        // Leaves the engine stopped, as it is when a program of its own has ended.
        db_shutdown();
    }

    fs::path rows;
};

// The command is a function because the folder exists only once a test runs, and because some
// cases must first change the tables or write another CSV file.
struct BULK_CASE {
    const char* name;
    // The command, after any preparation in the data folder.
    std::function<std::vector<std::string>(const fs::path& folder, const fs::path& rows)> command;
    const char* note;  // the first words of the note on where the copy is
};

// Reads the path from the line that the backup command prints. \S+ stops at white space, so this
// works for folders whose path has none. Without such a line the path is empty.
fs::path backup_folder_of(const std::string& out) {
    std::smatch match;
    if (!std::regex_search(out, match, std::regex("the backup is in (\\S+)\n"))) return {};
    return match[1].str();
}

// The cases run one after another on the same folder, so each starts from what the one before
// left. The undo after each command brings the table back, but what a case imports in its
// preparation stays.
const BULK_CASE bulk_cases[] = {
    {"import",
     [](const fs::path&, const fs::path& rows) { return std::vector<std::string>{"import", "qvx", rows.string()}; },
     "trivia-db: qvx as it was before the import is in "},
    {"import --replace",
     [](const fs::path&, const fs::path& rows) {
         // Replaces the CSV of SetUp with one that names question 3, so that the import rewrites a
         // question that is there.
         write_file(rows, "Number,Question1\n3,Question three rewritten\n");
         return std::vector<std::string>{"import", "qvx", rows.string(), "--replace"};
     },
     "trivia-db: qvx as it was before the import is in "},
    {"delete", [](const fs::path&, const fs::path&) { return std::vector<std::string>{"delete", "qvx", "5-9", "12"}; },
     "trivia-db: qvx as it was before the delete is in "},
    {"delete from a table of several pages, its last page untouched",
     [](const fs::path& folder, const fs::path& rows) {
         std::string many = "Question1,Answer1,retries,difflevel\n";
         for (int i = 0; i < 200; i++)
             many += "A question filling the table number " + std::to_string(i) + ",NEW,3,1\n";
         write_file(rows, many);
         // --no-backup keeps this import from leaving a copy of its own: the undo that follows is
         // to concern the delete. The 200 added questions stay in the table after the case.
         EXPECT_EQ(run_trivia_db(folder, {"--no-backup", "import", "qvx", rows.string()}).status, 0);
         return std::vector<std::string>{"delete", "qvx", "2"};
     },
     "trivia-db: qvx as it was before the delete is in "},
    {"repair", [](const fs::path&, const fs::path&) { return std::vector<std::string>{"repair", "qvx", "userfile"}; },
     "trivia-db: qvx and userfile as they were before the repair are in "},
    {"restore",
     [](const fs::path& folder, const fs::path& rows) {
         // The backup is taken before the import, so that the restore has a question to take away.
         // Restoring an unchanged folder would leave the files alike, and the test demands a
         // difference.
         const fs::path backup = backup_folder_of(run_trivia_db(folder, {"backup"}).out);
         write_file(rows, "Question1,Answer1,retries,difflevel\nA question after the backup,NEW,3,1\n");
         EXPECT_EQ(run_trivia_db(folder, {"--no-backup", "import", "qvx", rows.string()}).status, 0);
         return std::vector<std::string>{"restore", backup.string()};
     },
     "trivia-db: userfile, config, qvx and advanced as they were before the restore are in "},
};

TEST_F(UndoTest, UndoPutsBackTheFilesOfEachBulkCommand) {
    const FILES first = files();
    for (const BULK_CASE& c : bulk_cases) {
        SCOPED_TRACE(c.name);
        // Must come before the snapshot: building the command may import questions, and the undo
        // is to give back the state after that preparation.
        const std::vector<std::string> command = c.command(folder, rows);
        const FILES before = files();
        const RUN_RESULT changed = run(command);
        ASSERT_EQ(changed.status, 0) << changed.err;
        EXPECT_NE(changed.err.find(c.note), std::string::npos) << changed.err;
        // The tables are sound when repair runs, so it may well leave them with the same bytes; no
        // difference is demanded of it.
        if (std::string(c.name) != "repair") {
            EXPECT_NE(differing(files(), before), NONE) << "the command changed nothing";
        }
        const RUN_RESULT undone = run({"undo", "--yes"});
        ASSERT_EQ(undone.status, 0) << undone.err;
        // command[0] is the bare command, so the case "import --replace" also expects "undid the
        // import of", followed by a date and time such as 2024-03-01 12:30:45.
        EXPECT_TRUE(std::regex_search(undone.out, std::regex("\nundid the " + command[0] +
                                                             " of [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} \\(")))
            << undone.out;
        EXPECT_EQ(differing(files(), before), NONE);
        for (const char* journal : {"QVX.JNL", "USERFILE.JNL"}) EXPECT_FALSE(fs::exists(folder / journal));
    }
    // Two cases import with --no-backup while they prepare, and no undo takes those questions
    // away. Only the files of qvx may therefore differ from the start.
    EXPECT_EQ(differing(files(), first), (std::vector<std::string>{"QVX.DB", "QVX.IDX"}))
        << "the restore case and the delete from several pages imported, and their undos kept that";
}

// The undo keeps a copy of what it overwrites, and that copy is then the newest. The second undo
// takes it and so leads back to the state after the import, not further into the past.
TEST_F(UndoTest, AnUndoCanBeUndone) {
    const FILES before = files();
    ASSERT_EQ(run({"import", "qvx", rows.string()}).status, 0);
    const FILES after = files();
    const RUN_RESULT undone = run({"undo", "--yes"});
    ASSERT_EQ(undone.status, 0) << undone.err;
    EXPECT_NE(undone.err.find("trivia-db: qvx as it was before the undo is in "), std::string::npos) << undone.err;
    EXPECT_EQ(differing(files(), before), NONE);
    const RUN_RESULT redone = run({"undo", "--yes"});
    ASSERT_EQ(redone.status, 0) << redone.err;
    EXPECT_NE(redone.out.find("undid the undo of "), std::string::npos) << redone.out;
    EXPECT_EQ(differing(files(), after), NONE);
}

TEST_F(UndoTest, AnEditorSaveSinceTheCommandRefusesTheUndo) {
    ASSERT_EQ(run({"delete", "qvx", "3"}).status, 0);
    // The save goes through the table store, not through trivia-db, so no copy is made of it. An
    // undo of the delete would lose the new text without a word.
    save_question(4, "Question four, as the editor saved it");
    const FILES saved = files();
    const size_t copies_before = copies().size();
    const RUN_RESULT refused = run({"undo", "--yes"});
    EXPECT_EQ(refused.status, 1);
    // Either reason will do: the save may leave the data file at its old size or change it, and
    // the message differs accordingly.
    EXPECT_TRUE(std::regex_search(
        refused.err, std::regex("^trivia-db: undo: qvx was changed after the delete of [-0-9]+ [0-9:]+ \\(QVX\\.DB "
                                "(was written to after the delete|is [0-9]+ bytes, [0-9]+ then)")))
        << refused.err;
    EXPECT_TRUE(refused.err.ends_with("trivia-db: nothing was undone\n")) << refused.err;
    EXPECT_EQ(differing(files(), saved), NONE);
    EXPECT_EQ(copies().size(), copies_before) << "a refused undo keeps no copy";
}

TEST_F(UndoTest, APlayerWrittenByTheGameSinceARestoreRefusesTheUndo) {
    const fs::path backup = backup_folder_of(run({"backup"}).out);
    ASSERT_EQ(run({"restore", backup.string()}).status, 0);
    // The game takes no locks: it writes the player's points in place.
    std::string bytes = read_file(folder / "USERFILE.DB");
    // The literal is written in two parts because "\010" would be read as one octal character. The
    // length 6 is given because a string built from the pointer alone would end at the zero after
    // Ann. The new points are as long as the old, so the file keeps its size and only its content
    // and time tell of the change.
    bytes.replace(bytes.find(std::string("Ann\0" "10", 6)), 6, std::string("Ann\0" "95", 6));
    write_file(folder / "USERFILE.DB", bytes);
    const RUN_RESULT refused = run({"undo", "--yes"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("trivia-db: undo: userfile was changed after the restore of "), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("(USERFILE.DB was written to after the restore)\n"), std::string::npos)
        << refused.err;
    // The restore covered all four tables, and one that changed is enough to refuse the whole
    // undo.
    EXPECT_EQ(refused.err.find("qvx was changed"), std::string::npos) << "only the table that changed is named";
    EXPECT_EQ(read_file(folder / "USERFILE.DB"), bytes);
}

TEST_F(UndoTest, UndoWithoutACopyChangesNothing) {
    const FILES before = files();
    const RUN_RESULT nothing = run({"undo", "--yes"});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.err, "trivia-db: undo: there is no automatic copy to undo from in " +
                               (folder / "backup").string() + "\n");
    // A command run with --no-backup leaves the older copy, whose tables
    // no longer match.
    ASSERT_EQ(run({"delete", "qvx", "1"}).status, 0);
    const RUN_RESULT unkept = run({"--no-backup", "delete", "qvx", "2"});
    ASSERT_EQ(unkept.status, 0);
    // without_copy_note gives back a text without the note as it was, so equality here means that
    // there was no note.
    EXPECT_EQ(without_copy_note(unkept.err), unkept.err) << "no copy is kept";
    const FILES after = files();
    // The newest copy is from before the delete of question 1. Putting it back would also bring
    // back question 2, whose delete came later, so the undo is refused.
    const RUN_RESULT refused = run({"undo", "--yes"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("qvx was changed after the delete of "), std::string::npos) << refused.err;
    EXPECT_EQ(differing(files(), after), NONE);
    // Makes sure that the two deletes did change the files; otherwise the check before it would
    // say little.
    EXPECT_NE(differing(files(), before), NONE);
}

TEST_F(UndoTest, OnATerminalUndoAsksForYes) {
    ASSERT_EQ(run({"delete", "qvx", "7"}).status, 0);
    const FILES after_delete = files();
    // Lower-case "yes" is not taken as consent: nothing but the exact word YES lets the undo go
    // on.
    const RUN_RESULT declined = run_trivia_db_typing(folder, {"undo"}, "yes\n");
    EXPECT_EQ(declined.status, 1);
    // The refusal follows the question on the same line, because what is typed comes from a string
    // and no newline of a terminal gets into the output.
    EXPECT_TRUE(std::regex_search(declined.err,
                                  std::regex("^trivia-db: undo puts back qvx as before the delete of [-0-9]+ "
                                             "[0-9:]+, from \\S+/backup/auto-[0-9]{8}-[0-9]{6}-delete\nType YES "
                                             "to undo it: trivia-db: nothing was undone\n$")))
        << declined.err;
    EXPECT_EQ(differing(files(), after_delete), NONE);
    const RUN_RESULT confirmed = run_trivia_db_typing(folder, {"undo"}, "YES\n");
    EXPECT_EQ(confirmed.status, 0) << confirmed.err;
    EXPECT_EQ(read_records("qvx").size(), 30u);

    ASSERT_EQ(run({"delete", "qvx", "7"}).status, 0);
    // run gives no input and allows no questions, as in a script. The undo then ends with status 2
    // and leaves the table at 29 questions, where a refusal at the prompt gives 1.
    const RUN_RESULT unasked = run({"undo"});
    EXPECT_EQ(unasked.status, 2);
    EXPECT_TRUE(unasked.err.ends_with("trivia-db: undo: give --yes to undo without being asked\n")) << unasked.err;
    EXPECT_EQ(read_records("qvx").size(), 29u);
}

TEST_F(UndoTest, TheTenNewestCopiesAreKept) {
    // Each delete keeps a copy, twelve in all, so the two oldest must go to leave ten.
    for (int i = 1; i <= 12; i++) ASSERT_EQ(run({"delete", "qvx", std::to_string(i)}).status, 0);
    const std::vector<fs::path> kept = copies();
    EXPECT_EQ(kept.size(), 10u);
    // The newest copy is of the last delete: undo brings question 12 back.
    ASSERT_EQ(run({"undo", "--yes"}).status, 0);
    const std::vector<RECORD> records = read_records("qvx");
    // Twelve of the 30 questions were deleted, which leaves 18; undoing only the last delete makes
    // it 19.
    EXPECT_EQ(records.size(), 19u);
    bool twelve = false;
    for (const RECORD& record : records) twelve = twelve || record[QVX_NUMBER] == stored(12);
    EXPECT_TRUE(twelve);
}

TEST_F(UndoTest, ACommandThatChangesNothingKeepsNoCopy) {
    // The import turns down its only row, and the delete below names a number beyond the 30
    // questions. Neither has anything to change, so neither may leave a copy that a later undo
    // would take.
    write_file(rows, "Question1,Answer1,retries,difflevel\nTiny,A,3,1\n");
    EXPECT_EQ(run({"import", "qvx", rows.string()}).status, 1);
    EXPECT_EQ(run({"delete", "qvx", "99"}).status, 1);
    EXPECT_TRUE(copies().empty());
}

// `fault` sets up one failure of the disk, and `why` is the part of the warning that must name it.
struct FULL_DISK_CASE {
    const char* name;
    std::function<void()> fault;
    const char* why;
};

// Restore keeps whole files, which need room on the disk.
const FULL_DISK_CASE full_disk_cases[] = {
    {"too little room left", [] { host_fault_free_space(4096); },
     "a copy of qvx would leave less than twice the tables' "},
    {"a write of the copy fails", [] { host_fault_fail_at(1, ENOSPC, HOST_CHANGE_WRITE); },
     ": no space left on device"},
    {"the sync of the copy's new folder fails", [] { host_fault_fail_at(1, EIO, HOST_CHANGE_SYNC); },
     ": input/output error"},
};

TEST_F(UndoTest, ANearlyFullDiskSkipsTheCopyAndTheCommandIsDone) {
    // Made while the disk still works, and used by all the cases. It does not count among
    // copies(), which is expected to be empty after each case.
    const fs::path backup = backup_folder_of(run({"backup"}).out);
    for (const FULL_DISK_CASE& c : full_disk_cases) {
        SCOPED_TRACE(c.name);
        c.fault();
        const RUN_RESULT restored = run({"restore", backup.string(), "--table", "qvx"});
        // Cleared straight after the run and before the first check, so that a failure of the test
        // cannot leave the fault in force for whatever runs next.
        host_fault_clear();
        EXPECT_EQ(restored.status, 0) << restored.err;
        EXPECT_NE(restored.err.find("trivia-db: warning: no copy for undo is kept ("), std::string::npos)
            << restored.err;
        EXPECT_NE(restored.err.find(c.why), std::string::npos) << restored.err;
        EXPECT_NE(restored.err.find("; the restore goes on without one\n"), std::string::npos) << restored.err;
        // Holds after each case, so the next one also starts without a copy, and a half-written
        // one would show here.
        EXPECT_TRUE(copies().empty()) << "nothing is left of the copy";
    }
}

// An import keeps its own journal as the copy: it takes no room beyond what
// the import's journal took, so a nearly full disk keeps it all the same.
TEST_F(UndoTest, AnImportKeepsItsJournalAsTheCopyWhateverTheRoomLeft) {
    const FILES before = files();
    // The same shortage that makes a restore go on without a copy in the first of full_disk_cases.
    host_fault_free_space(4096);
    const RUN_RESULT imported = run({"import", "qvx", rows.string()});
    host_fault_clear();
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err.find("warning"), std::string::npos) << imported.err;
    ASSERT_EQ(copies().size(), 1u);
    // The journal is moved, not copied: it is in the copy's folder and no longer in the data
    // folder.
    EXPECT_TRUE(fs::exists(copies()[0] / "QVX.JNL"));
    EXPECT_FALSE(fs::exists(copies()[0] / "QVX.DB")) << "no file of the table is copied";
    EXPECT_FALSE(fs::exists(folder / "QVX.JNL"));
    // The journal alone must be enough to give the files back byte for byte, since the copy holds
    // no table file.
    ASSERT_EQ(run({"undo", "--yes"}).status, 0);
    EXPECT_EQ(differing(files(), before), NONE);
}

// The journal cannot be moved (the backup folder on another file system):
// the import is done and says that it keeps no copy.
TEST_F(UndoTest, AJournalThatCannotBeMovedLeavesTheImportWithoutACopy) {
    const size_t before = read_records("qvx").size();
    // EXDEV is the error that rename gives when the two paths are on different file systems, so
    // the fault stands in for such a backup folder.
    host_fault_fail_at(1, EXDEV, HOST_CHANGE_RENAME);
    const RUN_RESULT imported = run({"import", "qvx", rows.string()});
    host_fault_clear();
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.err.find("trivia-db: warning: no copy for undo is kept (the journal of the import could not "
                                "be moved into "),
              std::string::npos)
        << imported.err;
    EXPECT_TRUE(imported.err.ends_with("; the import goes on without one\n")) << imported.err;
    // The new question is in the table: only the undo is lost, not the import.
    EXPECT_EQ(read_records("qvx").size(), before + 1);
    EXPECT_TRUE(copies().empty());
    // The journal that could not be moved must not stay behind in the data folder either.
    EXPECT_FALSE(fs::exists(folder / "QVX.JNL"));
}

// Another program (the game takes no locks) rewrites a byte that the import
// wrote and sets the file's modification time back: the fingerprint cannot
// tell, but the kept journal's checks of what the import wrote refuse the
// undo.
TEST_F(UndoTest, AByteTheImportWroteChangedBehindTheFingerprintRefusesTheUndo) {
    ASSERT_EQ(run({"import", "qvx", rows.string()}).status, 0);
    const fs::path data = folder / "QVX.DB";
    struct stat status{};
    // The times are taken after the import and before the edit, so that they are the ones the undo
    // expects.
    ASSERT_EQ(stat(data.c_str(), &status), 0);
    std::string bytes = read_file(data);
    const size_t at = bytes.find("A brand new question");
    ASSERT_NE(at, std::string::npos);
    // One letter for another: the size stays the same and cannot give the change away.
    bytes[at] = 'a';
    write_file(data, bytes);
    // write_file has set a new modification time. utimensat takes the access time first and the
    // modification time second, both to the nanosecond, so the old ones are put back exactly.
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, data.c_str(), times, 0), 0);
    const FILES changed = files();
    const RUN_RESULT refused = run({"undo", "--yes"});
    EXPECT_EQ(refused.status, 1);
    // The message gives the byte where the data file departs from what the import wrote, which the
    // refusals based on size or time do not have.
    EXPECT_TRUE(std::regex_search(refused.err,
                                  std::regex("^trivia-db: undo: qvx was changed after the import of [-0-9]+ [0-9:]+ "
                                             "\\(QVX\\.DB was written to after the change \\(at byte [0-9]+\\)\\)\n")))
        << refused.err;
    EXPECT_TRUE(refused.err.ends_with("trivia-db: nothing was undone\n")) << refused.err;
    EXPECT_EQ(differing(files(), changed), NONE);
    EXPECT_FALSE(fs::exists(folder / "QVX.JNL"));
}

// The game writes a player in place (the same size) after an import: only
// the imported table is checked, and it is unchanged.
TEST_F(UndoTest, AWriteToAnotherTableLeavesTheUndoOfAnImport) {
    const FILES before = files();
    ASSERT_EQ(run({"import", "qvx", rows.string()}).status, 0);
    std::string bytes = read_file(folder / "USERFILE.DB");
    // The same edit that refuses the undo of a restore in
    // APlayerWrittenByTheGameSinceARestoreRefusesTheUndo; there userfile was one of the tables the
    // command had put back.
    bytes.replace(bytes.find(std::string("Ann\0" "10", 6)), 6, std::string("Ann\0" "95", 6));
    write_file(folder / "USERFILE.DB", bytes);
    ASSERT_EQ(run({"undo", "--yes"}).status, 0);
    // The undo leaves the game's write in place: userfile keeps its new points while qvx is back
    // as it was.
    EXPECT_EQ(differing(files(), before), (std::vector<std::string>{"USERFILE.DB"}));
}

TEST_F(UndoTest, RestoreOfOneTableLeavesTheOthersByteIdentical) {
    const fs::path backup = backup_folder_of(run({"backup"}).out);
    const FILES backed_up = files();
    ASSERT_EQ(run({"--no-backup", "import", "qvx", rows.string()}).status, 0);
    // Changes a second table after the backup. Without this, a restore that wrongly put back every
    // table could not be told from one that kept to qvx.
    add_records("userfile", {{"00000002", "Bob", "20", "", "", "", "", "", "", "", "", "11/11/92"}});
    const FILES changed = files();
    const RUN_RESULT restored = run({"restore", backup.string(), "--table", "qvx"});
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(restored.out, "qvx: restored QVX.DB (" + std::to_string(backed_up.at("QVX.DB").size()) +
                                " bytes) and QVX.IDX (" + std::to_string(backed_up.at("QVX.IDX").size()) +
                                " bytes)\nqvx: sound\n");
    const FILES now = files();
    for (const char* file : table_files) {
        // The two files of qvx must match the backup, and the other six the state just before the
        // restore, with Bob still in userfile.
        const bool qvx = std::string(file).starts_with("QVX.");
        EXPECT_EQ(now.at(file), qvx ? backed_up.at(file) : changed.at(file)) << file;
    }
    // Only the table put back was copied for undo.
    EXPECT_NE(restored.err.find("trivia-db: qvx as it was before the restore is in "), std::string::npos)
        << restored.err;
}

TEST_F(UndoTest, RestoreOfATableTheBackupLacksRestoresNothing) {
    const fs::path backup = backup_folder_of(run({"backup"}).out);
    // Takes both files of config out of the backup, so that it holds three tables.
    fs::remove(backup / "CONFIG.DB");
    fs::remove(backup / "CONFIG.IDX");
    ASSERT_EQ(run({"--no-backup", "import", "qvx", rows.string()}).status, 0);
    const FILES before = files();
    // The backup does hold qvx, but the request is refused as a whole: no table is put back when
    // one of those named is not there.
    const RUN_RESULT refused = run({"restore", backup.string(), "--table", "qvx", "--table", "config"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "trivia-db: " + backup.string() + " holds no copy of config\ntrivia-db: nothing was "
                           "restored\n");
    EXPECT_EQ(differing(files(), before), NONE);
    // A name that is no table at all gives status 2, as a wrong command line does; a table that
    // the backup lacks gives 1.
    EXPECT_EQ(run({"restore", backup.string(), "--table", "nosuch"}).status, 2);
}

}  // namespace
