/*
 * Builds throwaway data folders with their tables and runs trivia-db inside the test process on
 * them. TablesTest::SetUp makes the folder, points the emulated drive at it and then creates the
 * tables; the order matters, as tables are opened by name alone in the current directory of that
 * drive. The drive and the table engine are shared by the whole process, so run_in_process stops
 * the engine before it calls trivia_db_main and expects it stopped afterwards. The helpers that
 * fill and read tables close what they open before they return.
 */
#include "tests/tools/tables_fixture.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "indexengine/ix.h"
#include "platform/files/dos_file.h"
#include "schema/schemas_create.h"
#include "tablestore/db.h"
#include "tools/trivia-db/formats/csv.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/trivia_db.h"

std::filesystem::path make_folder() {
    // mkdtemp writes the folder's name over the six X in this string, so it must be a writable
    // copy. ADD_FAILURE stands where an ASSERT would not compile, as the function returns a value.
    std::string pattern = (std::filesystem::temp_directory_path() / "trivia-db-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
    }
    return pattern;
}

void remove_folder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void use_folder(const std::filesystem::path& folder) {
    // An ASSERT that fails ends only this function; the caller runs on with the failure recorded.
    ASSERT_EQ(dos_set_drive_root(folder.c_str()), 0);
    ASSERT_EQ(dos_set_current_directory("\\"), 0);
}

void create_tables() {
    for (const TABLE_SCHEMA* schema : all_tables) {
        DBTABLE* table = nullptr;
        ASSERT_EQ(create_schema_table(*schema, &table), SCHEMA_CREATED) << schema->name << " db_errno " << db_errno;
        if (schema == &config_schema) {
            ASSERT_EQ(db_add_record(table, nullptr, default_config_values), 1);
        }
        ASSERT_EQ(db_close_table(table), 1);
    }
}

void add_records(const char* name, const std::vector<RECORD>& records) {
    DBTABLE* table = db_open_table(name);
    ASSERT_NE(table, nullptr) << name << " db_errno " << db_errno;
    for (const RECORD& record : records) {
        // The pointers lead into `records`, which outlives the call. The null pointer marks the
        // end of the list, as no count is passed.
        std::vector<const char*> values;
        for (const std::string& value : record) values.push_back(value.c_str());
        values.push_back(nullptr);
        ASSERT_EQ(db_add_record(table, nullptr, values.data()), 1) << "db_errno " << db_errno;
    }
    ASSERT_EQ(db_close_table(table), 1);
}

std::vector<RECORD> read_records(const char* name) {
    std::vector<RECORD> records;
    DBTABLE* table = db_open_table(name);
    EXPECT_NE(table, nullptr) << name << " db_errno " << db_errno;
    if (table == nullptr) return records;
    DBINDEX* physical = db_get_index(table, PHYSICAL_INDEX);
    for (int rc = db_first_record(table, physical); rc == DB_ON_RECORD;
         rc = db_next_record(table, physical)) {
        RECORD record;
        EXPECT_EQ(read_current_record(table, physical, record), 1);
        records.push_back(record);
    }
    EXPECT_EQ(db_close_table(table), 1);
    return records;
}

namespace {

RUN_RESULT run_in_process(const std::filesystem::path& folder, std::vector<std::string> args, bool progress_allowed,
                          std::istream* in, bool questions_allowed) {
    args.insert(args.begin(), {"trivia-db", "--dir", folder.string()});
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here on. The closing null
    // pointer is not in the count, as with main.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::ostringstream out;
    std::ostringstream err;
    // A new process finds the engine stopped, and leaves it so.
    EXPECT_EQ(db_shutdown(), 1);
    const int status = trivia_db_main(static_cast<int>(args.size()), argv.data(), out, err, progress_allowed, in,
                                      questions_allowed);
    EXPECT_EQ(ix_block_size(), 0) << "the engine was left running";
    return {status, out.str(), err.str()};
}

}  // namespace

RUN_RESULT run_trivia_db(const std::filesystem::path& folder, std::vector<std::string> args,
                         bool progress_allowed) {
    return run_in_process(folder, std::move(args), progress_allowed, nullptr, false);
}

RUN_RESULT run_trivia_db_typing(const std::filesystem::path& folder, std::vector<std::string> args,
                                const std::string& typed) {
    std::istringstream in(typed);
    return run_in_process(folder, std::move(args), true, &in, true);
}

// The pattern covers one table ("as it was") and several ("as they were"). A text without the note
// comes back unchanged, which lets a test show that no copy was kept.
std::string without_copy_note(const std::string& err) {
    static const std::regex note("trivia-db: [a-z, ]+ as (it was|they were) before the [a-z]+ (is|are) in \\S+/backup/"
                                 "auto-[0-9]{8}-[0-9]{6}-[a-z]+(-[0-9]+)?; trivia-db undo puts (it|them) back\n");
    return std::regex_replace(err, note, "");
}

std::string read_file(const std::filesystem::path& path) {
    // A file that cannot be opened yields an empty string and no failure, so a test that must tell
    // the two apart asks whether the file exists.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<CSV_TEXT_RECORD> csv_records(std::string_view text, char delimiter) {
    std::vector<CSV_TEXT_RECORD> records;
    CSV_READER reader = csv_reader(delimiter);
    CSV_RECORD record;
    size_t at = 0;
    while (csv_next_record(reader, text, true, at, record) == CSV_READ::READ) {
        records.push_back({record.line, std::vector<std::string>(record.fields.begin(), record.fields.end()),
                           record.fault, std::string(record.source)});
    }
    return records;
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    // The unnamed stream is closed at the end of the statement, so a read that follows finds the
    // whole text. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

RECORD qvx_record(const std::string& stored_number, const std::string& question,
                  const std::string& answer) {
    RECORD record(QVX_FIELD_COUNT);
    record[QVX_NUMBER] = stored_number;
    record[QVX_QUESTION1] = question;
    record[QVX_ANSWER1] = answer;
    record[QVX_RETRIES] = "3";
    record[QVX_DIFFLEVEL] = "2";
    return record;
}

RECORD advanced_record(const std::string& stored_number, const std::string& question, const std::string& answer) {
    RECORD record(ADVANCED_FIELD_COUNT);
    record[ADV_NUMBER] = stored_number;
    record[ADV_QUESTION1] = question;
    record[ADV_ANSWER1] = answer;
    return record;
}

void TablesTest::SetUp() {
    folder = make_folder();
    use_folder(folder);
    create_tables();
}

void TablesTest::TearDown() {
    // Stops the engine before the folder with its files is deleted.
    db_shutdown();
    remove_folder(folder);
}
