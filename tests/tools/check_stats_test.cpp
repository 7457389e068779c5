/*
 * Runs the check and stats subcommands on real table files, first intact and then with bytes
 * changed, files cut or files removed. Damage is made by reading a file into a string, editing it
 * and writing it back, so the tests depend on the byte layout of QVX.DB. A list of damages drives
 * a loop that gives each case its own copy of the folder, while the other tests alter the
 * fixture's folder directly. The output of check is compared as whole lines; that of stats is
 * first reduced by stats_row to one table's figures, which the tests then pick by position.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "tablestore/db.h"
#include "tests/tools/tables_fixture.h"
#include "tools/trivia-db/table_access.h"

namespace {

namespace fs = std::filesystem;

// This is also the order in which check lists the tables when none is named; the damage loop below
// picks its four lines by the same order.
const char* const all_sound = "userfile: sound\nconfig: sound\nqvx: sound\nadvanced: sound\n";

TEST_F(TablesTest, CheckReportsSoundTables) {
    add_records("qvx", {qvx_record("10000001", "Question one", "A"), qvx_record("10000002", "Question two", "B")});
    const RUN_RESULT all = run({"check"});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.out, all_sound);
    // Named tables are reported in the order they were asked for, and case does not matter: Config
    // comes back as config.
    const RUN_RESULT named = run({"check", "qvx", "Config"});
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.out, "qvx: sound\nconfig: sound\n");
}

// Changes only the first match in the file. The callers pass texts of equal length, so the bytes
// that follow keep their offsets. ASSERT_NE returns from this function alone, which is why it must
// be void; if the text is absent, the file is not written and the calling test still goes on.
void replace_bytes(const fs::path& path, const std::string& from, const std::string& to) {
    std::string bytes = read_file(path);
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, from.size(), to);
    write_file(path, bytes);
}

struct DAMAGE_CASE {
    const char* name;
    std::function<void(const fs::path&)> damage;
};

// Offset of the first record's length word in QVX.DB: 4 + the names block.
size_t first_qvx_record() {
    size_t names = 0;
    // A null pointer ends the list. Each name counts one byte more than its text, so "Number" adds
    // 7.
    for (int i = 0; qvx_fields[i] != nullptr; i++) names += std::string(qvx_fields[i]).size() + 1;
    return 4 + names;
}

// The cases touch only the QVX files, so the loop can demand that the other three tables stay
// sound. Where a stored number is changed, only the data file is edited: the index still holds
// 10000002 while the record says 10000009.
const DAMAGE_CASE damage_cases[] = {
    {"record length word runs past the end",
     [](const fs::path& dir) {
         std::string bytes = read_file(dir / "QVX.DB");
         // This is the high byte of the length word, so the length becomes at least 0x7000, or
         // 28672. It stays positive as a signed 16-bit value but reaches beyond the end of so
         // small a file.
         bytes[first_qvx_record() + 1] = 0x70;
         write_file(dir / "QVX.DB", bytes);
     }},
    {"stored number differs from its index key",
     [](const fs::path& dir) { replace_bytes(dir / "QVX.DB", "10000002", "10000009"); }},
    {"index file cut to one block", [](const fs::path& dir) { fs::resize_file(dir / "QVX.IDX", 512); }},
    {"index file missing", [](const fs::path& dir) { fs::remove(dir / "QVX.IDX"); }},
    {"data file missing", [](const fs::path& dir) { fs::remove(dir / "QVX.DB"); }},
    {"a field name overwritten", [](const fs::path& dir) { replace_bytes(dir / "QVX.DB", "Number", "Numbxr"); }},
    {"the field count overwritten",
     [](const fs::path& dir) {
         std::string bytes = read_file(dir / "QVX.DB");
         // Byte 2 is the low byte of the field count. A count of 3 contradicts the names that
         // follow, since the table has more than ten fields.
         bytes[2] = 3;
         write_file(dir / "QVX.DB", bytes);
     }},
};

TEST_F(TablesTest, CheckFindsDamageInACopyOfTheFiles) {
    add_records("qvx", {qvx_record("10000001", "Question one", "A"), qvx_record("10000002", "Question two", "B"),
                        qvx_record("10000003", "Question three", "C")});
    for (const DAMAGE_CASE& c : damage_cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps one damage from showing up in the next; the fixture's
        // own folder serves as the intact source.
        const fs::path copy = make_folder();
        fs::copy(folder, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        c.damage(copy);
        const RUN_RESULT result = run_trivia_db(copy, {"check"});
        EXPECT_EQ(result.status, 1) << result.out;
        std::istringstream lines(result.out);
        std::string line;
        std::vector<std::string> got;
        while (std::getline(lines, line)) got.push_back(line);
        // This has to be a fatal assertion, because the checks below index the vector and would
        // read outside it if a line were missing.
        ASSERT_EQ(got.size(), 4u) << result.out;
        EXPECT_EQ(got[0], "userfile: sound");
        EXPECT_EQ(got[1], "config: sound");
        EXPECT_TRUE(got[2].starts_with("qvx: damaged: ") || got[2].starts_with("qvx: cannot be checked: "))
            << got[2];
        EXPECT_GT(got[2].size(), std::string("qvx: damaged: ").size()) << "the problem is named";
        EXPECT_EQ(got[3], "advanced: sound");
        remove_folder(copy);
    }
    EXPECT_EQ(run({"check"}).out, all_sound) << "the original files are untouched";
}

TEST_F(TablesTest, CheckNamesTheDamageAndWhatToRun) {
    add_records("qvx", {qvx_record("10000001", "Question one", "A")});
    // Four bytes of a field that no index uses: the table store finds
    // nothing wrong, the schema does.
    replace_bytes(folder / "QVX.DB", "Question3", "Quxxxxon3");
    EXPECT_EQ(run({"check", "qvx"}).out,
              "qvx: damaged: data file header: field 11 is \"Quxxxxon3\", not \"Question3\"; run: trivia-db repair "
              "qvx\n");
    // The first damage is undone so that Number is the only wrong name left when stats runs.
    replace_bytes(folder / "QVX.DB", "Quxxxxon3", "Question3");
    replace_bytes(folder / "QVX.DB", "Number", "Numbxr");
    // The advice differs by command: stats sends the user to check, and check sends them on to
    // repair.
    const RUN_RESULT stats = run({"stats"});
    EXPECT_EQ(stats.status, 1);
    EXPECT_EQ(stats.err,
              "trivia-db: qvx: data file header: field 5 is \"Numbxr\", not \"Number\"; run: trivia-db check qvx\n");
    // The four bytes replace the whole file, leaving a field count of 0x11 with no names after it.
    // The explicit length keeps the final zero byte, which a plain C string would lose.
    write_file(folder / "QVX.DB", std::string("\xFF\xFF\x11\x00", 4));
    EXPECT_EQ(run({"check", "qvx"}).out,
              "qvx: damaged: data file header: the field names cannot be read; run: trivia-db repair qvx\n");
}

// The file figures of one table's block of `stats`: records, data bytes,
// index bytes and free bytes; empty when the table has no block.
std::vector<std::string> stats_row(const std::string& out, const std::string& table) {
    std::istringstream lines(out);
    std::string line;
    bool in_table = false;
    std::vector<std::string> row;
    while (std::getline(lines, line)) {
        // A line without the two-space indent is a heading. It opens the block if it equals the
        // table's name and otherwise closes it.
        if (!line.starts_with("  ")) {
            in_table = line == table;
            // The name takes position 0, so a full block gives five entries, with records at 1 and
            // free bytes at 4.
            if (in_table) row = {table};
            continue;
        }
        // Figures are added in the order of the output lines, not of these labels, so the
        // positions hold only while stats prints them in this order.
        for (const char* label : {"records", "data bytes", "index bytes", "free bytes"}) {
            const std::string prefix = "  " + std::string(label) + " ";
            if (in_table && line.starts_with(prefix))
                row.push_back(line.substr(line.find_first_not_of(' ', prefix.size())));
        }
    }
    return row;
}

TEST_F(TablesTest, StatsCountsRecordsFileSizesAndFreeSpace) {
    add_records("qvx", {qvx_record("10000001", "Question one", "A"), qvx_record("10000002", "Question two", "B"),
                        qvx_record("10000003", "Question three", "C")});
    RUN_RESULT result = run({"stats"});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string data_size = std::to_string(fs::file_size(folder / "QVX.DB"));
    const std::string index_size = std::to_string(fs::file_size(folder / "QVX.IDX"));
    EXPECT_EQ(stats_row(result.out, "qvx"), (std::vector<std::string>{"qvx", "3", data_size, index_size, "0"}));
    EXPECT_EQ(stats_row(result.out, "config")[1], "1");
    EXPECT_EQ(stats_row(result.out, "userfile")[1], "0");

    // Deleting the first record leaves its slot and length word free.
    use_folder(folder);
    DBTABLE* table = db_open_table("qvx");
    ASSERT_NE(table, nullptr);
    DBINDEX* physical = db_get_index(table, PHYSICAL_INDEX);
    ASSERT_EQ(db_first_record(table, physical), 1);
    int16_t length = 0;
    // The length must be read while the record still exists, as the expected free space is worked
    // out from it.
    ASSERT_EQ(db_record_length(table, physical, &length), 1);
    ASSERT_EQ(db_delete_record(table, physical), 1);
    // The table is closed before stats runs, so that the command opens the files itself after the
    // deletion is complete.
    ASSERT_EQ(db_close_table(table), 1);
    result = run({"stats"});
    const std::vector<std::string> row = stats_row(result.out, "qvx");
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[1], "2");
    // The 2 is the length word in front of the record: deleting a record of 100 bytes would free
    // 102.
    EXPECT_EQ(row[4], std::to_string(2 + length));
}

TEST_F(TablesTest, StatsReportsATableThatCannotBeOpened) {
    fs::remove(folder / "CONFIG.DB");
    // One table that fails to open does not end the run. It gets no block and sets the status to
    // 1, while the others are still listed.
    const RUN_RESULT result = run({"stats"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(stats_row(result.out, "config").empty());
    EXPECT_EQ(stats_row(result.out, "qvx").size(), 5u);
    EXPECT_EQ(result.err, "trivia-db: cannot open config: CONFIG.DB: no such file or directory\n");
}

TEST_F(TablesTest, StatsGivesTheIndexFileSizeOfATableOpenedWithoutIt) {
    // A zeroed index file is refused at opening, so the table is opened
    // without it, yet the file is still there and takes room; the table
    // store found it damaged, so stats fails, naming check.
    write_file(folder / "QVX.IDX", std::string(1024, '\0'));
    const RUN_RESULT result = run({"stats"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "trivia-db: qvx: its index file cannot be used; run: trivia-db check qvx\n");
    const std::string data_size = std::to_string(fs::file_size(folder / "QVX.DB"));
    EXPECT_EQ(stats_row(result.out, "qvx"), (std::vector<std::string>{"qvx", "0", data_size, "1024", "0"}));
    // With no file left there is no size to give, so the column holds a dash instead of 0, and the
    // run still fails.
    fs::remove(folder / "QVX.IDX");
    const RUN_RESULT missing = run({"stats"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(stats_row(missing.out, "qvx")[3], "-");
}

TEST_F(TablesTest, StatsRefusesFiguresForACutDataFile) {
    add_records("qvx", {qvx_record("10000001", "Question one", "A"), qvx_record("10000002", "Question two", "B")});
    // The cut falls inside the last record, whose length word now promises three bytes more than
    // the file has. No figures are printed for such a table, not even partial ones.
    fs::resize_file(folder / "QVX.DB", fs::file_size(folder / "QVX.DB") - 3);
    const RUN_RESULT result = run({"stats"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(stats_row(result.out, "qvx").empty()) << result.out;
    EXPECT_EQ(stats_row(result.out, "advanced").size(), 5u);
    EXPECT_EQ(result.err,
              "trivia-db: qvx: the data file is damaged: its records run past its end; run: trivia-db check qvx\n");
}

}  // namespace
