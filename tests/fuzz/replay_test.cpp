// Every committed fuzz input replayed through its target, and every damaged
// file found by fuzzing run through the target it was found with, so that
// the ordinary test run (without clang) keeps them fixed. A fault aborts the
// program after naming the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

using TARGET = int (*)(const uint8_t*, size_t);

const std::filesystem::path FUZZ_DIR = std::filesystem::path(SOURCE_DIR) / "tests" / "fuzz";

BYTES file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return BYTES((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void replay(TARGET target, const std::string& name, const BYTES& input) {
    std::fprintf(stderr, "replaying %s\n", name.c_str());
    EXPECT_EQ(target(input.data(), input.size()), 0) << name;
}

// Every file of corpus/<folder>, in name order; there must be some.
void replay_corpus(TARGET target, const char* folder) {
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_DIR / "corpus" / folder))
        inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    EXPECT_FALSE(inputs.empty()) << folder;
    for (const auto& path : inputs) replay(target, path.filename().string(), file_bytes(path));
}

BYTES damaged(const char* name) { return file_bytes(FUZZ_DIR / "damaged" / name); }

BYTES index_file_input(uint8_t flags, const char* file, const BYTES& script) {
    BYTES input{flags};
    fuzz_put_part(&input, damaged(file));
    input.insert(input.end(), script.begin(), script.end());
    return input;
}

BYTES table_input(const char* data_file, const char* index_file) {
    BYTES input{1};
    fuzz_put_part(&input, damaged(data_file));
    fuzz_put_part(&input, damaged(index_file));
    return input;
}

// What INSCRASH.IDX was found with: finds, a walk, then insertions of
// "K" + (i * 7919 % 100) + "x" * (i * 13) at 1000 + i, duplicates allowed
// for odd i (operation codes as index_file_target.cpp reads them).
BYTES insertion_script() {
    BYTES script = {0, 1, 'a', 0, 1, 'K', 2, 255};
    for (int i = 0; i <= 5; ++i) {
        const std::string key = "K" + std::to_string(i * 7919 % 100) + std::string(static_cast<size_t>(i * 13), 'x');
        script.push_back(6);
        script.push_back(static_cast<uint8_t>(key.size()));
        script.insert(script.end(), key.begin(), key.end());
        script.push_back(static_cast<uint8_t>((1000 + i) & 0xFF));
        script.push_back(static_cast<uint8_t>((1000 + i) >> 8));
        script.push_back(static_cast<uint8_t>(i & 1));
    }
    return script;
}

TEST(FuzzReplay, IndexFile) { replay_corpus(fuzz_index_file, "index_file"); }
TEST(FuzzReplay, Table) { replay_corpus(fuzz_table, "table"); }
TEST(FuzzReplay, TableReadOnly) { replay_corpus(fuzz_table_read_only, "table"); }
TEST(FuzzReplay, Journal) { replay_corpus(fuzz_journal, "journal"); }
TEST(FuzzReplay, Import) { replay_corpus(fuzz_import, "import"); }
TEST(FuzzReplay, Repair) { replay_corpus(fuzz_repair, "repair"); }
TEST(FuzzReplay, KeyDecoder) { replay_corpus(fuzz_key_decoder, "key_decoder"); }

TEST(FuzzReplay, DamagedIndexFiles) {
    replay(fuzz_index_file, "SELFLINK.IDX", index_file_input(0, "SELFLINK.IDX", {2, 255, 3, 255}));
    replay(fuzz_index_file, "HUGELAST.IDX", index_file_input(0, "HUGELAST.IDX", {}));
    replay(fuzz_index_file, "INSCRASH.IDX", index_file_input(1, "INSCRASH.IDX", insertion_script()));
}

TEST(FuzzReplay, DamagedTables) {
    for (const auto& [data_file, index_file] : {std::pair{"BIGLAST.DB", "BIGLAST.IDX"}, {"FREEHDR.DB", "FREEHDR.IDX"}}) {
        replay(fuzz_table, data_file, table_input(data_file, index_file));
        replay(fuzz_table_read_only, data_file, table_input(data_file, index_file));
    }
}

}  // namespace
