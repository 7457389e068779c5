#pragma once
// The bytes of a rollback journal (see dos_journal.h for its use).
//
// Version 2, the one written:
//
//   header   the first JOURNAL_HEADER_SIZE bytes: one sector, so that
//            rewriting it (to seal the journal) leaves it old or new, never
//            torn
//            offset 0   8  magic "TRVJRNL2"
//                   8   4  page size
//                  12   4  file count n, 1 to 255
//                  16   8  sealed length: how many bytes of the journal were
//                          synced before any page reached a file (0: none)
//                  24      per file: original length (8, signed; -1: the
//                          file did not exist), name length (2), its DOS
//                          name; then zeros
//                 504   8  checksum of bytes 0 to 503
//   records, from JOURNAL_HEADER_SIZE on, back to back:
//            offset 0   1  kind (JOURNAL_ORIGINAL, JOURNAL_WRITTEN, JOURNAL_LENGTH)
//                   1   1  file (0 .. n - 1)
//                   2   2  0
//                   4   4  page number
//                   8   4  byte count: of the payload (original) or of the
//                          bytes written at the page's start (written)
//                  12   8  value: the file's new length (length); else 0
//                  20   p  payload: the page's original bytes (original,
//                          p = count); the checksum of each sector of
//                          JOURNAL_SECTOR_SIZE bytes of what was written, 8
//                          bytes each (written); none (length)
//               20 + p  8  checksum of the record's bytes before it
//
// Every record within the sealed length checks, and the last of them ends
// exactly there; records after it were never synced, so they describe
// nothing that reached a file and are not read. A journal shorter than its
// sealed length, or with a record within it that does not check, was cut or
// damaged after pages reached the files.
//
// Version 1 ("TRVJRNL1", written by earlier versions of this program) is
// still read: its header is as above without the sealed length and without
// padding (its checksum follows the last name at once, the names are host
// names), its records follow the header and count up to the first that is
// cut short or fails its checksum, and a written record has no payload: its
// value is the checksum of all the bytes written (one sector of a page's
// size).
//
// All numbers little-endian.
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t JOURNAL_HEADER_SIZE = 512;
constexpr uint32_t JOURNAL_SECTOR_SIZE = 512;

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
    const uint8_t* payload;  // into the journal's bytes, or null
};

struct JOURNAL_CONTENTS {
    uint32_t version;
    uint32_t page_size;
    // The bytes each checksum of a written record covers: JOURNAL_SECTOR_SIZE,
    // or the page size in version 1.
    uint32_t sector_size;
    uint64_t sealed_length;  // version 2
    std::vector<JOURNAL_FILE_ENTRY> files;
    std::vector<JOURNAL_RECORD> records;  // the records that count
};

enum JOURNAL_PARSE {
    JOURNAL_WHOLE,
    // Empty, zeros where the header belongs, or a header cut short: no byte
    // of the journal was ever synced.
    JOURNAL_NO_HEADER,
    // Not a journal, a header that does not check, or records that do not
    // check within the sealed length.
    JOURNAL_DAMAGED,
};

// A 64-bit checksum of `count` bytes.
uint64_t journal_checksum(const uint8_t* bytes, uint64_t count);

// Appends a version 2 header of JOURNAL_HEADER_SIZE bytes; false (nothing
// appended) when the names do not fit in it.
bool journal_append_header(std::vector<uint8_t>& out, uint32_t page_size, uint64_t sealed_length,
                           const std::vector<JOURNAL_FILE_ENTRY>& files);
// Gives the header at `header` (JOURNAL_HEADER_SIZE bytes) a new sealed
// length.
void journal_seal_header(uint8_t* header, uint64_t sealed_length);
// Appends a record. `bytes` are the original bytes (original) or the bytes
// written (written, whose sector checksums the record takes); null for a
// length.
void journal_append_record(std::vector<uint8_t>& out, JOURNAL_KIND kind, uint8_t file, uint32_t page,
                           const uint8_t* bytes, uint32_t count, uint64_t value);
// Parses a journal's bytes (which must outlive the result).
JOURNAL_PARSE journal_parse(const std::vector<uint8_t>& bytes, JOURNAL_CONTENTS* contents);
// The checksum that the written record gives for sector `sector` of its
// bytes.
uint64_t journal_written_checksum(const JOURNAL_CONTENTS& journal, const JOURNAL_RECORD& record, uint32_t sector);
