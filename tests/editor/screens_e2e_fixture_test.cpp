/*
 * Drives the editor's screens from scripted keys and hands back what they showed and what they
 * left on disk. A test chains steps in a KEYS, then a run forks a child that replays them on the
 * headless backend and sends a SCRIPT_RUN back through a pipe as text. Tables are created, read
 * and checked in the test process itself, and parent and child share nothing but the temporary
 * directory. The helpers therefore shut the table store down when they finish, and a run does so
 * before it forks.
 */
#include "tests/editor/screens_e2e_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/app_errors.h"
#include "editor/program_entry.h"
#include "platform/files/dos_file.h"
#include "platform/platform_headless.h"
#include "schema/schemas_create.h"
#include "tablestore/db.h"
#include "toolkit/keyboard.h"

namespace {

// Within a step the keys go first, then the text. An empty text is skipped, but a paste is pushed
// even when empty.
void push_script(const KEYS& keys) {
    for (const KEYS::STEP& step : keys.steps) {
        if (!step.keys.empty()) headless_push_keys(step.keys);
        if (step.pasted)
            headless_push_paste(step.text);
        else if (!step.text.empty())
            headless_push_text(step.text);
    }
}

// The length goes in front, so "abc" is written as "3", a line end and "abc". The string itself
// may then hold line ends or attribute bytes of any value.
void write_string(std::ostream& out, const std::string& s) { out << s.size() << '\n' << s; }

std::string read_string(std::istream& in) {
    size_t size = 0;
    in >> size;
    // Takes the one line end after the length; left in place it would become the string's first
    // character.
    in.get();
    std::string s(size, '\0');
    in.read(s.data(), static_cast<std::streamsize>(size));
    return s;
}

void write_list(std::ostream& out, const std::vector<std::string>& list) {
    out << list.size() << '\n';
    for (const std::string& s : list) write_string(out, s);
}

// The line end after the count needs no get() here: the next formatted read skips it as white
// space, also when the list is empty.
std::vector<std::string> read_list(std::istream& in) {
    size_t count = 0;
    in >> count;
    std::vector<std::string> list;
    for (size_t i = 0; i < count; ++i) list.push_back(read_string(in));
    return list;
}

// The child's side: runs the body on a fresh headless backend and describes
// how it ended.
std::string run_child(const std::string& directory, const std::function<void()>& body, const KEYS& keys) {
    headless_reset();
    dos_set_drive_root(directory.c_str());
    push_script(keys);
    SCRIPT_RUN run;
    try {
        body();
        run.returned = true;
    } catch (const HEADLESS_SCRIPT_EXHAUSTED&) {
        run.keys_ran_out = true;
    } catch (const std::exception& e) {
        run.failure = e.what();
    }
    // The screen is taken however the body ended, so a failed run can still be shown. Attributes
    // are raw bytes, one per column.
    for (int r = 0; r < 25; ++r) {
        run.rows.push_back(headless_row_text(r));
        std::string attrs;
        for (int c = 0; c < 80; ++c) attrs.push_back(static_cast<char>(headless_attr(r, c)));
        run.attrs.push_back(attrs);
    }
    if (run.returned) {
        // Opening each table again finds those the body forgot to close. Other open errors, such
        // as a missing file, are ignored. A body cut short by an exception is not probed, as it
        // may not have reached its closing calls.
        for (const TABLE_SCHEMA* schema : all_tables) {
            DBTABLE* table = db_open_table(schema->name);
            if (table == nullptr && db_errno == DBE_ALREADY_OPEN) run.left_open.push_back(schema->name);
            if (table != nullptr) db_close_table(table);
        }
    }
    std::ostringstream out;
    out << run.returned << ' ' << run.keys_ran_out << '\n';
    write_string(out, run.failure);
    write_list(out, run.rows);
    write_list(out, run.attrs);
    write_list(out, run.left_open);
    return out.str();
}

// Whatever the body changes in memory, captured variables included, is lost with the child; only
// the report and the files come back.
SCRIPT_RUN run_forked(const std::string& directory, const std::function<void()>& body, const KEYS& keys) {
    // The child starts the table store afresh.
    db_shutdown();
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) ADD_FAILURE() << "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        std::string report = run_child(directory, body, keys);
        size_t written = 0;
        // A pipe may accept only part of the report at a time, so the rest is offered again.
        while (written < report.size()) {
            ssize_t n = write(pipe_fds[1], report.data() + written, report.size() - written);
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        // Leaves without exit handlers or flushing inherited output buffers, and keeps the child
        // from running on into the remaining tests.
        _exit(0);
    }
    // While the parent holds a write end open, its read loop would never see the end of the
    // report.
    close(pipe_fds[1]);
    std::string report;
    char buffer[4096];
    // The pipe is drained before waiting: a child blocked on a full pipe could not exit, and both
    // sides would hang.
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    SCRIPT_RUN run;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.failure = "the run crashed (status " + std::to_string(status) + ")";
        return run;
    }
    // These reads must keep the order in which run_child writes.
    std::istringstream in(report);
    in >> run.returned >> run.keys_ran_out;
    run.failure = read_string(in);
    run.rows = read_list(in);
    run.attrs = read_list(in);
    run.left_open = read_list(in);
    return run;
}

}  // namespace

// A count of 0 adds a step without keys, which replays as nothing; menu_item(0) is thus just
// Enter. The count must not be negative.
KEYS& KEYS::key(uint16_t k, int times) {
    steps.push_back({std::vector<uint16_t>(static_cast<size_t>(times), k), "", false});
    return *this;
}

KEYS& KEYS::text(const std::string& t) {
    steps.push_back({{}, t, false});
    return *this;
}

KEYS& KEYS::paste(const std::string& t) {
    steps.push_back({{}, t, true});
    return *this;
}

KEYS& KEYS::then(const KEYS& more) {
    steps.insert(steps.end(), more.steps.begin(), more.steps.end());
    return *this;
}

// The index counts from 0 and relies on the highlight starting on the first item: 3 gives three
// Downs and Enter.
KEYS menu_item(int index) { return KEYS().key(KEY_DOWN, index).key(KEY_ENTER); }
KEYS title_key() { return KEYS().key(KEY_SPACE); }
KEYS menu_exit() { return KEYS().key(KEY_END).key(KEY_ENTER); }

bool SCRIPT_RUN::shows(const std::string& text) const { return row_of(text) >= 0; }

// Gives the topmost row holding the text, or -1. Text that wraps over two rows is not found.
int SCRIPT_RUN::row_of(const std::string& text) const {
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].find(text) != std::string::npos) return static_cast<int>(r);
    return -1;
}

std::string SCRIPT_RUN::report() const {
    std::string text = failure.empty() ? "" : "failure: " + failure + "\n";
    text += returned ? "returned\n" : keys_ran_out ? "keys ran out\n" : "";
    for (const std::string& row : rows) text += "|" + row + "|\n";
    return text;
}

void ScreensE2E::SetUp() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char name[] = "/tmp/screens-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    directory = name;
    headless_reset();
    // The parent needs the drive root too, because create_table and read_table run here and not in
    // a child.
    ASSERT_EQ(dos_set_drive_root(directory.c_str()), 0);
}

void ScreensE2E::TearDown() {
    db_shutdown();
    std::filesystem::remove_all(directory);
}

SCRIPT_RUN ScreensE2E::run_editor(const KEYS& keys, const std::vector<std::string>& args) {
    return run_forked(
        directory,
        [&] {
            std::vector<std::string> words = {"trivia-editor"};
            words.insert(words.end(), args.begin(), args.end());
            std::vector<char*> argv;
            // The pointers are taken only once words is complete, since growing it could move the
            // strings.
            for (std::string& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            editor_main(static_cast<int>(words.size()), argv.data());
        },
        keys);
}

SCRIPT_RUN ScreensE2E::run_screen(const std::function<void()>& screen, const KEYS& keys) {
    return run_forked(
        directory,
        [&] {
            install_app_errors();
            screen();
        },
        keys);
}

// Runs the screen twice on the same directory. The first script ends while the message is up, so
// running out of keys is the expected result; the second adds a Space to dismiss it and must
// return with no table left open.
void ScreensE2E::expect_failed_write(const std::function<void()>& screen, const KEYS& keys,
                                     const std::string& message) {
    auto failing = [&screen] {
        // Armed inside the child, so writes made while preparing the tables don't use up the
        // fault.
        dos_fault_arm(DOS_FAULT_WRITE, 1);
        screen();
    };
    SCRIPT_RUN shown = run_screen(failing, keys);
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    EXPECT_TRUE(shown.shows(message)) << shown.report();
    SCRIPT_RUN run = run_screen(failing, KEYS(keys).key(KEY_SPACE));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
}

void ScreensE2E::create_table(const TABLE_SCHEMA& schema, const std::vector<RECORD>& records) {
    DBTABLE* table = nullptr;
    ASSERT_EQ(create_schema_table(schema, &table), SCHEMA_CREATED) << schema.name;
    for (const RECORD& record : records) {
        std::vector<const char*> values;
        for (const std::string& v : record) values.push_back(v.c_str());
        values.push_back(nullptr);
        EXPECT_EQ(db_add_record(table, nullptr, values.data()), 1);
    }
    EXPECT_EQ(db_close_table(table), 1);
    db_shutdown();
}

// Records come in index order, not in the order they were added. A table that can't be opened
// fails the test and yields an empty list, as an empty table does without the failure.
std::vector<RECORD> ScreensE2E::read_table(const TABLE_SCHEMA& schema) {
    std::vector<RECORD> records;
    DBTABLE* table = db_open_table(schema.name);
    if (table == nullptr) {
        ADD_FAILURE() << "cannot open " << schema.name << ", db_errno " << db_errno;
        return records;
    }
    // The schema is compared by address, so a copy of config_schema would be read by NUMBER_INDEX.
    DBINDEX* index = db_get_index(table, &schema == &config_schema ? BBS_INDEX : NUMBER_INDEX);
    for (int rc = db_first_record(table, index); rc == 1; rc = db_next_record(table, index)) {
        int16_t length = 0;
        db_record_length(table, index, &length);
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vector<char*> values(static_cast<size_t>(table->field_count) + 1, nullptr);
        db_read_record(table, index, values.data(), buffer.data(), static_cast<uint16_t>(buffer.size()));
        RECORD record;
        // A null value is spelled out to keep it distinct from an empty one.
        for (int i = 0; i < table->field_count; ++i) record.push_back(values[i] != nullptr ? values[i] : "<null>");
        records.push_back(record);
    }
    db_close_table(table);
    db_shutdown();
    return records;
}

// A missing file gives "", the same as an empty one.
std::string ScreensE2E::file_bytes(const std::string& name) {
    std::ifstream in(directory + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Returns "" for a sound table and otherwise the code and message, so comparing with "" prints the
// reason.
std::string ScreensE2E::check_table(const TABLE_SCHEMA& schema) {
    char message[256] = "";
    int rc = db_check_table(schema.name, message, sizeof message);
    db_shutdown();
    return rc == 1 ? "" : std::string("check ") + std::to_string(rc) + ": " + message;
}

RECORD qvx_record(int n) {
    std::string s = std::to_string(n);
    return {"hint one " + s,     "hint two " + s,    "Question " + s + " line 1", "line 5 of " + s,
            std::to_string(QUESTION_NUMBER_BIAS + n), "ANSWER " + s, "KA" + s, "KB" + s, "KC" + s,
            "line 2 of " + s,    "line 3 of " + s,   "line 4 of " + s,           "KD" + s, "KE" + s, "KF" + s,
            "3",                 "2"};
}

RECORD advanced_record(int n) {
    std::string s = std::to_string(n);
    return {"Advanced " + s + " line 1", "line 5 of " + s, std::to_string(QUESTION_NUMBER_BIAS + n),
            "ANSWER " + s,  "KA" + s,  "KB" + s, "KC" + s, "line 2 of " + s, "line 4 of " + s, "line 3 of " + s,
            "KD" + s,       "hint one " + s,     "hint two " + s,        "KE" + s, "KF" + s};
}

// The number is passed as text to keep its leading zeros, as in "00000001".
RECORD user_record(const std::string& usernum, const std::string& name) {
    return {usernum, name, "1500", "Alias " + name, "Ready>", "ON", "ON", "OFF", "12", "3", "0", "11/10/92"};
}
