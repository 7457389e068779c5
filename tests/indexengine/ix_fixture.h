/*
 * Points the DOS file layer at a temporary directory named after the process and the running test,
 * and checks at the end that no cache block is still pinned. A test class derives from IxTest,
 * calls ix_init itself and then works through the small wrappers below, which turn std::string
 * keys into the pointer and 16-bit length that the engine takes. The wrappers hand back the
 * engine's result codes or plain text, so that a test can compare them directly.
 */
#pragma once
// Shared setup of the index engine tests: a fresh drive root per test and an
// engine shut down afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <strings.h>
#include <filesystem>
#include <string>
#include <vector>

#include "indexengine/cache.h"
#include "indexengine/ix.h"
#include "platform/files/dos_file.h"

class IxTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() /
                ("ixtest_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(root_);
        // Parameterised tests have slashes in their names, which makes this path several levels
        // deep, so missing parents must be created too.
        std::filesystem::create_directories(root_);
        ASSERT_EQ(dos_set_drive_root(root_.c_str()), 0);
        dos_fault_clear();
    }
    void TearDown() override {
        dos_fault_clear();
        // Some tests shut the engine down themselves, as Differential::run does; a block size of
        // zero is taken to mean that nothing is left to shut down.
        if (ix_block_size() != 0) ix_shutdown();
        EXPECT_EQ(cache_pinned_count(), 0);
        std::filesystem::remove_all(root_);
    }
    std::vector<uint8_t> file_bytes(const char* name) const {
        std::vector<uint8_t> bytes;
        for (const auto& entry : std::filesystem::directory_iterator(root_)) {
            std::string host = entry.path().filename().string();
            if (strcasecmp(host.c_str(), name) != 0) continue;
            FILE* f = std::fopen(entry.path().c_str(), "rb");
            int c;
            while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
            std::fclose(f);
        }
        return bytes;
    }
    void write_bytes(const char* name, const std::vector<uint8_t>& bytes) const {
        FILE* f = std::fopen((root_ / name).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::filesystem::path root_;
};

inline int insert_text(IXHANDLE* h, const std::string& key, int32_t position, int duplicates = 1) {
    return ix_insert(h, key.data(), static_cast<int16_t>(key.size()), position, duplicates);
}
inline int delete_text(IXHANDLE* h, const std::string& key, int32_t position) {
    return ix_delete(h, key.data(), static_cast<int16_t>(key.size()), position);
}
inline std::string key_under_cursor(IXHANDLE* h) {
    char buffer[600];
    int16_t length = 0;
    // An empty key yields an empty string, so a cursor that is on no entry needs a text of its
    // own.
    if (ix_key_length(h, &length) != 1) return "<none>";
    ix_read_key(h, buffer, sizeof buffer);
    return std::string(buffer, static_cast<size_t>(length));
}
inline std::string check_message(IXHANDLE* h) {
    char message[200];
    return ix_check(h, message, sizeof message) == 1 ? "ok" : message;
}

// Plain unsigned byte order, then length; as the table store's second order.
inline int byte_compare(const uint8_t* a, int16_t al, const uint8_t* b, int16_t bl) {
    if (al <= 0) return bl <= 0 ? 0 : -1;
    if (bl <= 0) return 1;
    // Only the common length is compared byte by byte; on a tie the lengths decide, so "ab" sorts
    // before "abc".
    int n = al < bl ? al : bl;
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return al == bl ? 0 : (al < bl ? -1 : 1);
}
