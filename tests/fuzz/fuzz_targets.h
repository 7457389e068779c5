#pragma once
// The fuzz targets: each takes one input and returns 0; a fault aborts
// (fuzz_require, or a sanitizer). libFuzzer calls them through
// libfuzzer_main.cpp, the replay test calls them on every committed input.
#include <cstddef>
#include <cstdint>

// A bare index file through the ix_ operations (index_file_target.cpp).
int fuzz_index_file(const uint8_t* data, size_t size);
// A table, data file and index file, through the db_ operations, and the
// same opened only to read, which must leave both files as they were
// (table_target.cpp).
int fuzz_table(const uint8_t* data, size_t size);
int fuzz_table_read_only(const uint8_t* data, size_t size);
// A journal found at open, after a power cut and damage (journal_target.cpp).
int fuzz_journal(const uint8_t* data, size_t size);
// trivia-db import of a CSV or JSON Lines file into a demo table
// (import_target.cpp).
int fuzz_import(const uint8_t* data, size_t size);
// trivia-db repair of a question table's two files (repair_target.cpp).
int fuzz_repair(const uint8_t* data, size_t size);
// Terminal input decoded at once and in pieces (key_decoder_target.cpp).
int fuzz_key_decoder(const uint8_t* data, size_t size);
