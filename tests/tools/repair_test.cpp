// trivia-db repair on damaged copies of a sound table: what each repair keeps,
// that the files as they were are in the backup folder, and that check finds
// the table sound afterwards.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <random>
#include <regex>

#include "platform/files/host_io.h"
#include "tablestore/db.h"
#include "tests/tools/tables_fixture.h"

namespace {

namespace fs = std::filesystem;

// The damage cases reach for the records at positions 9, 20 and 21 and for the last one, so the
// count cannot shrink below what they index.
constexpr int QUESTIONS = 60;

std::vector<RECORD> questions() {
    std::vector<RECORD> records;
    for (int i = 1; i <= QUESTIONS; i++) {
        RECORD record = qvx_record(std::to_string(10000000 + i), "Question number " + std::to_string(i), "ANSWER");
        // The hint runs from 0 to 39 characters, so record sizes differ: question 40 has an empty
        // one and question 41 a single character. A repair cannot get by on a fixed record length.
        record[QVX_HINT1] = std::string(static_cast<size_t>(i % 40), 'h');
        records.push_back(record);
    }
    return records;
}

uint16_t word_at(const std::string& data, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(data[at]) | static_cast<uint8_t>(data[at + 1]) << 8);
}

// Offsets of the records' length words in a sound data file without free
// blocks (its header: the size of the field names, the field count, the
// names).
std::vector<size_t> record_offsets(const std::string& data) {
    std::vector<size_t> offsets;
    for (size_t at = 4 + word_at(data, 0); at + 2 <= data.size();) {
        offsets.push_back(at);
        at += 2 + word_at(data, at);
    }
    return offsets;
}

// Reads the whole file, lets the callback edit the bytes in memory and writes the result back. The
// callback may change the length as well as the content.
void change_file(const fs::path& path, const std::function<void(std::string&)>& change) {
    std::string bytes = read_file(path);
    change(bytes);
    write_file(path, bytes);
}

// One kind of damage and what its repair must achieve. The function gets the folder of a fresh
// copy, so it may remove or rewrite files freely.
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
         // Everything after the cut moves forward by 512 bytes, so later blocks no longer lie
         // where the index expects them. No question is lost, because the data file holds them
         // all.
         change_file(dir / "QVX.IDX", [](std::string& bytes) { bytes.erase(1024, 512); });
     },
     {}, "rebuilt QVX.DB and QVX.IDX with the indexes Number and difficulty"},
    {"index header's check word broken",
     [](const fs::path& dir) { change_file(dir / "QVX.IDX", [](std::string& bytes) { bytes[24] ^= 0x5A; }); }, {}, ""},
    {"a zero length word",
     [](const fs::path& dir) {
         change_file(dir / "QVX.DB", [](std::string& bytes) {
             // The offset of the tenth record has to be found before its length word is zeroed,
             // since record_offsets follows those words from one record to the next.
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
         // The replacement also has six bytes, so no record moves and the name is the only thing
         // damaged.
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
             // The offsets are taken first, because the loop below overwrites two of the length
             // words they come from.
             const std::vector<size_t> offsets = record_offsets(bytes);
             // Covers positions 20 and 21 completely, which are questions 21 and 22, length words
             // included. The bytes run from 0x80 to 0xBF, so a length read from them is at least
             // 32896, far more than one of these records has.
             for (size_t at = offsets[20]; at < offsets[22]; at++) bytes[at] = static_cast<char>(0x80 + at % 64);
         });
     },
     {21, 22}, "bytes skipped"},
};

// "2 questions, as QVX.IDX lists them: 21 and 22".
std::string lost_words(const std::vector<int>& lost) {
    std::string numbers;
    for (size_t i = 0; i < lost.size(); i++)
        numbers += (i == 0 ? "" : i + 1 == lost.size() ? " and " : ", ") + std::to_string(lost[i]);
    return std::to_string(lost.size()) + (lost.size() == 1 ? " question" : " questions") +
           ", as QVX.IDX lists them: " + numbers;
}

class RepairTest : public TablesTest {
protected:
    std::string export_before;

    void SetUp() override {
        TablesTest::SetUp();
        add_records("qvx", questions());
        // The export serves as the reference for content: a rebuilt table may be laid out
        // differently on disk and still has to export the same text.
        export_before = run({"export", "qvx"}).out;
    }

    // The export of the questions without the ones lost.
    std::string expected_export(const std::vector<int>& lost) {
        // Builds a second table from only the questions that should survive and exports it,
        // instead of cutting lines out of the earlier export. The stored number less 10000000 is
        // compared with lost, so 10000021 is matched by 21.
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
        // Switches back to the fixture's folder, since the one set above has just been removed and
        // later calls in this process would still point at it.
        use_folder(folder);
        return exported;
    }

    // A transaction adding the questions again, killed at the last disk
    // change of its commit: the files hold most of it, and the journal
    // (returned) is there to undo it.
    std::string leave_an_interrupted_import() {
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
        EXPECT_EQ(commit_killed_at(last - 1), HOST_CRASH_STATUS);
        EXPECT_TRUE(fs::exists(folder / "QVX.JNL"));
        return read_file(folder / "QVX.JNL");
    }

    static std::string kept_journal_line(const std::string& table, const std::string& journal,
                                         const std::string& because) {
        return table + ": the interrupted change (" + journal + ") was not undone, because " + because + "\n";
    }

    // The backup folder a repair's output names.
    static fs::path backup_of(const std::string& out) {
        std::smatch match;
        // The path is taken up to the blank before the bracket, so it must contain no white space.
        // Output that names no backup gives an empty path.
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
        EXPECT_EQ(repaired.out.find("qvx: lost ") != std::string::npos, !c.lost.empty()) << repaired.out;
        if (!c.lost.empty()) {
            EXPECT_NE(repaired.out.find("qvx: lost " + lost_words(c.lost) + "\n"), std::string::npos) << repaired.out;
        }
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
    // Naming a table has it rebuilt even though it is sound, and the name is accepted in capitals.
    const RUN_RESULT repaired = run({"repair", "QVX"});
    EXPECT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_NE(repaired.out.find("qvx: kept 60 records; nothing in QVX.DB was damaged\n"), std::string::npos)
        << repaired.out;
    EXPECT_EQ(run({"export", "qvx"}).out, export_before);
    // Without a name, the four tables are checked first and sound ones are left alone. This also
    // shows that the rebuilt qvx passes that check.
    const RUN_RESULT again = run({"repair"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out,
              "userfile: sound, nothing to repair\nconfig: sound, nothing to repair\nqvx: sound, nothing to repair\n"
              "advanced: sound, nothing to repair\n");
}

TEST_F(RepairTest, WhatCannotBeRepairedChangesNothing) {
    // An index alone is not enough to rebuild from, so the repair fails with status 1 and names
    // the missing file.
    fs::remove(folder / "ADVANCED.DB");
    const RUN_RESULT missing = run({"repair", "advanced"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "trivia-db: cannot repair advanced: ADVANCED.DB: no such file or directory\n");
    // A name with a path in it is refused as wrong usage, with status 2, before any file is looked
    // for.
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
        // The scores wrap round, 98 for player 14 and 5 for player 15, so the order by score
        // differs from the order of adding.
        const std::string name = "player " + std::to_string(i), score = std::to_string(i * 7 % 100);
        const char* values[] = {name.c_str(), score.c_str(), nullptr};
        ASSERT_EQ(db_add_record(table, nullptr, values), 1);
    }
    // The table is closed before its files are edited by hand, so the edit works on complete files
    // that the engine no longer has open.
    ASSERT_EQ(db_close_table(table), 1);
    // A record's length word lost: the index file no longer matches the
    // data file, but its directory still reads.
    change_file(folder / "SCORES.DB", [](std::string& bytes) {
        // The name is the first field, so the record's length word is the two bytes before it.
        // With players 0 to 29 the text occurs only once.
        const size_t at = bytes.find("player 3") - 2;
        bytes[at] = bytes[at + 1] = 0;
    });
    // The table has to be named, since a plain repair goes through the four known tables only.
    RUN_RESULT repaired = run({"repair", "scores"});
    EXPECT_EQ(repaired.status, 0) << repaired.out << repaired.err;
    EXPECT_NE(repaired.out.find("rebuilt SCORES.DB and SCORES.IDX with the indexes ByScore"), std::string::npos)
        << repaired.out;
    // The record whose length word was zeroed is among the 30.
    EXPECT_EQ(read_records("scores").size(), 30u);
    use_folder(folder);
    table = db_open_table_for_reading("scores");
    ASSERT_NE(table, nullptr);
    EXPECT_NE(db_get_index(table, "ByScore"), nullptr);
    db_close_table(table);

    // The directory is lost in two ways: first the file is cut short by 512 bytes, then, once that
    // is repaired, it is removed. Both times the records survive and the repair succeeds, but the
    // name ByScore is gone, because nothing in the data file records it.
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
    // Held in memory because each case overwrites the data file, and the cases without one of
    // their own start from these bytes again.
    const std::string sound_data = read_file(folder / "QVX.DB");
    const struct {
        const char* data;  // null: the sound data file
        const char* index;
    } cases[] = {{nullptr, "SELFLINK.IDX"}, {nullptr, "HUGELAST.IDX"}, {nullptr, "INSCRASH.IDX"},
                 {"BIGLAST.DB", "BIGLAST.IDX"}, {"FREEHDR.DB", "FREEHDR.IDX"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Both files are written anew for each case, so the result of the previous repair does not
        // carry over.
        write_file(folder / "QVX.DB", c.data != nullptr ? read_file(fixtures / c.data) : sound_data);
        write_file(folder / "QVX.IDX", read_file(fixtures / c.index));
        // Without a name, check decides first what needs repairing.
        const RUN_RESULT repaired = run({"repair"});
        EXPECT_EQ(repaired.status, 0) << repaired.out << repaired.err;
        EXPECT_NE(repaired.out.find("\nqvx: sound\n"), std::string::npos) << repaired.out;
        // The questions can be compared only when the data file was sound; for the damaged tables
        // it is enough that the result passes the checks.
        if (c.data == nullptr) {
            EXPECT_EQ(run({"export", "qvx"}).out, export_before);
        }
        EXPECT_EQ(run({"check", "qvx"}).status, 0);
    }
}

// A journal whose files were changed since it was written is never played
// back: repair moves it into the backup folder with the files.
TEST_F(RepairTest, AJournalOverChangedFilesGoesIntoTheBackup) {
    const std::string journal = leave_an_interrupted_import();
    change_file(folder / "QVX.DB", [](std::string& bytes) { bytes += "!"; });  // the game program wrote

    const RUN_RESULT checked = run({"check", "qvx"});
    EXPECT_NE(checked.out.find("run: trivia-db repair qvx"), std::string::npos) << checked.out;
    const RUN_RESULT repaired = run({"repair"});
    EXPECT_EQ(repaired.status, 0) << repaired.out << repaired.err;
    EXPECT_NE(repaired.out.find(kept_journal_line("qvx", "QVX.JNL", "the files were changed since")), std::string::npos) << repaired.out;
    const fs::path backup = backup_of(repaired.out);
    EXPECT_EQ(read_file(backup / "QVX.JNL"), journal);
    EXPECT_FALSE(fs::exists(folder / "QVX.JNL"));
    EXPECT_EQ(run({"check"}).status, 0);
    EXPECT_EQ(read_records("qvx").size(), 2u * QUESTIONS) << "the records the files held were kept, none undone";
}

// A journal that the table store reports as needing repair (damaged, random
// bytes, or another table's) is kept in the backup folder, and the repair
// goes on from the files as they are.
TEST_F(RepairTest, ADamagedOrForeignJournalGoesIntoTheBackup) {
    const std::string data = read_file(folder / "QVX.DB"), index = read_file(folder / "QVX.IDX");
    const std::string hot = leave_an_interrupted_import();
    const std::string crashed_data = read_file(folder / "QVX.DB"), crashed_index = read_file(folder / "QVX.IDX");
    std::mt19937 random(20261219);
    std::string noise(4000, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    std::string damaged = hot;
    damaged[20] = static_cast<char>(damaged[20] ^ 0x40);  // inside the header, before its checksum
    const struct {
        const char* name;
        const char* table;
        std::string journal;
    } cases[] = {
        {"a journal whose header does not check", "qvx", damaged},
        {"random bytes, seed 20261219", "qvx", noise},
        {"the journal of qvx beside advanced", "advanced", hot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool qvx = std::string(c.table) == "qvx";
        write_file(folder / "QVX.DB", qvx ? crashed_data : data);
        write_file(folder / "QVX.IDX", qvx ? crashed_index : index);
        fs::remove(folder / "QVX.JNL");
        const std::string journal_name = qvx ? "QVX.JNL" : "ADVANCED.JNL";
        write_file(folder / journal_name, c.journal);
        const std::string other_data = read_file(folder / "ADVANCED.DB");

        const RUN_RESULT checked = run({"check", c.table});
        EXPECT_EQ(checked.status, 1);
        EXPECT_NE(checked.out.find(std::string("run: trivia-db repair ") + c.table), std::string::npos) << checked.out;
        const RUN_RESULT repaired = run({"repair", c.table});
        EXPECT_EQ(repaired.status, 0) << repaired.out << repaired.err;
        EXPECT_NE(repaired.out.find(kept_journal_line(c.table, journal_name, "its journal cannot be trusted")), std::string::npos) << repaired.out;
        EXPECT_TRUE(read_file(backup_of(repaired.out) / journal_name) == c.journal) << "the journal is kept whole";
        EXPECT_FALSE(fs::exists(folder / journal_name));
        EXPECT_EQ(run({"check"}).status, 0);
        if (!qvx) {
            EXPECT_TRUE(read_file(folder / "ADVANCED.DB") == other_data) << "nothing of qvx was played back into it";
        }
        fs::remove_all(folder / "backup");
    }
}

// Without its index file the data file's damage is still skipped, but
// nothing names what it held.
TEST_F(RepairTest, LostQuestionsNeedTheOldIndexToBeNamed) {
    fs::remove(folder / "QVX.IDX");
    fs::resize_file(folder / "QVX.DB", fs::file_size(folder / "QVX.DB") - 7);
    const RUN_RESULT repaired = run({"repair", "qvx"});
    EXPECT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_NE(repaired.out.find("\nqvx: the questions lost cannot be named: there is no QVX.IDX\n"), std::string::npos)
        << repaired.out;
}

// A data file that holds neither a table header nor a record is not
// rebuilt unless asked, and a table file that is a symbolic link leading
// out of the data folder is named.
TEST_F(RepairTest, AFileThatIsNoTableIsLeftAloneUnlessForced) {
    const fs::path elsewhere = make_folder();
    const std::string notes = "Remember: the new questions go in on Friday.\n";
    write_file(elsewhere / "notes.txt", notes);
    fs::remove(folder / "QVX.DB");
    fs::create_symlink(elsewhere / "notes.txt", folder / "QVX.DB");
    const std::string index = read_file(folder / "QVX.IDX");
    const std::string link_warning = "trivia-db: qvx: warning: QVX.DB is a symbolic link to " +
                                     fs::canonical(elsewhere / "notes.txt").string() + ", outside the data folder\n";

    for (const std::vector<std::string>& args : {std::vector<std::string>{"repair", "qvx"},
                                                 std::vector<std::string>{"repair"}}) {
        SCOPED_TRACE(args.size() == 1 ? "repair of what check finds damaged" : "repair qvx");
        const RUN_RESULT refused = run(args);
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find(link_warning + "trivia-db: cannot repair qvx: QVX.DB is not a table file (neither a "
                                                  "table header nor a record in its 45 bytes); --force repairs it all "
                                                  "the same; nothing was changed\n"),
                  std::string::npos)
            << refused.err;
        EXPECT_EQ(read_file(elsewhere / "notes.txt"), notes);
        EXPECT_EQ(read_file(folder / "QVX.IDX"), index);
        EXPECT_FALSE(fs::exists(folder / "backup")) << "a refused repair keeps no copies";
    }
    const RUN_RESULT forced = run({"repair", "qvx", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(forced.err.find(link_warning), std::string::npos) << forced.err;
    EXPECT_NE(forced.out.find("qvx: kept 0 records"), std::string::npos) << forced.out;
    EXPECT_EQ(read_file(backup_of(forced.out) / "QVX.DB"), notes);
    EXPECT_EQ(run({"check", "qvx"}).status, 0);
    remove_folder(elsewhere);
}

// An export or find that meets a record its data file cannot hold names the
// offset and what to run, not a read error of the disk.
TEST_F(RepairTest, ADamagedRecordIsNamedByItsOffset) {
    const std::string data = read_file(folder / "QVX.DB");
    const size_t last = record_offsets(data).back();
    fs::resize_file(folder / "QVX.DB", data.size() - 7);
    const std::string said =
        "trivia-db: QVX.DB is damaged at offset " + std::to_string(last) + "; run: trivia-db repair qvx\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"export", "qvx"}, std::vector<std::string>{"export", "qvx", "--format", "json"},
          std::vector<std::string>{"find", "question", "--table", "qvx"},
          std::vector<std::string>{"find", "question", "--table", "qvx", "--format", "csv"}}) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const RUN_RESULT result = run(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("cannot be read or written"), std::string::npos) << result.err;
    }
}

// A length word of 0 in the middle of a data file is damage, not its end: an
// export read in file order stops there and fails, naming the offset,
// instead of passing a part of the table off as all of it.
TEST_F(RepairTest, AZeroLengthWordFailsAnExportInFileOrder) {
    std::vector<RECORD> players;
    for (int i = 1; i <= 5; i++)
        players.push_back({"0000000" + std::to_string(i), "Player " + std::to_string(i), std::to_string(10 * i), "",
                           "", "", "", "", "", "", "", "11/10/92"});
    add_records("userfile", players);
    db_shutdown();
    const RUN_RESULT sound = run({"export", "userfile"});
    EXPECT_EQ(sound.status, 0) << sound.err;
    EXPECT_EQ(std::count(sound.out.begin(), sound.out.end(), '\n'), 1 + 5) << sound.out;
    size_t damaged = 0;
    change_file(folder / "USERFILE.DB", [&](std::string& bytes) {
        damaged = record_offsets(bytes)[2];
        bytes[damaged] = bytes[damaged + 1] = 0;
    });
    for (const char* format : {"csv", "json"}) {
        SCOPED_TRACE(format);
        const RUN_RESULT exported = run({"export", "userfile", "--format", format});
        EXPECT_EQ(exported.status, 1);
        EXPECT_EQ(exported.err, "trivia-db: USERFILE.DB is damaged at offset " + std::to_string(damaged) +
                                    "; run: trivia-db repair userfile\n");
    }
    const RUN_RESULT config = run({"export", "config"});
    EXPECT_EQ(config.status, 0) << config.err;
    EXPECT_EQ(std::count(config.out.begin(), config.out.end(), '\n'), 1 + 1) << config.out;
}

// A full disk or a failing disk at any disk change of a repair fails it: the
// table is as it was, and every copy in the backup folder is whole. One that
// strikes the automatic copy kept for undo gives up only that copy.
TEST_F(RepairTest, AFailureAtAnyDiskChangeFailsTheRepairAndChangesNothing) {
    // Enough questions that the smallest page cache writes pages out before
    // the commit.
    std::vector<RECORD> more;
    for (int i = QUESTIONS + 1; i <= 400; i++)
        more.push_back(qvx_record(std::to_string(10000000 + i), "Question number " + std::to_string(i), "MORE"));
    add_records("qvx", more);
    db_shutdown();
    change_file(folder / "QVX.DB", [](std::string& bytes) {
        const size_t at = record_offsets(bytes)[9];
        bytes[at] = bytes[at + 1] = 0;
    });
    const std::string data = read_file(folder / "QVX.DB"), index = read_file(folder / "QVX.IDX");
    const auto changes_of_repair = [&] {
        const uint64_t before = host_changes_made();
        const RUN_RESULT repaired = run({"repair", "qvx"});
        EXPECT_EQ(repaired.status, 0) << repaired.err;
        return host_changes_made() - before;
    };
    const uint64_t changes = changes_of_repair();
    const std::string repaired_data = read_file(folder / "QVX.DB");
    ASSERT_GT(changes, 8u);
    for (const int error : {ENOSPC, EIO}) {
        for (uint32_t nth = 1; nth <= changes; nth++) {
            SCOPED_TRACE(std::string(error == EIO ? "EIO" : "ENOSPC") + " at disk change " + std::to_string(nth));
            write_file(folder / "QVX.DB", data);
            write_file(folder / "QVX.IDX", index);
            fs::remove_all(folder / "backup");
            host_fault_fail_at(nth, error);
            const RUN_RESULT repaired = run({"repair", "qvx"});
            host_fault_clear();
            EXPECT_NE(repaired.err.find(error == EIO ? "input/output error" : "no space left on device"),
                      std::string::npos)
                << repaired.err;
            if (repaired.err.find("trivia-db: warning: no copy for undo is kept") != std::string::npos) {
                EXPECT_EQ(repaired.status, 0) << repaired.out << repaired.err;
                EXPECT_EQ(read_file(folder / "QVX.DB"), repaired_data);
                if (HasFailure()) return;
                continue;
            }
            EXPECT_EQ(repaired.status, 1) << repaired.out << repaired.err;
            EXPECT_EQ(read_file(folder / "QVX.DB"), data);
            EXPECT_EQ(read_file(folder / "QVX.IDX"), index);
            EXPECT_FALSE(fs::exists(folder / "QVX.JNL"));
            std::error_code none;
            for (const auto& entry : fs::recursive_directory_iterator(folder / "backup", none)) {
                if (entry.is_directory()) continue;
                const std::string name = entry.path().filename().string();
                EXPECT_EQ(read_file(entry.path()), name == "QVX.DB" ? data : index) << entry.path();
            }
            if (HasFailure()) return;
        }
    }
    write_file(folder / "QVX.DB", data);
    write_file(folder / "QVX.IDX", index);
    fs::remove_all(folder / "backup");
    EXPECT_EQ(changes_of_repair(), changes);
    EXPECT_EQ(read_file(folder / "QVX.DB"), repaired_data);
}

}  // namespace
