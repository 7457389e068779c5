#pragma once
// The bytes of a rollback journal (see dos_journal.h for its use).
//
//   header   offset 0   8  magic "TRVJRNL1"
//                   8   4  page size
//                  12   4  file count n
//                  16      per file: original length (8, signed; -1: the
//                          file did not exist), name length (2), the host
//                          file name (the last component of its path)
//            then       8  checksum of the header bytes before it
//   records, back to back:
//            offset 0   1  kind (JOURNAL_ORIGINAL, JOURNAL_WRITTEN, JOURNAL_LENGTH)
//                   1   1  file (0 .. n - 1)
//                   2   2  0
//                   4   4  page number
//                   8   4  byte count: the payload (original) or the bytes
//                          written at the page's start (written)
//                  12   8  value: checksum of those bytes (written), the
//                          file's new length (length); 0 otherwise
//                  20   c  payload: the page's original bytes (original only)
//              20 + c   8  checksum of the record's bytes before it
//
// All numbers little-endian. A journal ends at its first record that is cut
// short or fails its checksum: records are synced before anything they
// describe reaches a file, so such a tail describes nothing that happened.
#include <cstdint>
#include <string>
#include <vector>

enum JOURNAL_KIND : uint8_t { JOURNAL_ORIGINAL = 1, JOURNAL_WRITTEN = 2, JOURNAL_LENGTH = 3 };

struct JOURNAL_FILE_ENTRY {
    int64_t original_length;  // -1: did not exist
    std::string name;
};

struct JOURNAL_RECORD {
    JOURNAL_KIND kind;
    uint8_t file;
    uint32_t page;
    uint32_t count;
    uint64_t value;
    const uint8_t* payload;  // into the journal's bytes; count bytes (original only)
};

struct JOURNAL_CONTENTS {
    uint32_t page_size;
    std::vector<JOURNAL_FILE_ENTRY> files;
    std::vector<JOURNAL_RECORD> records;
};

// A 64-bit checksum of `count` bytes.
uint64_t journal_checksum(const uint8_t* bytes, uint64_t count);

void journal_append_header(std::vector<uint8_t>& out, uint32_t page_size, const std::vector<JOURNAL_FILE_ENTRY>& files);
void journal_append_record(std::vector<uint8_t>& out, JOURNAL_KIND kind, uint8_t file, uint32_t page,
                           const uint8_t* payload, uint32_t count, uint64_t value);
// Parses a journal's bytes (which must outlive the result). False when its
// header is cut short or damaged: then no record of it was ever synced.
bool journal_parse(const std::vector<uint8_t>& bytes, JOURNAL_CONTENTS* contents);
