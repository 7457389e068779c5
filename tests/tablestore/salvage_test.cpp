// Reading damaged data files physically: what each kind of damage costs, and
// that no input makes the walk overlap, go backwards or run past the bytes.
#include "tablestore/db_salvage.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/tablestore/data_file_bytes.h"

namespace {

using namespace data_file_bytes;

const std::vector<std::string> names = {"num", "text", "level"};

std::vector<std::string> question(int n) { return {std::to_string(10000000 + n), "text of " + std::to_string(n), "2"}; }

// The first field of every kept record.
std::vector<std::string> kept_numbers(std::string_view bytes, const SALVAGE& salvage) {
    std::vector<std::string> numbers;
    for (const KEPT_RECORD& kept : salvage.records) numbers.emplace_back(bytes.substr(kept.body).data());
    return numbers;
}

// The walk of a file whose header is sound, with the fields it names.
SALVAGE salvage_of(std::string_view bytes, const DB_SOUND_HEADER& stored) {
    return db_salvage_records(bytes, stored.data_start, static_cast<uint16_t>(stored.names.size()));
}

struct SALVAGE_CASE {
    const char* name;
    std::function<std::string()> bytes;
    std::vector<int> kept;       // question numbers kept
    std::vector<std::string> why;  // the reasons of the problems, in order
};

std::vector<std::string> numbers_of(const std::vector<int>& kept) {
    std::vector<std::string> numbers;
    for (int n : kept) numbers.push_back(std::to_string(10000000 + n));
    return numbers;
}

const SALVAGE_CASE salvage_cases[] = {
    {"a sound file with free blocks and left-over bytes",
     [] { return header(names) + record(question(1)) + free_block(7) + record(question(2), 2) + free_block(1); },
     {1, 2},
     {}},
    {"a record holding fewer fields than the table",
     [] { return header(names) + record({"10000001", "short"}) + record(question(2)); },
     {1, 2},
     {}},
    {"a length word of 0",
     [] { return header(names) + record(question(1)) + word(0) + body(question(2)) + record(question(3)); },
     {1, 2, 3},
     {"length word 0; the fields after it read as a whole record and were kept"}},
    {"a length word too large swallows the next record",
     [] {
         const std::string second = body(question(2));
         return header(names) + record(question(1)) + word(static_cast<int>(second.size()) + 30) + second +
                record(question(3)) + record(question(4));
     },
     {1, 2, 3, 4},
     {"a length word of 51 bytes for fields of 21; the fields after it read as a whole record and were kept"}},
    {"a torn last record",
     [] {
         const std::string all = header(names) + record(question(1)) + record(question(2));
         return all.substr(0, all.size() - 5);
     },
     {1},
     {"a record of 21 bytes runs past the end of the file"}},
    {"a file cut inside a length word",
     [] { return header(names) + record(question(1)) + word(22).substr(0, 1); },
     {1},
     {"a length word cut by the end of the file"}},
    {"a free block that runs past the end",
     [] { return header(names) + record(question(1)) + word(-500) + "stale"; },
     {1},
     {"a free block of 500 bytes runs past the end of the file"}},
    {"garbage over a length word and a record's first field",
     [] {
         std::string second = record(question(2));
         second.replace(0, 13, "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C");
         return header(names) + record(question(1)) + second + record(question(3)) + record(question(4));
     },
     {1, 3, 4},
     {"a free block of 32384 bytes runs past the end of the file"}},
    {"a stretch of zeros between records",
     [] {
         return header(names) + record(question(1)) + std::string(40, '\0') + record(question(2)) +
                record(question(3));
     },
     {1, 2, 3},
     {"length word 0"}},
};

TEST(Salvage, EachKindOfDamageCostsOnlyWhatItDestroyed) {
    for (const SALVAGE_CASE& c : salvage_cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.bytes();
        const DB_SOUND_HEADER stored = db_sound_header(bytes);
        ASSERT_TRUE(stored.sound);
        const SALVAGE salvage = salvage_of(bytes, stored);
        EXPECT_EQ(kept_numbers(bytes, salvage), numbers_of(c.kept));
        std::vector<std::string> why;
        for (const SKIPPED_STRETCH& stretch : salvage.skipped) why.push_back(stretch.why);
        EXPECT_EQ(why, c.why);
    }
}

TEST(Salvage, SkippedStretchesSayWhereAndHowLong) {
    const std::string start = header(names) + record(question(1));
    const std::string bytes = start + std::string(40, '\0') + record(question(2));
    const SALVAGE salvage = salvage_of(bytes, db_sound_header(bytes));
    ASSERT_EQ(salvage.skipped.size(), 1u);
    EXPECT_EQ(salvage.skipped[0].offset, start.size());
    EXPECT_EQ(salvage.skipped[0].length, 40u);
    ASSERT_EQ(salvage.records.size(), 2u);
    EXPECT_EQ(salvage.records[1].position, start.size() + 40);
    EXPECT_EQ(salvage.records[1].end, bytes.size());
}

TEST(Salvage, OnlyAHeaderWhoseCountsAgreeWithItsBytesIsSound) {
    const std::string sound = header(names) + record(question(1));
    const DB_SOUND_HEADER stored = db_sound_header(sound);
    ASSERT_TRUE(stored.sound);
    EXPECT_EQ(stored.names, names);
    EXPECT_EQ(stored.data_start, header(names).size());
    const char* const listed[] = {"num", "text", "level", nullptr};
    EXPECT_EQ(db_data_start_for(listed), header(names).size());
    const struct {
        const char* name;
        std::string bytes;
    } unsound[] = {
        {"names block past the end", std::string("\x05\x00\x01\x00" "ab", 6)},
        {"cut inside the header", std::string("\x04\x00\x01", 3)},
        {"a field count of 0", word(4) + word(0) + std::string("abc\0", 4)},
        {"more names than the count", header(names).substr(0, 2) + word(2) + header(names).substr(4)},
        {"a names block not ended by a NUL", word(3) + word(1) + "abc"},
    };
    for (const auto& c : unsound) EXPECT_FALSE(db_sound_header(c.bytes).sound) << c.name;
}

TEST(Salvage, AKeptRecordLackingFieldsGivesThemEmpty) {
    const std::string bytes = header(names) + record({"10000001", "short"});
    const SALVAGE salvage = salvage_of(bytes, db_sound_header(bytes));
    ASSERT_EQ(salvage.records.size(), 1u);
    const std::vector<const char*> values = db_kept_record_values(bytes, salvage.records[0], 3);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_STREQ(values[0], "10000001");
    EXPECT_STREQ(values[1], "short");
    EXPECT_STREQ(values[2], "");
    EXPECT_EQ(values[3], nullptr);
}

// Whatever the bytes, kept records and skipped stretches lie within them, in
// order and apart, and every kept record's fields end with a NUL.
TEST(Salvage, RandomDamageNeverMakesTheWalkGoWrong) {
    const uint32_t seed = 20261218;
    std::mt19937 random(seed);
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        std::string bytes = header(names);
        for (int n = 0; n < 30; n++) bytes += n % 7 == 3 ? free_block(5 + n) : record(question(n), n % 3);
        const size_t damages = 1 + random() % 6;
        for (size_t d = 0; d < damages; d++) {
            const size_t at = names.size() * 4 + random() % (bytes.size() - 20);
            const size_t length = 1 + random() % 12;
            for (size_t i = 0; i < length && at + i < bytes.size(); i++) bytes[at + i] = static_cast<char>(random());
        }
        if (round % 5 == 0) bytes.resize(bytes.size() - random() % 40);
        const DB_SOUND_HEADER stored = db_sound_header(bytes);
        if (!stored.sound) continue;
        const SALVAGE salvage = salvage_of(bytes, stored);
        uint32_t walked = stored.data_start;
        for (const KEPT_RECORD& kept : salvage.records) {
            EXPECT_GE(kept.position, walked);
            EXPECT_EQ(kept.body, kept.position + 2);
            EXPECT_LE(kept.end, bytes.size());
            EXPECT_EQ(bytes[kept.end - 1], '\0');
            walked = kept.end;
        }
        for (size_t i = 1; i < salvage.skipped.size(); i++)
            EXPECT_GE(salvage.skipped[i].offset, salvage.skipped[i - 1].offset + salvage.skipped[i - 1].length);
        if (HasFailure()) return;
    }
}

}  // namespace
