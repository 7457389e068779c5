#pragma once
// End-to-end runs of the editor's screens on the headless backend, over real
// table files in a temporary directory.
//
// Each run happens in a forked child process, so that a run that stops in the
// middle (the scripted keys ran out while a screen waited for a key, which is
// how a test looks at a message box or a form) leaves no state behind in the
// toolkit, the forms or the table store of the test program. The child
// reports the screen as it was when the run ended; the parent then reads the
// files back through the table store.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "schema/schemas.h"

// Scripted keystrokes: key codes, typed texts and pastes, in order.
struct KEYS {
    struct STEP {
        std::vector<uint16_t> keys;
        std::string text;
        bool pasted = false;  // text arrives as one paste instead of typed
    };
    std::vector<STEP> steps;

    KEYS& key(uint16_t k, int times = 1);
    KEYS& text(const std::string& t);
    KEYS& paste(const std::string& t);
    KEYS& then(const KEYS& more);
};

// The main menu's keys for item `index` (0-11): Down that many times, Enter.
KEYS menu_item(int index);
// Any key for the title window.
KEYS title_key();
// The exit item of the main menu.
KEYS menu_exit();

struct SCRIPT_RUN {
    bool returned = false;          // the run finished before the keys ran out
    bool keys_ran_out = false;      // a screen waited for a key after the last one
    std::string failure;            // any other exception
    std::vector<std::string> rows;  // the 25 screen rows when the run ended
    std::vector<std::string> attrs; // their attribute bytes
    std::vector<std::string> left_open;  // tables still open after a finished run

    // True when some row holds text.
    bool shows(const std::string& text) const;
    // The row holding text, or -1.
    int row_of(const std::string& text) const;
    // How the run ended and the screen, for failure messages.
    std::string report() const;
};

// One record as its field texts, in table field order.
using RECORD = std::vector<std::string>;

struct ScreensE2E : ::testing::Test {
    std::string directory;

    void SetUp() override;
    void TearDown() override;

    // Runs editor_main with args (after the program name) and keys.
    SCRIPT_RUN run_editor(const KEYS& keys, const std::vector<std::string>& args = {});
    // Runs one screen function directly, with the application's errors installed.
    SCRIPT_RUN run_screen(const std::function<void()>& screen, const KEYS& keys);
    // Runs screen with keys while its first file write fails, expecting
    // message in the message box; a key for the box must then let the screen
    // return with no table open.
    void expect_failed_write(const std::function<void()>& screen, const KEYS& keys, const std::string& message);

    // Creates the table as initialisation does and adds the records.
    void create_table(const TABLE_SCHEMA& schema, const std::vector<RECORD>& records = {});
    // Every record of the table in "Number" order ("BBS" for config).
    std::vector<RECORD> read_table(const TABLE_SCHEMA& schema);
    // The raw bytes of a file in the directory ("" when missing).
    std::string file_bytes(const std::string& name);
    // db_check_table of the table: "" when sound, else the problem.
    std::string check_table(const TABLE_SCHEMA& schema);
};

// A question record of qvx for visible number n, with distinct texts.
RECORD qvx_record(int n);
// An advanced question record for visible number n.
RECORD advanced_record(int n);
// A user record with the given usernum.
RECORD user_record(const std::string& usernum, const std::string& name);
