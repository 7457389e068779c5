// trivia-db repair on damaged copies of a sound table: what each repair keeps,
// that the files as they were are in the backup folder, and that check finds
// the table sound afterwards.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>

#include "platform/files/host_io.h"
#include "tablestore/db.h"
#include "tests/tools/tables_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int QUESTIONS = 60;

std::vector<RECORD> questions() {
    std::vector<RECORD> records;
    for (int i = 1; i <= QUESTIONS; i++) {
        RECORD record = qvx_record(std::to_string(10000000 + i), "Question number " + std::to_string(i), "ANSWER");
        record[QVX_HINT1] = std::string(static_cast<size_t>(i % 40), 'h');
        records.push_back(record);
    }
    return records;
}

size_t names_size() {
    size_t size = 0;
    for (int i = 0; qvx_fields[i] != nullptr; i++) size += std::string(qvx_fields[i]).size() + 1;
    return size;
}

// Offsets of the records' length words in a sound QVX.DB without free blocks.
std::vector<size_t> record_offsets(const std::string& data) {
    std::vector<size_t> offsets;
    for (size_t at = 4 + names_size(); at + 2 <= data.size();) {
        offsets.push_back(at);
        at += 2 + (static_cast<uint8_t>(data[at]) | static_cast<uint8_t>(data[at + 1]) << 8);
    }
    return offsets;
}

void change_file(const fs::path& path, const std::function<void(std::string&)>& change) {
    std::string bytes = read_file(path);
    change(bytes);
    write_file(path, bytes);
}

struct DAMAGE_CASE {
    const char* name;
    std::function<void(const fs::path&)> damage;
    std::vector<int> lost;      // question numbers the repair cannot keep
    const char* reported;       // a line the repair prints; "" for none looked for
};

const DAMAGE_CASE damage_cases[] = {
    {"index file missing", [](const fs::path& dir) { fs::remove(dir / "QVX.IDX"); }, {},
     "nothing in QVX.DB was damaged"},
    {"index file with a block cut out",
     [](const fs::path& dir) {
         change_file(dir / "QVX.IDX", [](std::string& bytes) { bytes.erase(1024, 512); });
     },
     {}, "rebuilt QVX.DB and QVX.IDX with the indexes Number and difficulty"},
    {"index header's check word broken",
     [](const fs::path& dir) { change_file(dir / "QVX.IDX", [](std::string& bytes) { bytes[24] ^= 0x5A; }); }, {}, ""},
    {"a zero length word",
     [](const fs::path& dir) {
         change_file(dir / "QVX.DB", [](std::string& bytes) {
             const size_t at = record_offsets(bytes)[9];
             bytes[at] = bytes[at + 1] = 0;
         });
     },
     {}, "length word 0; the fields after it read as a whole record and were kept"},
    {"a torn last record",
     [](const fs::path& dir) { fs::resize_file(dir / "QVX.DB", fs::file_size(dir / "QVX.DB") - 7); }, {QUESTIONS},
     "runs past the end of the file"},
    {"a field name overwritten",
     [](const fs::path& dir) {
         change_file(dir / "QVX.DB",
                     [](std::string& bytes) { bytes.replace(bytes.find("Number"), 6, "Nu\xFF\xFFr!"); });
     },
     {}, "QVX.DB: its field 5 was named \"Nu\\xFF\\xFFr!\"; the field names of qvx were written"},
    {"the data header's names size overwritten",
     [](const fs::path& dir) { change_file(dir / "QVX.DB", [](std::string& bytes) { bytes[0] = bytes[1] = '\xFF'; }); },
     {}, "QVX.DB: its header was damaged; the field names of qvx were written"},
    {"garbage over two records",
     [](const fs::path& dir) {
         change_file(dir / "QVX.DB", [](std::string& bytes) {
             const std::vector<size_t> offsets = record_offsets(bytes);
             for (size_t at = offsets[20]; at < offsets[22]; at++) bytes[at] = static_cast<char>(0x80 + at % 64);
         });
     },
     {21, 22}, "bytes skipped"},
};

class RepairTest : public TablesTest {
protected:
    std::string export_before;

    void SetUp() override {
        TablesTest::SetUp();
        add_records("qvx", questions());
        export_before = run({"export", "qvx"}).out;
    }

    // The export of the questions without the ones lost.
    std::string expected_export(const std::vector<int>& lost) {
        std::vector<RECORD> kept;
        for (const RECORD& record : questions())
            if (std::find(lost.begin(), lost.end(), std::stoi(record[QVX_NUMBER]) - 10000000) == lost.end())
                kept.push_back(record);
        const fs::path other = make_folder();
        use_folder(other);
        create_tables();
        add_records("qvx", kept);
        const std::string exported = run_trivia_db(other, {"export", "qvx"}).out;
        remove_folder(other);
        use_folder(folder);
        return exported;
    }

    // The backup folder a repair's output names.
    static fs::path backup_of(const std::string& out) {
        std::smatch match;
        if (!std::regex_search(out, match, std::regex("are in (\\S+) \\("))) return {};
        return match[1].str();
    }
};

TEST_F(RepairTest, EachDamagedCopyIsRebuiltFromWhatItsDataFileHolds) {
    for (const DAMAGE_CASE& c : damage_cases) {
        SCOPED_TRACE(c.name);
        const fs::path copy = make_folder();
        fs::copy(folder, copy, fs::copy_options::recursive);
        c.damage(copy);
        const std::string damaged_data = read_file(copy / "QVX.DB");
        const bool had_index = fs::exists(copy / "QVX.IDX");
        const std::string damaged_index = had_index ? read_file(copy / "QVX.IDX") : "";
        EXPECT_EQ(run_trivia_db(copy, {"check", "qvx"}).status, 1) << "the damage is found";

        const RUN_RESULT repaired = run_trivia_db(copy, {"repair"});
        EXPECT_EQ(repaired.status, 0) << repaired.out << repaired.err;
        EXPECT_NE(repaired.out.find("userfile: sound, nothing to repair"), std::string::npos) << repaired.out;
        EXPECT_NE(repaired.out.find("\nqvx: sound\n"), std::string::npos) << repaired.out;
        EXPECT_NE(repaired.out.find(c.reported), std::string::npos) << repaired.out;
        EXPECT_NE(repaired.out.find("kept " + std::to_string(QUESTIONS - c.lost.size()) + " records"),
                  std::string::npos)
            << repaired.out;
        const fs::path backup = backup_of(repaired.out);
        EXPECT_EQ(read_file(backup / "QVX.DB"), damaged_data) << backup;
        EXPECT_EQ(fs::exists(backup / "QVX.IDX"), had_index);
        if (had_index) {
            EXPECT_EQ(read_file(backup / "QVX.IDX"), damaged_index);
        }

        const RUN_RESULT checked = run_trivia_db(copy, {"check"});
        EXPECT_EQ(checked.status, 0) << checked.out;
        EXPECT_EQ(run_trivia_db(copy, {"export", "qvx"}).out, expected_export(c.lost));
        EXPECT_FALSE(fs::exists(copy / "QVX.JNL"));
        remove_folder(copy);
    }
    EXPECT_EQ(run({"export", "qvx"}).out, export_before) << "the original is untouched";
}

TEST_F(RepairTest, ASoundTableNamedIsRebuiltTheSame) {
    const RUN_RESULT repaired = run({"repair", "QVX"});
    EXPECT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_NE(repaired.out.find("qvx: kept 60 records; nothing in QVX.DB was damaged\n"), std::string::npos)
        << repaired.out;
    EXPECT_EQ(run({"export", "qvx"}).out, export_before);
    const RUN_RESULT again = run({"repair"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out,
              "userfile: sound, nothing to repair\nconfig: sound, nothing to repair\nqvx: sound, nothing to repair\n"
              "advanced: sound, nothing to repair\n");
}

TEST_F(RepairTest, WhatCannotBeRepairedChangesNothing) {
    fs::remove(folder / "ADVANCED.DB");
    const RUN_RESULT missing = run({"repair", "advanced"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "trivia-db: cannot repair advanced: ADVANCED.DB: no such file or directory\n");
    const RUN_RESULT not_a_name = run({"repair", "..\\qvx"});
    EXPECT_EQ(not_a_name.status, 2);

    // A data file of other fields under the name of one of the four.
    write_file(folder / "CONFIG.DB", std::string("\x04\x00\x02\x00" "a\0b\0", 8));
    const std::string index = read_file(folder / "CONFIG.IDX");
    const RUN_RESULT foreign = run({"repair", "config"});
    EXPECT_EQ(foreign.status, 1);
    EXPECT_NE(foreign.err.find("it is not a data file of config; nothing was changed"), std::string::npos)
        << foreign.err;
    EXPECT_EQ(read_file(folder / "CONFIG.IDX"), index);
}

// A table none of the four: its fields come from its header, its indexes
// from its old index directory while that can be read.
TEST_F(RepairTest, AnotherTableKeepsItsFieldsAndIndexes) {
    const char* const fields[] = {"name", "score", nullptr};
    const char* const by_score[] = {"score", "name", nullptr};
    DBTABLE* table = db_create_table("scores", 0, fields);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(db_create_index(table, "ByScore", by_score), 1);
    for (int i = 0; i < 30; i++) {
        const std::string name = "player " + std::to_string(i), score = std::to_string(i * 7 % 100);
        const char* values[] = {name.c_str(), score.c_str(), nullptr};
        ASSERT_EQ(db_add_record(table, nullptr, values), 1);
    }
    ASSERT_EQ(db_close_table(table), 1);
    // A record's length word lost: the index file no longer matches the
    // data file, but its directory still reads.
    change_file(folder / "SCORES.DB", [](std::string& bytes) {
        const size_t at = bytes.find("player 3") - 2;
        bytes[at] = bytes[at + 1] = 0;
    });
    RUN_RESULT repaired = run({"repair", "scores"});
    EXPECT_EQ(repaired.status, 0) << repaired.out << repaired.err;
    EXPECT_NE(repaired.out.find("rebuilt SCORES.DB and SCORES.IDX with the indexes ByScore"), std::string::npos)
        << repaired.out;
    EXPECT_EQ(read_records("scores").size(), 30u);
    use_folder(folder);
    table = db_open_table_for_reading("scores");
    ASSERT_NE(table, nullptr);
    EXPECT_NE(db_get_index(table, "ByScore"), nullptr);
    db_close_table(table);

    for (const bool cut : {true, false}) {
        if (cut) {
            change_file(folder / "SCORES.IDX", [](std::string& bytes) { bytes.resize(bytes.size() - 512); });
        } else {
            fs::remove(folder / "SCORES.IDX");
        }
        repaired = run({"repair", "scores"});
        EXPECT_EQ(repaired.status, 0) << repaired.err;
        EXPECT_NE(
            repaired.out.find("its index definitions cannot be read from SCORES.IDX, so it has no named index now"),
            std::string::npos)
            << repaired.out;
        EXPECT_EQ(read_records("scores").size(), 30u);
    }
}

// The project's damaged fixtures: index files that once hung or crashed the
// engine, as the index of a sound data file, and two damaged tables.
TEST_F(RepairTest, TheDamagedFixturesEndInASoundTable) {
    const fs::path fixtures = fs::path(SOURCE_DIR) / "tests/fuzz/damaged";
    const std::string sound_data = read_file(folder / "QVX.DB");
    const struct {
        const char* data;  // null: the sound data file
        const char* index;
    } cases[] = {{nullptr, "SELFLINK.IDX"}, {nullptr, "HUGELAST.IDX"}, {nullptr, "INSCRASH.IDX"},
                 {"BIGLAST.DB", "BIGLAST.IDX"}, {"FREEHDR.DB", "FREEHDR.IDX"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        write_file(folder / "QVX.DB", c.data != nullptr ? read_file(fixtures / c.data) : sound_data);
        write_file(folder / "QVX.IDX", read_file(fixtures / c.index));
        // Without a name, check decides first what needs repairing.
        const RUN_RESULT repaired = run({"repair"});
        EXPECT_EQ(repaired.status, 0) << repaired.out << repaired.err;
        EXPECT_NE(repaired.out.find("\nqvx: sound\n"), std::string::npos) << repaired.out;
        if (c.data == nullptr) {
            EXPECT_EQ(run({"export", "qvx"}).out, export_before);
        }
        EXPECT_EQ(run({"check", "qvx"}).status, 0);
    }
}

// A journal whose files were changed since it was written is never played
// back: repair moves it into the backup folder with the files.
TEST_F(RepairTest, AJournalOverChangedFilesGoesIntoTheBackup) {
    const auto commit_killed_at = [this](uint32_t nth) {
        const pid_t child = fork();
        if (child == 0) {
            use_folder(folder);
            DBTABLE* q = db_open_table("qvx");
            if (q == nullptr || db_begin(q) != 1) _exit(2);
            for (const RECORD& record : questions()) {
                std::vector<const char*> values;
                for (const std::string& value : record) values.push_back(value.c_str());
                values.push_back(nullptr);
                if (db_add_record(q, nullptr, values.data()) != 1) _exit(3);
            }
            if (nth > 0) host_fault_crash_at(nth);
            _exit(db_commit(q) == 1 && db_close_table(q) == 1 ? 0 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::string data = read_file(folder / "QVX.DB"), index = read_file(folder / "QVX.IDX");
    uint32_t last = 0;
    for (uint32_t nth = 1; commit_killed_at(nth) != 0; nth++) {
        last = nth;
        write_file(folder / "QVX.DB", data);
        write_file(folder / "QVX.IDX", index);
        fs::remove(folder / "QVX.JNL");
    }
    write_file(folder / "QVX.DB", data);
    write_file(folder / "QVX.IDX", index);
    // The last two changes delete the journal and sync its directory.
    ASSERT_EQ(commit_killed_at(last - 1), HOST_CRASH_STATUS);
    ASSERT_TRUE(fs::exists(folder / "QVX.JNL"));
    const std::string journal = read_file(folder / "QVX.JNL");
    change_file(folder / "QVX.DB", [](std::string& bytes) { bytes += "!"; });  // the game program wrote

    const RUN_RESULT checked = run({"check", "qvx"});
    EXPECT_NE(checked.out.find("run: trivia-db repair qvx"), std::string::npos) << checked.out;
    const RUN_RESULT repaired = run({"repair"});
    EXPECT_EQ(repaired.status, 0) << repaired.out << repaired.err;
    EXPECT_NE(repaired.out.find("qvx: the interrupted change (QVX.JNL) was not undone, because the files were "
                                "changed since"),
              std::string::npos)
        << repaired.out;
    const fs::path backup = backup_of(repaired.out);
    EXPECT_EQ(read_file(backup / "QVX.JNL"), journal);
    EXPECT_FALSE(fs::exists(folder / "QVX.JNL"));
    EXPECT_EQ(run({"check"}).status, 0);
    EXPECT_EQ(read_records("qvx").size(), 2u * QUESTIONS) << "the records the files held were kept, none undone";
}

}  // namespace
