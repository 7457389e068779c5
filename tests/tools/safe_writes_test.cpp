// trivia-db as a separate program: killed in the middle of an import, run
// beside another program on the same table, on a full disk and on read-only
// files. The table must always be as before the import or as after it.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <random>
#include <thread>

#include "tablestore/db.h"
#include "tests/tools/tables_fixture.h"
#include "tests/tools/trivia_db_process.h"

namespace {

// Each test starts from the same small qvx table and CSV and runs trivia-db as a child process,
// then judges the outcome from outside by exit status, messages, leftover files and exported text.
// SetUp stores the export taken before any import, and most tests compare against it to show that
// a failed or refused command changed nothing. The child needs the table free, so this process
// shuts its own database down before the first export. Tests that want a conflict open the table
// here again and hold it while the child runs.
class SafeWritesTest : public TablesTest {
protected:
    std::filesystem::path import_file;
    std::string export_before;

    void SetUp() override {
        TablesTest::SetUp();
        std::vector<RECORD> existing;
        for (int i = 1; i <= 30; ++i)
            existing.push_back(qvx_record(std::to_string(10000000 + i), "Existing question " + std::to_string(i), "YES"));
        add_records("qvx", existing);
        // The CSV sits beside the folder, not in it, so copying, emptying or listing the folder
        // never touches it. That is also why TearDown has to remove it separately.
        import_file = folder.string() + ".csv";
        std::string csv = "Question1,Answer1,retries,difflevel\n";
        // The signal tests must hit an import that is still running, so shrinking this row count
        // can make them miss. Difficulty cycles through 1, 2 and 3: row 4 gets 1 + 4 % 3 = 2.
        for (int i = 0; i < 20000; ++i)
            csv += "Imported question number " + std::to_string(i) + ",ANSWER " + std::to_string(i) + ",3," +
                   std::to_string(1 + i % 3) + "\n";
        write_file(import_file, csv);
        // Must come before the export: a table still held by this process for writing would make
        // the child refuse with "in use by another program".
        db_shutdown();
        export_before = export_qvx();
    }
    void TearDown() override {
        std::filesystem::remove(import_file);
        TablesTest::TearDown();
    }

    std::string export_qvx() {
        const RUN_RESULT exported = run({"export", "qvx"});
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used
        // in a function that returns a string. The caller still gets whatever text was printed.
        EXPECT_EQ(exported.status, 0) << exported.err;
        return exported.out;
    }
    std::vector<std::string> import_args() const { return {"import", "qvx", import_file.string()}; }
};

// The kill lands anywhere: before the import's first journal byte (the
// next command then finds nothing to undo and says nothing), while its
// pages reach the files ("undone"), or after its commit, before the
// program ended (the import is then all there).
TEST_F(SafeWritesTest, AKilledImportIsUndoneByTheNextCommand) {
    // Taken before the reference import below, since every round starts again from this copy.
    const std::filesystem::path saved = folder.string() + ".before";
    std::filesystem::copy(folder, saved);
    // One undisturbed import gives the only other state that a killed one may leave behind.
    // Comparing with both exports tells an undone import from a committed one.
    ASSERT_EQ(run(import_args()).status, 0);
    const std::string export_after = export_qvx();
    std::mt19937 random(20261218);
    int interrupted = 0;
    for (int run_number = 0; run_number < 4; ++run_number) {
        // The delay counts from the moment the journal is seen, not from the start of the process,
        // and both ends of 0 to 400 are possible.
        const int delay_ms = std::uniform_int_distribution<int>(0, 400)(random);
        SCOPED_TRACE("seed 20261218, kill " + std::to_string(delay_ms) + " ms into the transaction");
        // The folder must be gone before the copy: filesystem::copy throws when a target file
        // already exists, and a leftover journal would carry one round's damage into the next.
        std::filesystem::remove_all(folder);
        std::filesystem::copy(saved, folder);
        const PROCESS importing = start_trivia_db(folder, import_args());
        if (wait_for_journal(folder, importing.pid)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            kill(importing.pid, SIGKILL);
        }
        const RUN_RESULT killed = finish(importing);
        // This is the first command after the kill, so it is the one that has to undo the import.
        // The soundness and missing-journal checks below hold for all outcomes, finished or
        // killed.
        const RUN_RESULT checked = run({"check"});
        EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
        EXPECT_NE(checked.out.find("qvx: sound"), std::string::npos) << checked.out;
        EXPECT_FALSE(std::filesystem::exists(folder / "QVX.JNL"));
        if (killed.status == 0) continue;  // it finished before the kill
        // SIGKILL cannot be caught, so the program had no chance to clean up. The status follows
        // the shell's convention: 128 + 9 = 137.
        EXPECT_EQ(killed.status, 128 + SIGKILL);
        const std::string exported = export_qvx();
        if (exported == export_after) continue;  // killed after its commit
        ++interrupted;
        EXPECT_EQ(exported, export_before);
    }
    std::filesystem::remove_all(saved);
    // Rounds that finished or had already committed prove nothing about undoing, so at least one
    // of the four must have ended with the import missing.
    EXPECT_GT(interrupted, 0);
}

TEST_F(SafeWritesTest, ATerminationSignalRollsTheImportBack) {
    const struct {
        int signal_number;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    // The folder is not reset between signals: each case ends by proving that the table is back at
    // export_before, which is the state the next one needs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PROCESS importing = start_trivia_db(folder, import_args());
        // Waiting for the journal makes sure the signal arrives after the import has begun to
        // write. Sent earlier, it could end the program before there was anything to undo.
        ASSERT_TRUE(wait_for_journal(folder, importing.pid));
        kill(importing.pid, c.signal_number);
        const RUN_RESULT result = finish(importing);
        EXPECT_EQ(result.status, 128 + c.signal_number);
        EXPECT_NE(result.err.find(std::string("interrupted by ") + c.name + "; the import was undone, nothing was written"),
                  std::string::npos)
            << result.err;
        // Unlike after SIGKILL, no other command has run yet, so the interrupted program itself
        // must have removed its journal.
        EXPECT_FALSE(std::filesystem::exists(folder / "QVX.JNL"));
        EXPECT_EQ(export_qvx(), export_before);
    }
}

TEST_F(SafeWritesTest, ATerminationSignalRollsTheRepairBack) {
    // The import makes the table large, so the repair has enough work to be caught in the middle.
    ASSERT_EQ(run(import_args()).status, 0);
    std::filesystem::remove(folder / "QVX.IDX");
    // Read after the import and before the repair, because undoing must bring back exactly these
    // bytes.
    const std::string data = read_file(folder / "QVX.DB");
    const PROCESS repairing = start_trivia_db(folder, {"repair", "qvx"});
    ASSERT_TRUE(wait_for_journal(folder, repairing.pid));
    kill(repairing.pid, SIGTERM);
    const RUN_RESULT result = finish(repairing);
    EXPECT_EQ(result.status, 128 + SIGTERM);
    EXPECT_NE(result.err.find("interrupted by SIGTERM; the repair was undone, nothing was written"), std::string::npos)
        << result.err;
    EXPECT_EQ(read_file(folder / "QVX.DB"), data);
    // Undoing returns to the state before the repair, which had no index. A half-built or even a
    // complete index left here would be a failure.
    EXPECT_FALSE(std::filesystem::exists(folder / "QVX.IDX"));
    EXPECT_FALSE(std::filesystem::exists(folder / "QVX.JNL"));
    EXPECT_EQ(run({"repair", "qvx"}).status, 0) << "and it can be run again";
}

TEST_F(SafeWritesTest, AWriterOrReaderBesideAWriterIsRefusedAtOnce) {
    use_folder(folder);
    DBTABLE* held = db_open_table("qvx");
    ASSERT_NE(held, nullptr);
    const std::vector<std::string> commands[] = {
        import_args(),       {"export", "qvx"}, {"check", "qvx"}, {"repair", "qvx"},
        {"delete", "qvx", "1"}, {"find", "question"}, {"backup"}};
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0]);
        const RUN_RESULT result = run_program(folder, args);
        EXPECT_EQ(result.status, 1);
        // Both streams are joined because the check does not depend on which one a command uses
        // for the refusal.
        EXPECT_NE((result.err + result.out).find("qvx is in use by another program"), std::string::npos)
            << result.out << result.err;
    }
    ASSERT_EQ(db_close_table(held), 1);
    db_shutdown();
    EXPECT_EQ(export_qvx(), export_before);
    // The backup took the tables it could, without qvx; the repair made none.
    std::error_code none;
    // With the error_code, a missing backup folder gives an empty loop instead of an exception, so
    // the check holds whether or not the backup created one.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "backup", none))
        EXPECT_NE(entry.path().filename(), "QVX.DB") << entry.path();
}

TEST_F(SafeWritesTest, AReaderBesideAReaderWorks) {
    use_folder(folder);
    DBTABLE* held = db_open_table_for_reading("qvx");
    ASSERT_NE(held, nullptr);
    const RUN_RESULT exported = run_program(folder, {"export", "qvx"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, export_before);
    // Readers share the table, but a writer is refused while even one reader holds it. The export
    // above and this import meet the same open handle.
    const RUN_RESULT imported = run_program(folder, import_args());
    EXPECT_EQ(imported.status, 1);
    EXPECT_EQ(imported.err, "trivia-db: qvx is in use by another program\n");
    db_close_table(held);
}

TEST_F(SafeWritesTest, WaitLetsTheCommandRunOnceTheTableIsFree) {
    use_folder(folder);
    DBTABLE* held = db_open_table("qvx");
    ASSERT_NE(held, nullptr);
    const PROCESS exporting = start_trivia_db(folder, {"--wait", "20", "export", "qvx"});
    // Gives the child time to start and find the table held, so that it has to wait before the
    // close below lets it through.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(db_close_table(held), 1);
    const RUN_RESULT exported = finish(exporting);
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, export_before);
}

TEST_F(SafeWritesTest, AFullDiskFailsTheImportAndChangesNothing) {
    const std::string data = read_file(folder / "QVX.DB"), index = read_file(folder / "QVX.IDX");
    // The last argument caps the size of a file the child may write, which takes the place of a
    // full disk. The question texts alone come to at least 26 * 20000 = 520000 bytes, against a
    // limit of 262144.
    const RUN_RESULT result = run_program(folder, import_args(), 256 * 1024);
    EXPECT_EQ(result.status, 1);
    // Which file meets the limit first depends on when the page cache writes
    // each: at the commit with a large cache, earlier with the smallest.
    EXPECT_TRUE(result.err.find("QVX.DB: file too large") != std::string::npos ||
                result.err.find("QVX.IDX: file too large") != std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("nothing was written"), std::string::npos) << result.err;
    // Compares raw bytes rather than exports, so a changed page that no export would show is
    // caught too.
    EXPECT_EQ(read_file(folder / "QVX.DB"), data);
    EXPECT_EQ(read_file(folder / "QVX.IDX"), index);
    EXPECT_FALSE(std::filesystem::exists(folder / "QVX.JNL"));
}

TEST_F(SafeWritesTest, ReadingCommandsLeaveReadOnlyFilesUntouched) {
    std::vector<std::pair<std::filesystem::path, struct stat>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ASSERT_EQ(chmod(entry.path().c_str(), 0444), 0);
        // The word struct is required here, because the function stat hides the type of the same
        // name. The status is read after chmod, so it describes the file as the commands will find
        // it.
        struct stat status{};
        stat(entry.path().c_str(), &status);
        files.emplace_back(entry.path(), status);
    }
    const std::string data = read_file(folder / "QVX.DB");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"export", "qvx"},
                                                 std::vector<std::string>{"check"}, std::vector<std::string>{"stats"}}) {
        SCOPED_TRACE(args[0]);
        const RUN_RESULT result = run(args);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
    }
    for (const auto& [path, before] : files) {
        struct stat after{};
        stat(path.c_str(), &after);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << path;
        // Nanoseconds matter: a rewrite within the same second would leave tv_sec equal. The times
        // also catch writes by a root user, whom mode 0444 does not stop.
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << path;
        EXPECT_EQ(after.st_size, before.st_size) << path;
    }
    EXPECT_EQ(read_file(folder / "QVX.DB"), data);
}

}  // namespace
