// Reading damaged data files physically: what each kind of damage costs, and
// that no input makes the walk overlap, go backwards or run past the bytes.
#include "tools/trivia-db/repair/salvage.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Builds data files byte by byte, damages them in known or random ways, and checks what the
// salvage code keeps and what it reports as skipped. The small builders below produce headers,
// records and free blocks that the tests join into whole files. Each test passes the bytes to
// data_layout, which finds the fields and the start of the data or refuses, and then gives that
// layout to salvage_records. Table-driven cases pin exact results and messages, while the random
// test checks only rules that must hold for any bytes.
const std::vector<std::string> names = {"num", "text", "level"};

// Low byte first, with negative values in two's complement: 21 becomes 15 00 and -7 becomes F9 FF
// in hex. A positive value above 32767 would read back as negative, so sizes must stay below that.
std::string word(int value) {
    const auto bits = static_cast<uint16_t>(value);
    return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

// Layout is the size of the name block, the number of fields, then the names, each ended by a NUL.
// For the three names above the block is 4 + 5 + 6 = 15 bytes and the whole header 19.
std::string header(const std::vector<std::string>& fields) {
    std::string block;
    for (const std::string& field : fields) block += field + '\0';
    return word(static_cast<int>(block.size())) + word(static_cast<int>(fields.size())) + block;
}

std::string body(const std::vector<std::string>& fields) {
    std::string bytes;
    for (const std::string& field : fields) bytes += field + '\0';
    return bytes;
}

// A record slot: its length word, its fields and `left_over` unused bytes.
std::string record(const std::vector<std::string>& fields, int left_over = 0) {
    const std::string bytes = body(fields) + std::string(static_cast<size_t>(left_over), 'z');
    return word(static_cast<int>(bytes.size())) + bytes;
}

// A negative length word marks a free block, and its size leaves out the word itself:
// free_block(7) takes 9 bytes. The filler holds no NUL, so it cannot pass for fields.
std::string free_block(int size) { return word(-size) + std::string(static_cast<size_t>(size), '?'); }

// For a one-digit n the body is 9 + 10 + 2 = 21 bytes, NULs included, and the whole slot 23. The
// expected messages below quote these sizes, so changing the text here breaks them.
std::vector<std::string> question(int n) { return {std::to_string(10000000 + n), "text of " + std::to_string(n), "2"}; }

// The first field of every kept record.
std::vector<std::string> kept_numbers(std::string_view bytes, const SALVAGE& salvage) {
    std::vector<std::string> numbers;
    // data() yields a plain char pointer, so the string built from it stops at the first NUL,
    // which is the end of the first field. This relies on the view lying over a NUL-terminated
    // string, as it does for the callers here.
    for (const KEPT_RECORD& kept : salvage.records) numbers.emplace_back(bytes.substr(kept.body).data());
    return numbers;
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
         // The false length is 21 + 30 = 51 bytes. It covers record 2, all 23 bytes of record 3
         // and the first 7 of record 4, so trusting it would lose both of those.
         return header(names) + record(question(1)) + word(static_cast<int>(second.size()) + 30) + second +
                record(question(3)) + record(question(4));
     },
     {1, 2, 3, 4},
     {"a length word of 51 bytes for fields of 21; the fields after it read as a whole record and were kept"}},
    {"a torn last record",
     [] {
         const std::string all = header(names) + record(question(1)) + record(question(2));
         // Record 2 still claims 21 bytes but only 16 remain, so it cannot be kept whole.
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
         // The 13 bytes cover the length word, the number with its NUL and the first two letters
         // of the text. The new length word is 0x8180, which as a signed value is 33152 - 65536 =
         // -32384, hence the free block in the message. Record 2 is lost, and the walk must find
         // record 3 again.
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
        // Without a schema the layout has to come from the header alone, which none of these cases
        // damages.
        const DATA_LAYOUT layout = data_layout(bytes, nullptr);
        ASSERT_EQ(layout.refusal, "");
        const SALVAGE salvage = salvage_records(bytes, layout);
        EXPECT_EQ(kept_numbers(bytes, salvage), numbers_of(c.kept));
        std::vector<std::string> why;
        // Compared as a whole list, so an extra, missing or reordered problem fails just as a
        // wrong text does.
        for (const SKIPPED_STRETCH& stretch : salvage.skipped) why.push_back(stretch.why);
        EXPECT_EQ(why, c.why);
    }
}

TEST(Salvage, SkippedStretchesSayWhereAndHowLong) {
    const std::string start = header(names) + record(question(1));
    const std::string bytes = start + std::string(40, '\0') + record(question(2));
    const SALVAGE salvage = salvage_records(bytes, data_layout(bytes, nullptr));
    // The zeros could be read as twenty length words of 0, but they must come out as one stretch.
    ASSERT_EQ(salvage.skipped.size(), 1u);
    EXPECT_EQ(salvage.skipped[0].offset, start.size());
    EXPECT_EQ(salvage.skipped[0].length, 40u);
    ASSERT_EQ(salvage.records.size(), 2u);
    // A position is that of the length word, not of the first field. Here start is 19 + 23 = 42
    // bytes, so the second record lies at 82 and ends at 105, the size of the file.
    EXPECT_EQ(salvage.records[1].position, start.size() + 40);
    EXPECT_EQ(salvage.records[1].end, bytes.size());
}

TEST(Salvage, TheHeaderOfATableOfTheFour) {
    std::vector<std::string> qvx(qvx_fields, qvx_fields + QVX_FIELD_COUNT);
    std::vector<std::string> lower = qvx;
    lower[4] = "NUMBER";
    std::vector<std::string> overwritten = qvx;
    // The literal is split because a hex escape takes in every hex digit after it, and the b and e
    // of "ber" would count. Both replacement names are six bytes long, which keeps the header the
    // same size in the two cases.
    overwritten[4] = "Nu\xFF" "ber";
    const std::string records = record(std::vector<std::string>(QVX_FIELD_COUNT, "x"));
    struct HEADER_CASE {
        const char* name;
        std::string bytes;
        std::vector<std::string> names;
        bool noted;
        bool refused;
    } cases[] = {
        {"sound", header(qvx) + records, qvx, false, false},
        {"names differing in case are kept as stored", header(lower) + records, lower, false, false},
        {"an overwritten field name", header(overwritten) + records, qvx, true, false},
        {"a names size word overwritten", "\xFF\xFF" + header(qvx).substr(2) + records, qvx, true, false},
        {"a field count overwritten", header(qvx).substr(0, 2) + word(3) + header(qvx).substr(4) + records, qvx,
         true, false},
        {"another table's header", header(names) + records, {}, false, true},
        {"no header at all", "\x01", qvx, true, false},
    };
    for (const HEADER_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // Given the schema, damaged names, sizes or counts can be replaced by the known ones and
        // noted. A readable header with other names is refused instead, since its records belong
        // to a different table.
        const DATA_LAYOUT layout = data_layout(c.bytes, &qvx_schema);
        EXPECT_EQ(!layout.refusal.empty(), c.refused) << layout.refusal;
        if (c.refused) continue;
        EXPECT_EQ(layout.field_names, c.names);
        EXPECT_EQ(!layout.header_note.empty(), c.noted) << layout.header_note;
        EXPECT_EQ(layout.field_count, QVX_FIELD_COUNT);
        EXPECT_EQ(layout.data_start, header(qvx).size());
        // In the case with no header the file is a single byte, while data_start still lies where
        // a full header would end. There are no records to read there, so the walk is left out.
        if (c.bytes.size() > layout.data_start) {
            EXPECT_EQ(salvage_records(c.bytes, layout).records.size(), 1u);
        }
    }
    EXPECT_NE(data_layout("\x05\x00\x01\x00" "ab", nullptr).refusal, "") << "another table needs its header";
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
            // Damage starts at offset 12 or later, inside the 19-byte header, so it can reach the
            // field names but not the two words before them. The latest start is 9 bytes before
            // the end, and a run can be 12 long, which is why the loop below also checks the size.
            const size_t at = names.size() * 4 + random() % (bytes.size() - 20);
            const size_t length = 1 + random() % 12;
            for (size_t i = 0; i < length && at + i < bytes.size(); i++) bytes[at + i] = static_cast<char>(random());
        }
        // Every fifth round also loses 0 to 39 bytes at the end, so cut records and cut length
        // words occur together with the random damage.
        if (round % 5 == 0) bytes.resize(bytes.size() - random() % 40);
        const DATA_LAYOUT layout = data_layout(bytes, nullptr);
        // A refused header is a valid answer to damaged field names, and it leaves no layout to
        // walk.
        if (!layout.refusal.empty()) continue;
        const SALVAGE salvage = salvage_records(bytes, layout);
        uint32_t walked = layout.data_start;
        for (const KEPT_RECORD& kept : salvage.records) {
            EXPECT_GE(kept.position, walked);
            // The fields start right after the two-byte length word, even where that word itself
            // was damaged.
            EXPECT_EQ(kept.body, kept.position + 2);
            EXPECT_LE(kept.end, bytes.size());
            // The end is that of the last field, not of the slot, so unused bytes after the fields
            // are not part of the record. Without this NUL, reading the last field as a C string
            // would run on into the next slot.
            EXPECT_EQ(bytes[kept.end - 1], '\0');
            walked = kept.end;
        }
        // Starts at 1 because each stretch is compared with the one before it. With no stretch or
        // just one, there is nothing to compare.
        for (size_t i = 1; i < salvage.skipped.size(); i++)
            EXPECT_GE(salvage.skipped[i].offset, salvage.skipped[i - 1].offset + salvage.skipped[i - 1].length);
        // Stops at the first bad round, so the report shows one seed and round to repeat instead
        // of hundreds of failures.
        if (HasFailure()) return;
    }
}

}  // namespace
