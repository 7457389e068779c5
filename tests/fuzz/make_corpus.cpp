// fuzz_make_corpus OUT: writes the seed corpus of every fuzz target under
// OUT/<target>/, made with the project's own code: the demo tables, tables
// and bare index files built through the table store and the index engine,
// files exported by trivia-db, and terminal input of the common terminals.
// The corpus under tests/fuzz/corpus/ was made by it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "indexengine/ix.h"
#include "schema/schemas.h"
#include "tablestore/db.h"
#include "tablestore/db_salvage.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/demo-data/demo_data.h"
#include "tools/trivia-db/trivia_db.h"

namespace {

// Set once in main, before the first write_input, and made absolute there, so that a later change
// of the working directory does not move the output.
std::filesystem::path out_root;

void write_input(const std::string& target, const std::string& name, const BYTES& bytes) {
    const std::filesystem::path folder = out_root / target;
    std::filesystem::create_directories(folder);
    // Binary mode keeps a 0x0A byte from being translated on Windows; trunc replaces the file of
    // an earlier run, so one name stands for one input.
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    fuzz_require(static_cast<bool>(out), "cannot write a corpus file");
}

// Copies by iterator and not as a C string, so NUL bytes inside the text survive; the table values
// and the leading flag bytes of the short imports depend on that.
BYTES text_bytes(const std::string& text) { return BYTES(text.begin(), text.end()); }

// An index file input: flags, the file, and a script.
BYTES index_input(uint8_t flags, const BYTES& file, const BYTES& script) {
    // The braces make a vector of one byte holding the flags. With parentheses it would be `flags`
    // zero bytes.
    BYTES input{flags};
    fuzz_put_part(&input, file);
    // The script goes in bare, not as a part: it is whatever follows the file, so an empty script
    // adds nothing.
    input.insert(input.end(), script.begin(), script.end());
    return input;
}

// The order is the one read_input in table_target.cpp takes apart: flags, two parts, then the
// texts split at NUL bytes. Bits 0-1 of the flags choose the index for the update and the delete,
// bit 2 asks for a rollback.
BYTES table_input(uint8_t flags, const BYTES& data, const BYTES& index, const std::string& values) {
    BYTES input{flags};
    fuzz_put_part(&input, data);
    fuzz_put_part(&input, index);
    const BYTES rest = text_bytes(values);
    input.insert(input.end(), rest.begin(), rest.end());
    return input;
}

// A script that inserts a run of keys, walks, deletes a few and checks:
// operation codes as index_file_target.cpp reads them.
const BYTES SEED_SCRIPT = {13, 1, 'q', 40, 1, 2,   255, 3, 255, 0, 1, 'q', 8, 14, 5, 6, 3,
                           'k', 'e', 'y', 9, 0, 1, 10, 1,   'a', 3, 0, 1, 'b', 4, 0, 12};

// The name is a bare file name, so callers enter the fuzz folder and close the table or index
// before they read it here.
BYTES folder_file(const std::string& name) { return fuzz_read_file(name); }

// A bare index file built with the index engine: `count` keys of the given
// length pattern in blocks of `block_size`, every third one deleted again.
BYTES bare_index(int block_size, int count, bool duplicates) {
    // With a count of 0 both loops are skipped, and the result is an index file without keys.
    fuzz_enter_folder();
    IXHANDLE* handle = ix_create("B.IDX", nullptr, block_size);
    fuzz_require(handle != nullptr, "cannot create a bare index file");
    for (int i = 0; i < count; ++i) {
        // Without duplicates the numbers jump about but do not repeat below 1000 keys, as 37 and
        // 1000 share no factor: i = 3 gives "key111xxx", i = 28 gives "key36xxx". With duplicates
        // the digit repeats every 7 and the tail every 5, so a key comes back every 35: i = 0, 35
        // and 70 all give "key0".
        const std::string key = "key" + std::to_string(duplicates ? i % 7 : i * 37 % 1000) +
                                std::string(static_cast<size_t>(i % 5), 'x');
        ix_insert(handle, key.data(), static_cast<int16_t>(key.size()), i, 1);
    }
    for (int i = 0; i < count; i += 3) {
        // Must stay the same formula as in the insertions, since the deletion names its entry by
        // the key together with the same i.
        const std::string key = "key" + std::to_string(duplicates ? i % 7 : i * 37 % 1000) +
                                std::string(static_cast<size_t>(i % 5), 'x');
        ix_delete(handle, key.data(), static_cast<int16_t>(key.size()), i);
    }
    fuzz_require(ix_close(handle) == 1, "cannot close a bare index file");
    return folder_file("B.IDX");
}

void index_file_corpus() {
    // The engine must be started before bare_index creates its first file. In main this runs after
    // table_corpus, which has already shut the table store down.
    fuzz_require(ix_init(5, 512) == 1, "the engine does not start");
    write_input("index_file", "empty-file", index_input(0, bare_index(512, 0, false), SEED_SCRIPT));
    write_input("index_file", "one-leaf", index_input(0, bare_index(512, 6, false), SEED_SCRIPT));
    write_input("index_file", "blocks-64", index_input(0, bare_index(64, 120, false), SEED_SCRIPT));
    write_input("index_file", "blocks-33-duplicates", index_input(1, bare_index(33, 90, true), SEED_SCRIPT));
    write_input("index_file", "blocks-128-four-buffers", index_input(6, bare_index(128, 300, false), {}));
    ix_shutdown();
}

// A table through the table store: records added, some updated and deleted,
// so that its index file holds directory, index and free-space entries.
void small_table(uint16_t block_size, int count) {
    // Each call builds table S under the same file names, so the caller has to copy S.DB and S.IDX
    // into an input before the next call.
    fuzz_enter_folder();
    const char* const fields[] = {"id", "name", "note", nullptr};
    const char* const name_key[] = {"name", "id", nullptr};
    DBTABLE* table = db_create_table("S", block_size, fields);
    fuzz_require(table != nullptr, "cannot create a table");
    // Made while the table is still empty, so the records are added with the index already in
    // place.
    db_create_index(table, "Name", name_key);
    for (int i = 0; i < count; ++i) {
        // Names repeat every 13 records (i = 0 and i = 13 both give "name0"), so the id as second
        // key field is what tells such entries apart. The note is empty for every ninth record.
        const std::string id = std::to_string(i), name = "name" + std::to_string(i * 7 % 13);
        const std::string note(static_cast<size_t>(i % 9), 'n');
        // The pointers borrow from the three strings above, which live until the end of this pass;
        // the null ends the list.
        const char* const values[] = {id.c_str(), name.c_str(), note.c_str(), nullptr};
        db_add_record(table, nullptr, values);
    }
    DBINDEX* physical = db_get_index(table, "Physical Index");
    int rc = db_first_record(table, physical);
    for (int i = 0; rc == DB_ON_RECORD; ++i) {
        if (i % 4 == 1) {
            // No db_next_record here: the deletion's own result decides whether the loop goes on,
            // with the record the index then stands on. Since `continue` still raises i, that
            // record falls to the update branch.
            rc = db_delete_record(table, physical);
            continue;
        }
        if (i % 4 == 2) {
            // Longer than any record made above: those hold at most 16 characters (2 + 6 + 8),
            // this one 26, so the update has to find room for growth. All updated records also end
            // up with the same Name key.
            const char* const longer[] = {"x", "a longer name than before", "", nullptr};
            db_update_record(table, physical, longer);
        }
        rc = db_next_record(table, physical);
    }
    fuzz_require(db_close_table(table) == 1, "cannot close a table");
}

const std::vector<std::string> DEMO_TABLES = {"QVX", "ADVANCED", "USERFILE", "CONFIG"};

void table_corpus() {
    // The length 16 is given because the literal holds NUL bytes and would otherwise end after
    // "7". The target splits these bytes into "7", "Smith", "a note" and an empty text.
    const std::string values = std::string("7\0Smith\0a note\0\0", 16) + "second\0third";
    for (const std::string& name : DEMO_TABLES) {
        const BYTES data = folder_file(name + ".DB"), index = folder_file(name + ".IDX");
        // Flags 1 sends the update and the delete through the first index the table lists; the
        // inputs below use 2 for the second and 0 for the physical index. Bit 2 is clear in all of
        // them, so changes that succeed are committed.
        write_input("table", "demo-" + name, table_input(1, data, index, values));
        write_input("index_file", "demo-" + name, index_input(0, index, SEED_SCRIPT));
    }
    small_table(0, 40);
    write_input("table", "small", table_input(1, folder_file("S.DB"), folder_file("S.IDX"), values));
    small_table(64, 60);
    write_input("table", "small-blocks-64", table_input(2, folder_file("S.DB"), folder_file("S.IDX"), values));
    write_input("index_file", "table-blocks-64", index_input(1, folder_file("S.IDX"), SEED_SCRIPT));
    small_table(0, 0);
    write_input("table", "empty", table_input(0, folder_file("S.DB"), folder_file("S.IDX"), values));
    write_input("table", "no-index-file", table_input(0, folder_file("S.DB"), {}, values));
    db_shutdown();
}

std::string run_export(const std::string& table, const char* format) {
    std::vector<std::string> words = {"trivia-db", "--dir", fuzz_folder(), "export", table, "--format", format};
    std::vector<char*> argv;
    // Pointers are taken only once `words` is complete, because growing the vector would move the
    // strings they point into.
    for (std::string& word : words) argv.push_back(word.data());
    std::ostringstream out, err;
    fuzz_require(trivia_db_main(static_cast<int>(argv.size()), argv.data(), out, err) == 0, "an export failed");
    return out.str();
}

void import_corpus() {
    for (const char* table : {"qvx", "advanced"}) {
        // Bit 1 of the flag byte selects `advanced` and bit 0 JSON, so the four exports start with
        // 0, 1, 2 and 3.
        const uint8_t into = table[0] == 'a' ? 2 : 0;
        BYTES csv{into}, json{static_cast<uint8_t>(into | 1)};
        const BYTES csv_text = text_bytes(run_export(table, "csv")), json_text = text_bytes(run_export(table, "json"));
        csv.insert(csv.end(), csv_text.begin(), csv_text.end());
        json.insert(json.end(), json_text.begin(), json_text.end());
        write_input("import", std::string("export-") + table + ".csv", csv);
        write_input("import", std::string("export-") + table + ".jsonl", json);
    }
    // The flag byte is built apart, as a literal starting with NUL would convert to an empty
    // string. The doubled quotes are CSV quoting: the question reads Who wrote "Faust"?
    const std::string short_csv = std::string(1, '\0') +
                                  "Question1,Answer1,hint1\r\n\"Who wrote \"\"Faust\"\"?\",GOETHE,German\r\n";
    write_input("import", "short.csv", text_bytes(short_csv));
    const std::string short_json = std::string(1, '\1') + "{\"Question1\":\"Largest planet?\",\"Answer1\":\"JUPITER\"}\n";
    write_input("import", "short.jsonl", text_bytes(short_json));
}

// A repair input: flags, the data file, the index file.
BYTES repair_input(uint8_t flags, const BYTES& data, const BYTES& index) {
    BYTES input{flags};
    fuzz_put_part(&input, data);
    input.insert(input.end(), index.begin(), index.end());
    return input;
}

// The demo question tables, sound and with the damage repair is for.
void repair_corpus() {
    const BYTES data = folder_file("QVX.DB"), index = folder_file("QVX.IDX");
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    // The record positions come from the undamaged bytes, so that each kind of damage below lands
    // exactly on a record's start. `bytes` is only a view of `data`, which is why the damage is
    // done to copies.
    const uint32_t start = db_sound_header(bytes).data_start;
    const std::vector<KEPT_RECORD> records = db_salvage_records(bytes, start, QVX_FIELD_COUNT).records;
    // The damage indexes records up to 5, so there must be at least six.
    fuzz_require(records.size() > 6, "the demo questions are too few");
    BYTES torn = data, garbage = data, zero_length = data, header = data;
    torn.resize(torn.size() - 7);
    // Runs from the start of record 3 to the start of record 5, counted from 0, and so covers two
    // whole records. The bytes lie in 0x80 to 0xBF: position 100 gets 0x80 + 36 = 0xA4.
    for (uint32_t at = records[3].position; at < records[5].position; at++)
        garbage[at] = static_cast<uint8_t>(0x80 + at % 64);
    zero_length[records[2].position] = zero_length[records[2].position + 1] = 0;
    // The first two bytes are the size of the field names, low byte first, so the header now
    // claims 65535 bytes of names.
    header[0] = header[1] = 0xFF;
    const std::string text = "Remember: the new questions go in on Friday.\n";
    write_input("repair", "demo-qvx", repair_input(0, data, index));
    write_input("repair", "demo-advanced", repair_input(1, folder_file("ADVANCED.DB"), folder_file("ADVANCED.IDX")));
    write_input("repair", "demo-qvx-smallest-cache", repair_input(4, data, index));
    write_input("repair", "torn-last-record", repair_input(0, torn, index));
    write_input("repair", "garbage-over-two-records", repair_input(4, garbage, index));
    write_input("repair", "zero-length-word", repair_input(0, zero_length, index));
    write_input("repair", "damaged-header", repair_input(0, header, index));
    write_input("repair", "no-index-file", repair_input(0, garbage, {}));
    write_input("repair", "text-file", repair_input(0, text_bytes(text), index));
    write_input("repair", "text-file-forced", repair_input(2, text_bytes(text), {}));
}

// A journal input: flags, where the disk stops, and a script.
BYTES journal_input(uint8_t flags, uint32_t stop, const BYTES& script) {
    BYTES input{flags};
    fuzz_put_u32(&input, stop);
    input.insert(input.end(), script.begin(), script.end());
    return input;
}

void journal_corpus() {
    // Numbers in a script are written low byte first: 0x40, 0x02, 0, 0 is 0x240, or 576.
    const struct {
        const char* name;
        BYTES script;
    } scripts[] = {
        {"as-left", {}},
        {"cut", {0, 0x40, 0x02, 0, 0}},                  // the journal cut to 576 bytes
        {"flipped", {1, 0x10, 0x03, 0, 0, 0x20}},        // a byte of its records changed
        {"renamed", {7}},                                // the files renamed to lower case
        {"data-changed", {4, 0, 0x00, 0x30, 0, 0, '#'}},  // a byte of a written page of J.DB
    };
    // The order matters: a name's place here is the change number that goes into the flags.
    const char* const changes[] = {"import", "saves", "deletions", "creation", "replacement"};
    // Each change stopped early, in its middle and never, as the power cut
    // left it; and in its middle with each script. Stopped early, the table
    // is opened for reading.
    for (uint8_t change = 0; change < 5; ++change) {
        for (uint8_t cache = 0; cache < 2; ++cache) {
            const std::string name = std::string(changes[change]) + (cache ? "-smallest-cache" : "");
            for (uint32_t stop : {4u, 23u, 1000u}) {
                // The change sits from bit 2 up, bit 1 opens the table for reading and bit 0 is
                // the smallest cache. "creation" (3) with the smallest cache, stopped at 4, gives
                // 12 + 1 + 2 = 15.
                const uint8_t flags = static_cast<uint8_t>(change << 2 | cache | (stop == 4 ? 2 : 0));
                // Stop 23 is left out because the script "as-left" below writes the same bytes.
                // That makes 2 + 5 files for each change and cache, 70 in all.
                if (stop != 23) write_input("journal", name + "-stop-" + std::to_string(stop), journal_input(flags, stop, {}));
            }
            for (const auto& script : scripts)
                write_input("journal", name + "-stop-23-" + script.name,
                            journal_input(static_cast<uint8_t>(change << 2 | cache), 23, script.script));
        }
    }
}

void key_decoder_corpus() {
    const struct {
        const char* name;
        std::string bytes;
    } inputs[] = {
        {"xterm-cursor-keys", "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F\x1b[1;5C\x1b[5~\x1b[6~"},
        {"function-keys", "\x1bOP\x1bOQ\x1b[15~\x1b[24~\x1b[[A\x1b[[E\x1b[11~"},
        {"rxvt-and-keypad", "\x1b[7~\x1b[8~\x1bOa\x1bOd\x1b[2$\x1bOM\x1bOj\x1bOy"},
        {"text-and-alt", "Hello, world\r\x1bx\x1b\x7f\t\x08\xc3\xa9\xe2\x82\xac\xc2\xa3"},
        {"lone-escapes", "\x1b\x1b\x1b[\x1bO"},
    };
    for (const auto& input : inputs) {
        // The eight seed bytes fuzz_key_decoder takes off first; one fewer and it would eat into
        // the terminal's bytes. They are the same for all inputs, so the sequence of piece lengths
        // drawn is the same too.
        BYTES bytes = {0x2a, 0x17, 0x05, 0x99, 0x31, 0x00, 0x7c, 0x42};
        bytes.insert(bytes.end(), input.bytes.begin(), input.bytes.end());
        write_input("key_decoder", input.name, bytes);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_corpus OUT\n");
        return 2;
    }
    // Resolved before fuzz_enter_folder, so that a relative OUT means the folder the program was
    // started in.
    out_root = std::filesystem::absolute(argv[1]);
    fuzz_enter_folder();
    fuzz_require(write_demo_data().empty(), "the demo tables cannot be made");
    // The table store is shut down before the demo files are exported and read as plain bytes.
    fuzz_require(db_shutdown() == 1, "the demo tables cannot be closed");
    import_corpus();
    repair_corpus();
    fuzz_enter_folder();
    table_corpus();
    index_file_corpus();
    journal_corpus();
    key_decoder_corpus();
    return 0;
}
