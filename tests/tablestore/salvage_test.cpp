// Reading damaged data files physically: what each kind of damage costs, and
// that no input makes the walk overlap, go backwards or run past the bytes.
#include "tablestore/db_salvage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <set>

#include "tests/tablestore/data_file_bytes.h"

namespace {

using namespace data_file_bytes;

// The three fields that the walks below are told to expect; question gives one value for each of
// them.
const std::vector<std::string> names = {"num", "text", "level"};

// Adding n to 10000000 gives numbers of 8 digits, so the first field has a fixed width. For n from
// 0 to 9 the fields take 9 + 10 + 2 = 21 bytes with their NULs, the size that the messages below
// mention.
std::vector<std::string> question(int n) { return {std::to_string(10000000 + n), "text of " + std::to_string(n), "2"}; }

// The first field of every kept record.
std::vector<std::string> kept_numbers(std::string_view bytes, const SALVAGE& salvage) {
    std::vector<std::string> numbers;
    // data() points into the whole file, not at a cut piece, and the string is built up to the
    // first NUL. This relies on a kept record's fields ending with one.
    for (const KEPT_RECORD& kept : salvage.records) numbers.emplace_back(bytes.substr(kept.body).data());
    return numbers;
}

// The walk of a file whose header is sound, with the fields it names.
SALVAGE salvage_of(std::string_view bytes, const DB_SOUND_HEADER& stored) {
    return db_salvage_records(bytes, stored.data_start, static_cast<uint16_t>(stored.names.size()));
}

// One damaged file with what the walk should make of it. The bytes come from a function, so a case
// can put a file together and then cut or overwrite it.
struct SALVAGE_CASE {
    const char* name;
    std::function<std::string()> bytes;
    std::vector<int> kept;       // question numbers kept
    std::vector<std::string> why;  // the reasons of the problems, in order
};

// Uses the same formula as question, so a case can list its kept records by their small numbers.
std::vector<std::string> numbers_of(const std::vector<int>& kept) {
    std::vector<std::string> numbers;
    for (int n : kept) numbers.push_back(std::to_string(10000000 + n));
    return numbers;
}

// The cases go from files without a fault, where no problem may be reported, to single faults. The
// expected reasons hold the exact sizes, so a change in the walk's messages or in its arithmetic
// shows up here.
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
         // The stored length is 21 + 30 = 51, which reaches into record 3. Trusting it would lose
         // that record; the walk goes by where the fields end, keeps record 2 and finds record 3
         // behind it.
         const std::string second = body(question(2));
         return header(names) + record(question(1)) + word(static_cast<int>(second.size()) + 30) + second +
                record(question(3)) + record(question(4));
     },
     {1, 2, 3, 4},
     {"a length word of 51 bytes for fields of 21; the fields after it read as a whole record and were kept"}},
    {"a torn last record",
     [] {
         // Five bytes are missing from the last record, so its length word of 21 promises more
         // than the file holds. The record before it is unaffected.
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
         // The 13 bytes cover the length word, the first field with its NUL and 2 bytes of the
         // text. The first two, 80 and 81, read low byte first as 0x8180, which is -32384 as a
         // signed word and so looks like a huge free block.
         std::string second = record(question(2));
         second.replace(0, 13, "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C");
         return header(names) + record(question(1)) + second + record(question(3)) + record(question(4));
     },
     {1, 3, 4},
     {"a free block of 32384 bytes runs past the end of the file"}},
    {"a stretch of zeros between records",
     [] {
         // The zeros form one stretch with one reason, not a problem for each zero word in it.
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
        // The walk needs the data start and the field count from the header, so a case with an
        // unsound header would test nothing.
        ASSERT_TRUE(stored.sound);
        const SALVAGE salvage = salvage_of(bytes, stored);
        EXPECT_EQ(kept_numbers(bytes, salvage), numbers_of(c.kept));
        std::vector<std::string> why;
        for (const SKIPPED_STRETCH& stretch : salvage.skipped) why.push_back(stretch.why);
        // Compares the whole list in order, so an additional problem fails the test just as a
        // missing one does.
        EXPECT_EQ(why, c.why);
    }
}

TEST(Salvage, SkippedStretchesSayWhereAndHowLong) {
    // The length of this part is the offset at which the zeros begin, which the checks below use
    // in place of fixed numbers.
    const std::string start = header(names) + record(question(1));
    const std::string bytes = start + std::string(40, '\0') + record(question(2));
    const SALVAGE salvage = salvage_of(bytes, db_sound_header(bytes));
    ASSERT_EQ(salvage.skipped.size(), 1u);
    EXPECT_EQ(salvage.skipped[0].offset, start.size());
    EXPECT_EQ(salvage.skipped[0].length, 40u);
    ASSERT_EQ(salvage.records.size(), 2u);
    // A record's position is that of its length word, right behind the 40 zeros, and its end is
    // the offset after its last byte, here the size of the file.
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
    // The data start computed from a list of names must agree with the one read from a stored
    // header.
    EXPECT_EQ(db_data_start_for(listed), header(names).size());
    // Each header breaks one rule. The first promises 5 bytes of names and has 2; the fourth says
    // 2 fields where three names follow. Explicit lengths keep the NULs inside the literals, and
    // "ab" stands apart because a hex escape would take in both letters.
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
    // The record holds two fields and three are asked for, so the third becomes an empty text. A
    // null pointer closes the list, which makes 4 entries.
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
    // The generator gives the same sequence for the same seed on each run, so the seed and round
    // in the trace are enough to bring a failing file back.
    const uint32_t seed = 20261218;
    std::mt19937 random(seed);
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        std::string bytes = header(names);
        // Numbers 3, 10, 17 and 24 become free blocks; the others are records with 0 to 2
        // left-over bytes, so the undamaged file already mixes both kinds of slot.
        for (int n = 0; n < 30; n++) bytes += n % 7 == 3 ? free_block(5 + n) : record(question(n), n % 3);
        const size_t damages = 1 + random() % 6;
        for (size_t d = 0; d < damages; d++) {
            // Counting from offset 12, which is still inside the field names, lets damage hit the
            // header as well. The highest start is 9 bytes before the end while a damage can be 12
            // long, hence the bound in the loop below.
            const size_t at = names.size() * 4 + random() % (bytes.size() - 20);
            const size_t length = 1 + random() % 12;
            for (size_t i = 0; i < length && at + i < bytes.size(); i++) bytes[at + i] = static_cast<char>(random());
        }
        // One round in five also loses up to 39 bytes at the end, so that the last slot may be
        // torn.
        if (round % 5 == 0) bytes.resize(bytes.size() - random() % 40);
        const DB_SOUND_HEADER stored = db_sound_header(bytes);
        // Without a sound header there is no data start to walk from.
        if (!stored.sound) continue;
        const SALVAGE salvage = salvage_of(bytes, stored);
        // Holds the end of the last kept record. Each further record must begin there or later,
        // which rules out both overlap and going backwards.
        uint32_t walked = stored.data_start;
        for (const KEPT_RECORD& kept : salvage.records) {
            EXPECT_GE(kept.position, walked);
            EXPECT_EQ(kept.body, kept.position + 2);
            EXPECT_LE(kept.end, bytes.size());
            EXPECT_EQ(bytes[kept.end - 1], '\0');
            walked = kept.end;
        }
        // The skipped stretches are checked in the same way among themselves: each begins where
        // the one before it ended, or later.
        for (size_t i = 1; i < salvage.skipped.size(); i++)
            EXPECT_GE(salvage.skipped[i].offset, salvage.skipped[i - 1].offset + salvage.skipped[i - 1].length);
        // Stops at the first bad round, since later ones would bury its message.
        if (HasFailure()) return;
    }
}

// Records shaped like questions: many fields of words, so that two bytes of
// text read as a length word give slots of thousands of bytes in which the
// fields of some record end.
std::vector<std::string> worded_question(int n, std::mt19937& random) {
    static const char* const words[] = {"capital", "river", "which", "year", "famous", "painter", "ocean", "the"};
    std::vector<std::string> fields = {std::to_string(10000000 + n)};
    // With the number this makes 17 fields, as many as the names in the test below. A text has 0
    // to 6 words, so empty fields, two NULs in a row, occur too.
    for (int f = 1; f < 17; f++) {
        std::string text;
        for (auto w = random() % 7; w > 0; w--) text += std::string(text.empty() ? "" : " ") + words[random() % 8];
        fields.push_back(text);
    }
    return fields;
}

// Small damages here and there cost the records they touch and no others:
// a wrong length word, or one read as a free block, never swallows the
// sound records after it.
TEST(Salvage, SmallDamagesCostOnlyTheRecordsTheyTouch) {
    std::vector<std::string> worded_names;
    for (int f = 0; f < 17; f++) worded_names.push_back("f" + std::to_string(f));
    for (const uint32_t seed : {20270105u, 20270106u, 20270107u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::string bytes = header(worded_names);
        // The spans are noted while the file is built, so the test knows the true records without
        // asking the walk.
        std::vector<std::pair<size_t, size_t>> spans;  // of each record, from its length word
        for (int n = 0; n < 3000; n++) {
            const size_t start = bytes.size();
            bytes += record(worded_question(n, random));
            spans.emplace_back(start, bytes.size());
        }
        std::vector<bool> touched(spans.size(), false);
        for (int d = 0; d < 60; d++) {
            // The start is chosen so that the 20 bytes lie in the records and end before the end
            // of the file; the header stays whole.
            const size_t at = spans[0].first + random() % (bytes.size() - spans[0].first - 20);
            for (size_t i = 0; i < 20; i++) bytes[at + i] = static_cast<char>(random());
            for (size_t r = 0; r < spans.size(); r++)
                if (at < spans[r].second && at + 20 > spans[r].first) touched[r] = true;
        }
        const std::vector<std::string> kept = kept_numbers(bytes, salvage_of(bytes, db_sound_header(bytes)));
        const std::set<std::string> kept_set(kept.begin(), kept.end());
        for (size_t r = 0; r < spans.size(); r++) {
            // Nothing is asked of touched records: a hit may spare enough of one for it to be
            // kept, and that is no failure.
            if (!touched[r]) {
                EXPECT_TRUE(kept_set.count(std::to_string(10000000 + r))) << "record " << r;
            }
        }
        if (HasFailure()) return;
    }
}

// A source over bytes held here, read `piece` bytes at a time, failing from
// `fails_at` on.
DB_BYTE_SOURCE source_of(const std::string& bytes, uint32_t piece, uint32_t fails_at = UINT32_MAX) {
    // The source refers to the string without copying it, so the string has to outlive the source
    // and stay unchanged during a walk.
    return {static_cast<uint32_t>(bytes.size()), piece,
            [&bytes, fails_at](uint32_t offset, uint8_t* buffer, uint32_t size) {
                // The sum is formed in 64 bits, as offset plus size could wrap around in 32. A
                // read that ends exactly at fails_at still succeeds: with 100, reading 10 bytes at
                // 90 works and 11 do not.
                if (uint64_t{offset} + size > fails_at) return -1;
                std::memcpy(buffer, bytes.data() + offset, size);
                return 1;
            }};
}

// The walk of `bytes` read `piece` bytes at a time, with the records kept.
SALVAGE walk_in_pieces(const std::string& bytes, uint32_t data_start, uint32_t piece) {
    SALVAGE salvage;
    std::vector<KEPT_RECORD> records;
    // The walk hands each record to the visit, which collects it here; they are put into the
    // result afterwards so that it can be compared with a walk of the whole file.
    const int walked = db_salvage_walk(source_of(bytes, piece), data_start, 3,
                                       [&](const KEPT_RECORD& record, const char* const* values) {
                                           records.push_back(record);
                                           // Checks that the values handed over match the file at
                                           // the record's body. A mismatch returns false, which
                                           // ends the walk with 0 and fails the check on its
                                           // result.
                                           return std::string_view(values[0]) == bytes.data() + record.body;
                                       },
                                       salvage);
    EXPECT_EQ(walked, 1);
    salvage.records = std::move(records);
    return salvage;
}

void expect_same_walk(const SALVAGE& a, const SALVAGE& b) {
    EXPECT_EQ(a.kept, b.kept);
    EXPECT_EQ(a.free_blocks, b.free_blocks);
    // The sizes are asserted before the loop, because indexing lists of different length would run
    // past the shorter one.
    ASSERT_EQ(a.records.size(), b.records.size());
    for (size_t i = 0; i < a.records.size(); i++) {
        EXPECT_EQ(a.records[i].position, b.records[i].position);
        EXPECT_EQ(a.records[i].end, b.records[i].end);
    }
    ASSERT_EQ(a.skipped.size(), b.skipped.size());
    for (size_t i = 0; i < a.skipped.size(); i++) {
        EXPECT_EQ(a.skipped[i].offset, b.skipped[i].offset);
        EXPECT_EQ(a.skipped[i].length, b.skipped[i].length);
        EXPECT_EQ(a.skipped[i].why, b.skipped[i].why);
    }
}

// A file of `count` questions, far larger than the pieces the walk reads.
std::string many_questions(int count) {
    std::string bytes = header(names);
    // Every ninth entry is a free block of 1 to 40 bytes, so there are fewer records than count.
    for (int n = 0; n < count; n++) bytes += n % 9 == 4 ? free_block(n % 40 + 1) : record(question(n), n % 3);
    return bytes;
}

// The walk reads a file on disk a piece at a time: damage that crosses from
// one piece into the next, and a stretch without a NUL longer than a piece,
// cost what they cost in a file read whole.
TEST(Salvage, AWalkInPiecesIsTheWalkOfTheWholeFile) {
    std::string bytes = many_questions(30000);
    ASSERT_GT(bytes.size(), 3 * SALVAGE_PIECE_BYTES);
    const uint32_t start = db_sound_header(bytes).data_start;
    // Finds the first record that starts at or after an offset, by walking the bytes as they are
    // at the time of the call. Inserting at a record's start leaves the records around it whole.
    const auto record_start_after = [&](size_t at) {
        for (const KEPT_RECORD& kept : db_salvage_records(bytes, start, 3).records)
            if (kept.position >= at) return static_cast<size_t>(kept.position);
        return bytes.size();
    };
    const size_t zeros_at = record_start_after(SALVAGE_PIECE_BYTES - 20);
    bytes.insert(zeros_at, std::string(40, '\0'));
    // Searched after the zeros went in, so the offset already counts them. The run goes in further
    // back in the file, which keeps zeros_at valid.
    const size_t run_at = record_start_after(2 * SALVAGE_PIECE_BYTES);
    // A run of letters longer than a piece holds no NUL anywhere, so the end of a field cannot be
    // found within a single piece.
    bytes.insert(run_at, std::string(SALVAGE_PIECE_BYTES + 1000, 'x'));
    const SALVAGE whole = db_salvage_records(bytes, start, 3);
    ASSERT_GE(whole.skipped.size(), 2u);
    EXPECT_EQ(whole.skipped[0].offset, zeros_at);
    EXPECT_EQ(whole.skipped[0].length, 40u);
    EXPECT_EQ(whole.skipped[1].offset, run_at);
    expect_same_walk(walk_in_pieces(bytes, start, SALVAGE_PIECE_BYTES), whole);
}

// The same for random damage read in small pieces.
TEST(Salvage, RandomDamageWalksTheSameInAnyPieces) {
    const uint32_t seed = 20270105;
    std::mt19937 random(seed);
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        std::string bytes = many_questions(200 + static_cast<int>(random() % 400));
        for (size_t d = 0, damages = 1 + random() % 6; d < damages; d++) {
            const size_t at = 40 + random() % (bytes.size() - 60);
            switch (random() % 4) {
            case 0:
                for (size_t i = 0, length = 1 + random() % 30; i < length; i++) bytes[at + i] = static_cast<char>(random());
                break;
            case 1: bytes.insert(at, std::string(random() % 60, '\0')); break;
            // The run can be up to 2999 letters long, far more than the pieces of 1, 7 and 100
            // bytes used below.
            case 2: bytes.insert(at, std::string(random() % 3000, static_cast<char>('a' + random() % 26))); break;
            // Puts in any signed word from -32768 to 32767, so a wrong length can be too large,
            // zero or the mark of a free block.
            default: bytes.replace(at, 2, word(static_cast<int>(random() % 65536) - 32768)); break;
            }
        }
        if (round % 4 == 0) bytes.resize(bytes.size() - random() % 40);
        // The damage begins at offset 40, behind the field names, so the header can still be read
        // without a check.
        const uint32_t start = db_sound_header(bytes).data_start;
        const SALVAGE whole = db_salvage_records(bytes, start, 3);
        // A piece of 1 byte is smaller than a length word, the hardest split; 4096 holds many
        // records at once.
        for (uint32_t piece : {1u, 7u, 100u, 4096u}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            expect_same_walk(walk_in_pieces(bytes, start, piece), whole);
        }
        if (HasFailure()) return;
    }
}

TEST(Salvage, AWalkEndsWhenItsSourceFailsOrItsVisitSaysSo) {
    const std::string bytes = many_questions(20000);
    const uint32_t start = db_sound_header(bytes).data_start;
    const SALVAGE whole = db_salvage_records(bytes, start, 3);
    SALVAGE salvage;
    const auto keep_all = [](const KEPT_RECORD&, const char* const*) { return true; };
    // The source fails on a read beyond the second piece. The walk returns -1, and the count shows
    // that it ended before it had seen the whole file.
    EXPECT_EQ(db_salvage_walk(source_of(bytes, SALVAGE_PIECE_BYTES, 2 * SALVAGE_PIECE_BYTES), start, 3, keep_all,
                              salvage),
              -1);
    EXPECT_LT(salvage.kept, whole.kept);
    int visits = 0;
    EXPECT_EQ(db_salvage_walk(source_of(bytes, SALVAGE_PIECE_BYTES), start, 3,
                              [&](const KEPT_RECORD&, const char* const*) { return ++visits < 3; }, salvage),
              0);
    EXPECT_EQ(salvage.kept, 3u);
    // The same result object is used for the third time. The count must equal that of the whole
    // file, so a walk starts from a cleared result instead of adding to the old 3.
    EXPECT_EQ(db_salvage_walk(source_of(bytes, SALVAGE_PIECE_BYTES), start, 3, keep_all, salvage), 1);
    EXPECT_EQ(salvage.kept, whole.kept);
    EXPECT_TRUE(salvage.skipped.empty());
}

}  // namespace
