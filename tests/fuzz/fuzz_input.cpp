/*
 * Cuts a flat run of input bytes into numbers and length-prefixed parts, and builds such runs with
 * matching writers. The read position only moves forward and stops at the size, so short input
 * yields zeros and shorter parts instead of an error. The file helpers share one scratch folder
 * per process, made on first use and removed at normal exit, which can also be set up as drive C:.
 * A condition that does not hold ends the process through fuzz_require.
 */
#include "tests/fuzz/fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files/dos_file.h"

uint8_t fuzz_byte(FUZZ_READER* reader) {
    return reader->at < reader->size ? reader->data[reader->at++] : 0;
}

// Low byte first, so 10 27 00 00 gives 0x2710. Missing bytes count as 0: a lone 05 at the end
// reads as 5.
uint32_t fuzz_u32(FUZZ_READER* reader) {
    uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) value |= static_cast<uint32_t>(fuzz_byte(reader)) << shift;
    return value;
}

BYTES fuzz_part(FUZZ_READER* reader) {
    const size_t length = fuzz_u32(reader);
    // The stored length is cut to what remains: a length of 100 with 6 bytes left takes 6.
    // Comparing with the remainder avoids adding at and length, which could overflow.
    const size_t taken = length < reader->size - reader->at ? length : reader->size - reader->at;
    BYTES part(reader->data + reader->at, reader->data + reader->at + taken);
    reader->at += taken;
    return part;
}

BYTES fuzz_rest(FUZZ_READER* reader) {
    BYTES rest(reader->data + reader->at, reader->data + reader->size);
    reader->at = reader->size;
    return rest;
}

bool fuzz_at_end(const FUZZ_READER* reader) { return reader->at >= reader->size; }

void fuzz_put_u32(BYTES* out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

// Laid out as fuzz_part reads it: 3 bytes of content become 7, the length first.
void fuzz_put_part(BYTES* out, const BYTES& part) {
    fuzz_put_u32(out, static_cast<uint32_t>(part.size()));
    out->insert(out->end(), part.begin(), part.end());
}

void fuzz_require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: fault found: %s\n", what);
    // abort runs no atexit handlers, so remove_folder is skipped and the scratch files stay
    // behind.
    std::abort();
}

namespace {

// Empty until the folder has been made; fuzz_folder uses that as its test for the first call.
std::string folder;

void remove_folder() {
    // With an error_code remove_all reports failures without throwing a filesystem error, which
    // would terminate the process in an exit handler.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace

const std::string& fuzz_folder() {
    if (folder.empty()) {
        // TMPDIR when it is set (tests/fuzz/run-fuzzers gives each run one and
        // removes it, with what killed processes left there), else a memory
        // file system where there is one: the targets write their files on
        // every input.
        const std::filesystem::path base = std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "trivia-fuzz-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs a writable string, and the name is
        // kept only after it succeeds.
        fuzz_require(mkdtemp(pattern.data()) != nullptr, "cannot make a scratch folder");
        folder = pattern;
        std::atexit(remove_folder);
    }
    return folder;
}

void fuzz_enter_folder() {
    fuzz_require(dos_set_drive_root(fuzz_folder().c_str()) == 0 && dos_set_current_directory("\\") == 0,
                 "cannot use the scratch folder as drive C:");
}

void fuzz_write_file(const std::string& name, const BYTES& bytes) {
    const std::filesystem::path path = std::filesystem::path(fuzz_folder()) / name;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    // Empty content means no file at all: the old one is already gone, and fuzz_read_file returns
    // empty bytes for a missing file.
    if (bytes.empty()) return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    fuzz_require(static_cast<bool>(out), "cannot write a scratch file");
}

BYTES fuzz_read_file(const std::string& name) {
    std::ifstream in(std::filesystem::path(fuzz_folder()) / name, std::ios::binary);
    return BYTES((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
