// Fuzz target: trivia-db import of a CSV or JSON Lines file into the demo
// tables.
//
// Input: flags, then the file to import (the rest).
//   flags bit 0  JSON Lines instead of CSV
//   flags bit 1  into `advanced` instead of `qvx`
//
// The demo tables are made once per process and written afresh before each
// input. Properties: no crash and no sanitizer report; an import that fails
// leaves every file of the data folder byte for byte as it was; a table that
// took an import is sound.
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tablestore/db.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_targets.h"
#include "tools/demo-data/demo_data.h"
#include "tools/trivia-db/trivia_db.h"

namespace {

constexpr const char* IMPORT_FILE = "IMPORT.TXT";

using FOLDER_FILES = std::map<std::string, BYTES>;

// Every file of the scratch folder but the one to import.
FOLDER_FILES folder_files() {
    FOLDER_FILES files;
    for (const auto& entry : std::filesystem::directory_iterator(fuzz_folder())) {
        const std::string name = entry.path().filename().string();
        if (name != IMPORT_FILE) files[name] = fuzz_read_file(name);
    }
    return files;
}

const FOLDER_FILES& demo_tables() {
    static const FOLDER_FILES tables = [] {
        fuzz_enter_folder();
        fuzz_require(write_demo_data().empty(), "the demo tables cannot be made");
        fuzz_require(db_shutdown() == 1, "the demo tables cannot be closed");
        return folder_files();
    }();
    return tables;
}

}  // namespace

int fuzz_import(const uint8_t* data, size_t size) {
    FUZZ_READER reader{data, size, 0};
    const uint8_t flags = fuzz_byte(&reader);
    const BYTES text = fuzz_rest(&reader);
    const FOLDER_FILES& tables = demo_tables();
    fuzz_enter_folder();
    for (const auto& [name, bytes] : tables) fuzz_write_file(name, bytes);
    fuzz_write_file(IMPORT_FILE, text.empty() ? BYTES{'\n'} : text);

    const char* table = (flags & 2) ? "advanced" : "qvx";
    const std::string path = (std::filesystem::path(fuzz_folder()) / IMPORT_FILE).string();
    std::vector<std::string> words = {"trivia-db", "--dir", fuzz_folder(), "import", table, path,
                                      "--format",  (flags & 1) ? "json" : "csv"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    std::ostringstream out, err;
    const int status = trivia_db_main(static_cast<int>(argv.size()), argv.data(), out, err);
    if (status != 0) {
        fuzz_require(folder_files() == tables, "a failed import changed the data files");
    } else {
        fuzz_enter_folder();
        char message[240];
        const int checked = db_check_table(table, message, sizeof message);
        if (checked != 1) std::fprintf(stderr, "fuzz: the check says: %s\n", message);
        fuzz_require(checked == 1, "an import left its table damaged");
        db_shutdown();
    }
    return 0;
}
