// The editor's saves as transactions: each F10 and each initialisation step
// reaches the files whole or not at all, a table in use elsewhere is refused,
// and an unfinished change found at open is undone and said.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <utility>

#include "editor/program_entry.h"
#include "editor/screens.h"
#include "platform/ascii_case.h"
#include "platform/files/dos_file.h"
#include "platform/files/host_io.h"
#include "tablestore/db.h"
#include "tests/editor/screens_e2e_fixture.h"
#include "toolkit/keyboard.h"

namespace {

// The numbers are positions in the main menu: menu_item presses Down that many times and then
// Enter, so 4 becomes four Downs and an Enter. They must follow the menu's order, or a test opens
// another screen than it names.
constexpr int INIT_ITEM = 0, QUESTION_MODIFY_ITEM = 3, QUESTION_ADD_ITEM = 4, QUESTION_VIEW_ITEM = 5;

// Fills the add form from the keyboard and saves it with F10. The Tab counts step over the fields
// left untouched, so they depend on the form's field order. Nothing follows F10, so a caller that
// expects a message box adds the key that closes it.
KEYS new_question(const std::string& line1) {
    return KEYS().key(KEY_TAB).text(line1).key(KEY_TAB, 5).text("answer").key(KEY_TAB, 3).text("3").key(KEY_TAB).text(
        "2").key(KEY_F10);
}

// Another program with a table open, until it is told to end.
struct OTHER_PROGRAM {
    pid_t pid;
    // The child blocks reading this pipe, which keeps its table open until the destructor writes a
    // byte.
    int done[2];

    // Returns after the child has reported on the ready pipe, so the table is already held when
    // the test goes on.
    OTHER_PROGRAM(const std::string& directory, const char* table, bool writing) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(done) != 0) ADD_FAILURE() << "pipe failed";
        // fork copies the whole process, so the table store is shut down first and the child does
        // not start with tables the test program had open.
        db_shutdown();
        pid = fork();
        if (pid == 0) {
            dos_set_drive_root(directory.c_str());
            DBTABLE* open = writing ? db_open_table(table) : db_open_table_for_reading(table);
            char byte = open != nullptr ? 'y' : 'n';
            // The write reports the result of the open, and the read then holds the child here.
            // _exit skips the exit handlers and buffered output copied from the test program.
            if (write(ready[1], &byte, 1) != 1 || read(done[0], &byte, 1) != 1) _exit(2);
            _exit(0);
        }
        char byte = 0;
        if (read(ready[0], &byte, 1) != 1 || byte != 'y') ADD_FAILURE() << "the other program could not open " << table;
        close(ready[0]);
        close(ready[1]);
    }
    // Waits for the child's end, not just its release: the system frees a process's open files
    // when it exits, so the code after the enclosing block finds the table free.
    ~OTHER_PROGRAM() {
        (void)!write(done[1], "x", 1);
        waitpid(pid, nullptr, 0);
        close(done[0]);
        close(done[1]);
    }
};

class SafeSaves : public ScreensE2E {
protected:
    std::vector<std::string> table_files() {
        return {"USERFILE.DB", "USERFILE.IDX", "CONFIG.DB", "CONFIG.IDX", "QVX.DB", "QVX.IDX", "ADVANCED.DB", "ADVANCED.IDX"};
    }
    // A missing file is recorded as "", the same as an empty one.
    std::map<std::string, std::string> snapshot() {
        std::map<std::string, std::string> bytes;
        for (const std::string& name : table_files()) bytes[name] = file_bytes(name);
        return bytes;
    }
    // Mode "wb" cuts each file to nothing first, so no tail of a longer version stays behind.
    // Files outside the map, such as journals, are left as they are.
    void restore(const std::map<std::string, std::string>& bytes) {
        for (const auto& [name, content] : bytes) {
            FILE* file = std::fopen((directory + "/" + name).c_str(), "wb");
            std::fwrite(content.data(), 1, content.size(), file);
            std::fclose(file);
        }
    }
};

TEST_F(SafeSaves, EverySavedQuestionIsIndexedWhenTheProgramIsKilledAfterIt) {
    create_table(qvx_schema, {qvx_record(1)});
    KEYS keys = title_key().then(menu_item(QUESTION_ADD_ITEM));
    for (const char* line : {"The second question", "The third question", "The fourth question"})
        keys.then(new_question(line));
    // The keys run out on the next form: the run ends there, without leaving
    // the screen or closing the table, as a kill would end it.
    SCRIPT_RUN run = run_editor(keys);
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    const std::vector<RECORD> questions = read_table(qvx_schema);
    // One record created plus three typed gives four. The assertion also guards the index 3 below,
    // which is the last question because read_table sorts by number.
    ASSERT_EQ(questions.size(), 4u);
    EXPECT_EQ(questions[3][QVX_QUESTION1], "The fourth question");
    EXPECT_EQ(check_table(qvx_schema), "");
}

TEST_F(SafeSaves, ATableInUseByAnotherProgramIsRefusedAndNothingChanges) {
    create_table(qvx_schema, {qvx_record(1)});
    const std::string before = file_bytes("QVX.DB") + file_bytes("QVX.IDX");
    {
        // A writer keeps out even the view screen, which is why all three items are tried inside
        // this block.
        OTHER_PROGRAM importing(directory, "qvx", true);
        for (int item : {QUESTION_ADD_ITEM, QUESTION_MODIFY_ITEM, QUESTION_VIEW_ITEM}) {
            SCOPED_TRACE("menu item " + std::to_string(item));
            // No key is given for the message box, so the run stops with the refusal on screen.
            // The second run adds a Space to close it and must land back in the menu.
            SCRIPT_RUN refused = run_editor(title_key().then(menu_item(item)));
            ASSERT_TRUE(refused.keys_ran_out) << refused.report();
            EXPECT_TRUE(refused.shows("QUESTION DataBase is in use")) << refused.report();
            SCRIPT_RUN back = run_editor(title_key().then(menu_item(item)).key(KEY_SPACE));
            EXPECT_TRUE(back.shows("Your Choice ??")) << back.report();
        }
    }
    {
        // With a mere reader in the other process, viewing works beside it while adding is still
        // refused.
        OTHER_PROGRAM exporting(directory, "qvx", false);
        SCRIPT_RUN viewed = run_editor(title_key().then(menu_item(QUESTION_VIEW_ITEM)).text("1").key(KEY_ENTER));
        EXPECT_TRUE(viewed.shows("Question 1 line 1")) << viewed.report();
        SCRIPT_RUN refused = run_editor(title_key().then(menu_item(QUESTION_ADD_ITEM)));
        EXPECT_TRUE(refused.shows("QUESTION DataBase is in use")) << refused.report();
    }
    EXPECT_EQ(file_bytes("QVX.DB") + file_bytes("QVX.IDX"), before);
}

TEST_F(SafeSaves, AnUnfinishedChangeIsUndoneAndSaid) {
    create_table(qvx_schema, {qvx_record(1)});
    const std::string before = file_bytes("QVX.DB") + file_bytes("QVX.IDX");
    const pid_t child = fork();
    if (child == 0) {
        dos_set_drive_root(directory.c_str());
        DBTABLE* table = db_open_table("qvx");
        RECORD record = qvx_record(2);
        std::vector<const char*> values;
        // The list holds pointers into record's strings, so record must stay alive and unchanged
        // until the add is done. The null pointer pushed afterwards marks its end.
        for (const std::string& value : record) values.push_back(value.c_str());
        values.push_back(nullptr);
        if (table == nullptr || db_begin(table) != 1 || db_add_record(table, nullptr, values.data()) != 1) _exit(2);
        // The count is tied to the order of the commit's disk changes; if those steps change, it
        // must be counted again. A commit that gets past it exits with 3, and a failed setup with
        // 2, so the status check below tells the cases apart.
        host_fault_crash_at(6);  // after the journal is sealed and its directory synced
        db_commit(table);
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), HOST_CRASH_STATUS);
    SCRIPT_RUN shown = run_editor(title_key().then(menu_item(QUESTION_VIEW_ITEM)));
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    EXPECT_TRUE(shown.shows("An unfinished change was UNDONE")) << shown.report();
    SCRIPT_RUN run = run_editor(title_key().then(menu_item(QUESTION_VIEW_ITEM)).key(KEY_SPACE));
    EXPECT_TRUE(run.shows("VIEW QUESTION(s)")) << run.report();
    // Undoing must give back the same bytes in data and index, not just the same records.
    EXPECT_EQ(file_bytes("QVX.DB") + file_bytes("QVX.IDX"), before);
    EXPECT_EQ(file_bytes("QVX.JNL"), "");
}

TEST_F(SafeSaves, ASaveTheDiskCannotTakeChangesNothing) {
    for (const int error : {ENOSPC, EFBIG}) {
        SCOPED_TRACE(error);
        create_table(qvx_schema, {qvx_record(1)});
        const std::string before = file_bytes("QVX.DB") + file_bytes("QVX.IDX");
        SCRIPT_RUN run = run_screen(
            [error] {
                // Armed inside the lambda, which runs in the forked child, so creating the table
                // before and reading it afterwards in the test program are not hit by the fault.
                host_fault_fail_at(1, error);
                question_editor(QUESTION_ADD);
            },
            new_question("A question that cannot be saved").key(KEY_SPACE));
        // The final Space closes the error message, and the screen must then return by itself with
        // no table left open.
        EXPECT_TRUE(run.returned) << run.report();
        EXPECT_TRUE(run.left_open.empty());
        EXPECT_EQ(file_bytes("QVX.DB") + file_bytes("QVX.IDX"), before);
        EXPECT_EQ(file_bytes("QVX.JNL"), "");
        EXPECT_EQ(read_table(qvx_schema).size(), 1u);
    }
}

// The message of a save the disk refused names the file and the reason
// under the screen's own text, for every screen that saves.
TEST_F(SafeSaves, AFailedSaveNamesTheFileAndTheReason) {
    struct Case {
        const char* name;
        const TABLE_SCHEMA* schema;
        std::vector<RECORD> records;
        // A plain function pointer: lambdas without captures convert to it, and user_editor fits
        // as it is.
        void (*screen)();
        KEYS keys;
        const char* message;
        const char* file_stem;  // the table's files: "QVX." names QVX.DB, QVX.IDX and QVX.JNL
    };
    const Case cases[] = {
        {"question_add", &qvx_schema, {qvx_record(1)}, [] { question_editor(QUESTION_ADD); },
         new_question("A question that cannot be saved"), "ERROR when adding question!!", "QVX."},
        {"advanced_modify", &advanced_schema, {advanced_record(1)}, [] { advanced_editor(QUESTION_MODIFY); },
         KEYS().text("1").key(KEY_ENTER).key(KEY_TAB).text("X").key(KEY_F10), "ERROR when modifying record",
         "ADVANCED."},
        {"user", &userfile_schema, {user_record("00000001", "Ann")}, user_editor,
         KEYS().text("00000001").key(KEY_ENTER).key(KEY_TAB).text("Zed").key(KEY_F10), "ERROR: USER DataBase Empty",
         "USERFILE."},
    };
    for (const Case& c : cases) {
        for (const auto& [error, reason] : {std::pair{ENOSPC, ": no space left on device"},
                                           std::pair{EIO, ": input/output error"}}) {
            SCOPED_TRACE(std::string(c.name) + reason);
            create_table(*c.schema, c.records);
            void (*screen)() = c.screen;
            // A lambda cannot portably capture a structured binding before C++20, hence the copy.
            const int fault = error;
            SCRIPT_RUN shown = run_screen(
                [screen, fault] {
                    host_fault_fail_at(1, fault);
                    screen();
                },
                c.keys);
            ASSERT_TRUE(shown.keys_ran_out) << shown.report();
            const int message_row = shown.row_of(c.message);
            const int reason_row = shown.row_of(reason);
            // row_of gives -1 for a text that is not shown, so this bound also catches a missing
            // message. The next check then forces the reason's row to 8 or more, which makes it a
            // valid index into rows.
            ASSERT_GE(message_row, 7) << shown.report();
            ASSERT_GT(reason_row, message_row) << shown.report();
            EXPECT_NE(shown.rows[static_cast<size_t>(reason_row)].find(c.file_stem), std::string::npos)
                << shown.report();
            EXPECT_EQ(read_table(*c.schema), c.records);
        }
    }
}

// Initialisation ends before each of its disk changes in turn: every table
// is then as before the initialisation or as after it, never anything else.
TEST_F(SafeSaves, AnInitialisationEndedAtAnyWriteLeavesEachTableBeforeOrAfter) {
    create_table(userfile_schema, {user_record("1", "Ann"), user_record("2", "Bob")});
    create_table(config_schema, {});
    create_table(qvx_schema, {qvx_record(1), qvx_record(2)});
    create_table(advanced_schema, {advanced_record(1)});
    const std::map<std::string, std::string> before = snapshot();
    const KEYS initialise = title_key().then(menu_item(INIT_ITEM)).text("YES").key(KEY_ENTER).key(KEY_SPACE).then(menu_exit());
    // A complete initialisation supplies the "after" state, so the comparison below uses real
    // output instead of expected bytes written by hand.
    ASSERT_TRUE(run_editor(initialise, {"qinit"}).returned);
    const std::map<std::string, std::string> after = snapshot();
    int crashes = 0;
    // Has no upper bound because the number of disk changes is not known here. If there were 12,
    // runs 1 to 12 would crash, run 13 would return and end the loop, and crashes would be 12.
    for (uint32_t nth = 1;; ++nth) {
        SCOPED_TRACE("ended before disk change " + std::to_string(nth));
        // Each round starts from the same files; otherwise a crash would act on what the previous
        // round left.
        restore(before);
        SCRIPT_RUN run = run_screen(
            [nth] {
                host_fault_crash_at(nth);
                char program[] = "trivia-editor", qinit[] = "qinit";
                char* argv[] = {program, qinit, nullptr};
                editor_main(2, argv);
            },
            initialise);
        if (run.returned) break;
        ASSERT_NE(run.failure.find("crashed"), std::string::npos) << run.report();
        ++crashes;
        for (const TABLE_SCHEMA* schema : {&userfile_schema, &config_schema, &qvx_schema, &advanced_schema}) {
            // Comes before the byte comparison because a crash can leave a change half done until
            // the table is next opened, and raw bytes read earlier could match neither snapshot.
            EXPECT_EQ(check_table(*schema), "") << schema->name;
            const std::string upper = ascii_upper_copy(schema->name);
            const std::string data = upper + ".DB", index = upper + ".IDX";
            // Data and index must both match the same snapshot: new data beside an old index makes
            // both flags false. Separate tables may differ, one still as before and another
            // already as after.
            const bool as_before = file_bytes(data) == before.at(data) && file_bytes(index) == before.at(index);
            const bool as_after = file_bytes(data) == after.at(data) && file_bytes(index) == after.at(index);
            EXPECT_TRUE(as_before || as_after) << schema->name;
            EXPECT_EQ(file_bytes(upper + ".JNL"), "");
        }
        if (HasFailure()) return;
    }
    // Guards against an empty pass: had the first run returned, the loop would have ended without
    // checking a single table.
    EXPECT_GT(crashes, 10);
}

}  // namespace
