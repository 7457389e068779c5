// trivia-db --wait beside another program that holds the table for a change:
// an import, or a save as the editor makes it (a transaction through the
// table store). The command waits for the lock and then works on the files
// as the change left them: no row lost, nothing stale.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "tablestore/db.h"
#include "tests/tools/tables_fixture.h"
#include "tests/tools/trivia_db_process.h"

namespace {

namespace fs = std::filesystem;

// The questions get the numbers 10000001 to 10000030. The save looks up 10000007, so at least
// seven must exist.
constexpr int EXISTING = 30;
// The texts the tests look for name the last row, counted from 0: 3000 rows end with "Imported
// question 2999", and the waiting import's 200 rows end with "Waiting import 199". Change these
// counts and those texts together.
constexpr int IMPORTED = 3000;
constexpr int WAITER_IMPORTED = 200;
// Long enough for a waiting command to have started and met the lock.
constexpr auto TIME_TO_MEET_THE_LOCK = std::chrono::milliseconds(400);

// Row i gets the difflevel 1 + i % 3, so the levels run 1, 2, 3, 1 and stay in that range: row 4
// gets 2.
std::string csv_of(const std::string& text, int rows) {
    std::string csv = "Question1,Answer1,retries,difflevel\n";
    for (int i = 0; i < rows; i++)
        csv += text + " " + std::to_string(i) + ",ANSWER " + std::to_string(i) + ",3," + std::to_string(1 + i % 3) + "\n";
    return csv;
}

// A program holding qvx for a change it has not committed yet, until
// released.
struct HOLDER {
    const char* name;
    // Gives the pid that run_beside() later passes to release, or -1 when the change could not be
    // started.
    std::function<pid_t(const fs::path& folder)> start;  // returns once the change runs
    std::function<void(pid_t)> release;
    int questions_after;          // how many questions the table holds after the change
    const char* text_after;       // a text that only the changed table holds
};

// The editor's save of question 7 with a text that moves its record, as one
// transaction through the table store; the child commits when the pipe
// `go` gives it a byte.
pid_t start_save(const fs::path& folder, int go) {
    // The child reports through this pipe that its change is under way. The parent must not go on
    // earlier, or the command under test could take the lock first.
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        use_folder(folder);
        DBTABLE* table = db_open_table("qvx");
        DBINDEX* number = table != nullptr ? db_get_index(table, NUMBER_INDEX) : nullptr;
        const char* const key[] = {"10000007", nullptr};
        // The child leaves through _exit() on every path, so it never returns into the test runner
        // it was forked from and does not flush output buffers copied from the parent. The exit
        // codes 2, 3 and 4 tell which stage failed.
        if (number == nullptr || db_begin(table) != 1 || db_find_record(table, number, key) != DB_FOUND) _exit(2);
        RECORD saved = qvx_record("10000007", "Saved by the editor: " + std::string(50, 's'), "SAVED");
        saved[QVX_HINT1] = std::string(60, 'h');
        std::vector<const char*> values;
        // The pointers lead into the strings of `saved`, hence the loop by reference: a copy would
        // be gone after each round. The list ends with a null pointer.
        for (const std::string& value : saved) values.push_back(value.c_str());
        values.push_back(nullptr);
        char byte = 0;
        // The order matters: update first, then report, then block on `go`. The transaction is
        // thus open from the moment the parent hears of it until the release.
        if (db_update_record(table, number, values.data()) != 1 || write(ready[1], "r", 1) != 1 ||
            read(go, &byte, 1) != 1)
            _exit(3);
        _exit(db_commit(table) == 1 && db_close_table(table) == 1 ? 0 : 4);
    }
    // Without this close the parent would hold a write end itself, and the read below would block
    // forever if the child exited before reporting. With it, read() returns 0 and the caller gets
    // -1.
    close(ready[1]);
    char byte = 0;
    const bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    return started ? child : -1;
}

class WaitTest : public TablesTest {
protected:
    fs::path import_file, second_file;
    std::vector<std::pair<std::string, std::string>> files_before;
    // One pipe serves all rounds of a test: each release writes one byte and the saving child
    // takes it out again, so none is left for the next round.
    int go[2] = {-1, -1};

    void SetUp() override {
        TablesTest::SetUp();
        std::vector<RECORD> existing;
        for (int i = 1; i <= EXISTING; i++)
            existing.push_back(qvx_record(std::to_string(10000000 + i), "Existing question " + std::to_string(i), "YES"));
        add_records("qvx", existing);
        // Done before the snapshot below, so that the files are read after this process has
        // finished with the table, and before start_save() forks.
        db_shutdown();
        // Both CSV files lie beside the folder, not in it. Inside, they would become part of the
        // snapshot and be deleted by put_files_back().
        import_file = folder.string() + ".csv";
        second_file = folder.string() + "-second.csv";
        write_file(import_file, csv_of("Imported question", IMPORTED));
        write_file(second_file, csv_of("Waiting import", WAITER_IMPORTED));
        for (const auto& entry : fs::directory_iterator(folder))
            files_before.emplace_back(entry.path().filename().string(), read_file(entry.path()));
        ASSERT_EQ(pipe(go), 0);
    }
    void TearDown() override {
        close(go[0]);
        close(go[1]);
        fs::remove(import_file);
        fs::remove(second_file);
        TablesTest::TearDown();
    }

    // Brings the folder back to the 30 existing questions and drops whatever an earlier command
    // added. Without it a second import would pile on the first and the expected counts would be
    // wrong.
    void put_files_back() {
        fs::remove_all(folder);
        fs::create_directory(folder);
        for (const auto& [name, bytes] : files_before) write_file(folder / name, bytes);
    }

    // The functions capture `this`, so the holders are usable only while the fixture lives.
    std::vector<HOLDER> holders() {
        return {
            {"an import",
             [this](const fs::path& at) {
                 // The journal shows that the import is inside its change. SIGSTOP then freezes it
                 // there, with its lock still held, until SIGCONT lets it run on and commit.
                 const PROCESS importing = start_trivia_db(at, {"import", "qvx", import_file.string()});
                 holder_process = importing;
                 if (!wait_for_journal(at, importing.pid)) return pid_t{-1};
                 kill(importing.pid, SIGSTOP);
                 return importing.pid;
             },
             [](pid_t pid) { kill(pid, SIGCONT); }, EXISTING + IMPORTED, "Imported question 2999"},
            {"the editor's save", [this](const fs::path& at) { return start_save(at, go[0]); },
             [this](pid_t) { EXPECT_EQ(write(go[1], "g", 1), 1); }, EXISTING, "Saved by the editor"},
        };
    }

    // Runs `args` with --wait beside the holder and returns what it did,
    // after checking that it waited and that the holder committed.
    RUN_RESULT run_beside(const HOLDER& holder, const std::vector<std::string>& args) {
        put_files_back();
        // An import in an earlier round leaves its pid here. Unless it is reset, the branch below
        // would finish that old process instead of waiting for the saving child.
        holder_process = PROCESS{-1, "", ""};
        const pid_t held = holder.start(folder);
        EXPECT_GT(held, 0) << "the holder did not start its change";
        // ASSERT macros work only in functions returning void, so this returns status -1, which
        // fails the caller's check for 0.
        if (held <= 0) return {-1, "", ""};
        std::vector<std::string> words = {"--wait", "30"};
        words.insert(words.end(), args.begin(), args.end());
        const PROCESS waiting = start_trivia_db(folder, words);
        std::this_thread::sleep_for(TIME_TO_MEET_THE_LOCK);
        // With WNOHANG, waitpid() returns 0 while the child still runs and its pid once it has
        // exited, so a command that did not wait fails here.
        EXPECT_EQ(waitpid(waiting.pid, nullptr, WNOHANG), 0) << "it waits for the lock";
        holder.release(held);
        if (holder_process.pid > 0) {
            const RUN_RESULT imported = finish(holder_process);
            EXPECT_EQ(imported.status, 0) << imported.err;
        } else {
            int status = 0;
            waitpid(held, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save committed";
        }
        return finish(waiting);
    }

    // The search goes on one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    static size_t count_of(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
        return count;
    }

    PROCESS holder_process{-1, "", ""};
};

TEST_F(WaitTest, AnImportWaitsAndAddsToWhatTheChangeLeft) {
    for (const HOLDER& holder : holders()) {
        SCOPED_TRACE(holder.name);
        const RUN_RESULT imported = run_beside(holder, {"import", "qvx", second_file.string()});
        EXPECT_EQ(imported.status, 0) << imported.out << imported.err;
        const std::vector<RECORD> records = read_records("qvx");
        // 3030 + 200 = 3230 after the import, 30 + 200 = 230 after the save, which changes a
        // question and adds none.
        EXPECT_EQ(records.size(), static_cast<size_t>(holder.questions_after + WAITER_IMPORTED)) << "no row lost";
        std::string all;
        for (const RECORD& record : records) all += record[QVX_QUESTION1] + "\n";
        EXPECT_NE(all.find(holder.text_after), std::string::npos);
        EXPECT_NE(all.find("Waiting import 199"), std::string::npos);
        // read_records() used the table in this process. That ends here, before the next round
        // replaces the files and may fork.
        db_shutdown();
    }
}

TEST_F(WaitTest, ReadingCommandsWaitAndSeeTheChange) {
    for (const HOLDER& holder : holders()) {
        SCOPED_TRACE(holder.name);
        const RUN_RESULT exported = run_beside(holder, {"export", "qvx"});
        EXPECT_EQ(exported.status, 0) << exported.err;
        // One header line and one line per question: 3031 beside the import, 31 beside the save.
        // This relies on no text holding a line break.
        EXPECT_EQ(count_of(exported.out, "\n"), static_cast<size_t>(1 + holder.questions_after));
        EXPECT_NE(exported.out.find(holder.text_after), std::string::npos);

        const RUN_RESULT checked = run_beside(holder, {"check", "qvx"});
        EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
        EXPECT_EQ(checked.out, "qvx: sound\n");

        const RUN_RESULT stats = run_beside(holder, {"stats"});
        std::smatch records;
        // The pattern ties the number to the section headed qvx, so another table's count cannot
        // match.
        EXPECT_TRUE(std::regex_search(stats.out, records, std::regex("\nqvx\n  questions +([0-9]+)\n")) &&
                    records[1] == std::to_string(holder.questions_after))
            << stats.out << stats.err;
    }
}

TEST_F(WaitTest, ARepairWaitsAndKeepsEveryRecordOfTheChange) {
    for (const HOLDER& holder : holders()) {
        SCOPED_TRACE(holder.name);
        const RUN_RESULT repaired = run_beside(holder, {"repair", "qvx"});
        EXPECT_EQ(repaired.status, 0) << repaired.err;
        // The count is 3030 or 30. A repair that worked on the files before the import was
        // committed would not report 3030.
        EXPECT_NE(repaired.out.find("qvx: kept " + std::to_string(holder.questions_after) + " records"),
                  std::string::npos)
            << repaired.out;
        EXPECT_NE(repaired.out.find("; nothing in QVX.DB was damaged\n"), std::string::npos) << repaired.out;
        const std::vector<RECORD> records = read_records("qvx");
        EXPECT_EQ(records.size(), static_cast<size_t>(holder.questions_after)) << "no row lost";
        std::string all;
        for (const RECORD& record : records) all += record[QVX_QUESTION1] + "\n";
        EXPECT_NE(all.find(holder.text_after), std::string::npos);
        db_shutdown();
    }
}

TEST_F(WaitTest, ABackupWaitsAndCopiesTheFilesAsTheChangeLeftThem) {
    for (const HOLDER& holder : holders()) {
        SCOPED_TRACE(holder.name);
        const RUN_RESULT backed_up = run_beside(holder, {"backup"});
        EXPECT_EQ(backed_up.status, 0) << backed_up.err;
        std::smatch match;
        // An ASSERT, because the path taken from the match is used by everything below.
        ASSERT_TRUE(std::regex_search(backed_up.out, match, std::regex("the backup is in (\\S+)\n"))) << backed_up.out;
        const fs::path backup = match[1].str();
        // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
        EXPECT_TRUE(read_file(backup / "QVX.DB") == read_file(folder / "QVX.DB")) << "the whole data file";
        EXPECT_TRUE(read_file(backup / "QVX.IDX") == read_file(folder / "QVX.IDX"));
        // The check runs on a copy, so the backup itself stays as the command wrote it.
        const fs::path copy = make_folder();
        for (const auto& entry : fs::directory_iterator(backup)) fs::copy(entry.path(), copy / entry.path().filename());
        EXPECT_EQ(run_trivia_db(copy, {"check", "qvx"}).out, "qvx: sound\n");
        remove_folder(copy);
    }
}

}  // namespace
