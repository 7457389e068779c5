#pragma once
// The layout of a fuzz input, shared by the targets that read it and the
// corpus maker that writes it, and the checks a target makes.
//
// An input is a flags byte, then parts, each a 32-bit little-endian length
// followed by that many bytes, then the rest. A length that runs past the
// end takes what is left; bytes missing at the end read as 0, so that every
// byte string is a valid input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using BYTES = std::vector<uint8_t>;

struct FUZZ_READER {
    const uint8_t* data;
    size_t size;
    size_t at;
};

uint8_t fuzz_byte(FUZZ_READER* reader);
uint32_t fuzz_u32(FUZZ_READER* reader);
BYTES fuzz_part(FUZZ_READER* reader);
BYTES fuzz_rest(FUZZ_READER* reader);
bool fuzz_at_end(const FUZZ_READER* reader);

void fuzz_put_u32(BYTES* out, uint32_t value);
void fuzz_put_part(BYTES* out, const BYTES& part);

// A property a target checks: when it does not hold, the input has found a
// fault. Prints what and aborts, which libFuzzer and the replay test report
// with the input that did it.
void fuzz_require(bool holds, const char* what);

// A scratch directory of this process (made on first use, removed at exit),
// where a target writes its files; fuzz_enter_folder makes it drive C: with
// C:\ current. An empty file is written as no file at all, so that inputs
// also try files that are missing.
const std::string& fuzz_folder();
void fuzz_enter_folder();
void fuzz_write_file(const std::string& name, const BYTES& bytes);
BYTES fuzz_read_file(const std::string& name);
