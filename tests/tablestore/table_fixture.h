#pragma once
// A fresh drive C: in a temporary directory for every test, helpers to build
// field value arrays from strings, and raw access to the files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/dos_file.h"
#include "tablestore/db.h"
#include "tablestore/db_internal.h"

using Bytes = std::vector<uint8_t>;

// Field values as strings, and the const char* array (null-terminated) the
// table store takes.
struct VALUES {
    std::vector<std::string> texts;
    std::vector<const char*> pointers;

    explicit VALUES(std::vector<std::string> values) : texts(std::move(values)) {
        for (const std::string& text : texts) pointers.push_back(text.c_str());
        pointers.push_back(nullptr);
    }
    const char* const* get() const { return pointers.data(); }
};

// Reads the record under an index into strings (empty vector when there is
// none); the buffer is as large as the record.
inline std::vector<std::string> read_current(DBTABLE* table, DBINDEX* index) {
    int16_t length = 0;
    if (db_record_length(table, index, &length) != 1) return {};
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vector<char*> values(static_cast<size_t>(table->field_count) + 1);
    if (db_read_record(table, index, values.data(), buffer.data(), static_cast<uint16_t>(length + 1)) != 1) return {};
    std::vector<std::string> fields;
    for (int i = 0; i < table->field_count; ++i) fields.push_back(values[i] != nullptr ? values[i] : "<null>");
    return fields;
}

class TableStoreTest : public ::testing::Test {
protected:
    std::filesystem::path root;
    DBTABLE* table = nullptr;     // the table a test works on
    DBINDEX* physical = nullptr;  // and its physical index

    void create_table(const char* name, FIELDLIST fields) {
        table = db_create_table(name, 0, fields);
        ASSERT_NE(table, nullptr);
        physical = db_get_index(table, "Physical Index");
        ASSERT_NE(physical, nullptr);
    }

    // Closes the table and opens it again, which must succeed without error.
    void reopen_table(const char* name) {
        ASSERT_EQ(db_close_table(table), 1);
        table = db_open_table(name);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(db_errno, DBE_NONE);
        physical = db_get_index(table, "Physical Index");
        ASSERT_NE(physical, nullptr);
    }

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tablestore-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        ASSERT_EQ(dos_set_drive_root(root.c_str()), 0);
        ASSERT_EQ(dos_set_current_directory("\\"), 0);
        dos_fault_clear();
    }

    void TearDown() override {
        dos_fault_clear();
        db_shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    Bytes file_bytes(const std::string& host_name) const {
        std::ifstream in(root / host_name, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    void write_file(const std::string& host_name, const Bytes& bytes) const {
        std::ofstream out(root / host_name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    bool file_exists(const std::string& host_name) const { return std::filesystem::exists(root / host_name); }

    // Changes an index file behind the table store's back, through a handle
    // of its own.
    void on_index_file(const char* name, IXCOMPARE compare, const std::function<void(IXHANDLE*)>& change) {
        IXHANDLE* handle = ix_open(name, compare);
        ASSERT_NE(handle, nullptr);
        change(handle);
        ASSERT_EQ(ix_close(handle), 1);
    }

    // db_check_table must find the table sound; the message says why not.
    void expect_sound(const char* name) const {
        char message[200];
        EXPECT_EQ(db_check_table(name, message, sizeof message), 1) << message;
    }
};
