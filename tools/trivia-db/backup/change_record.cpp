/*
 * Turns a change record into lines of words and back. Writing builds the whole text in memory and
 * hands it to write_backup_copy, so a record that cannot be written whole is removed again.
 * Reading goes line by line and gives up at the first line it cannot take. Both directions share
 * the first line and the kind words, so a change of format must be made on both sides.
 */
#include "tools/trivia-db/backup/change_record.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/trivia-db/backup/backup_folder.h"

namespace {

constexpr const char* FIRST_LINE = "trivia-db change 2";
// Indexed by a table's kind of copy, so the order must follow the values of COPY_OF_FILES and
// COPY_BY_JOURNAL.
constexpr const char* KIND_WORDS[] = {"files", "journal"};

std::string file_text(const std::string& name, const FILE_FINGERPRINT& file) {
    // Still three words, as for a file that exists, so that the words after it keep their places.
    if (!file.exists) return name + " - -";
    return name + " " + std::to_string(file.size) + " " + std::to_string(file.modified);
}

bool read_file_text(std::istringstream& words, std::string& name, FILE_FINGERPRINT& file) {
    std::string size, modified;
    if (!(words >> name >> size >> modified)) return false;
    if (size == "-" && modified == "-") {
        file = {false, 0, 0};
        return true;
    }
    char* end = nullptr;
    const unsigned long long bytes = std::strtoull(size.c_str(), &end, 10);
    // A lone "-" stops the parse at its first character and is refused here, as are "12x" and
    // 4294967296, which is one more than the 32-bit size can hold.
    if (size.empty() || *end != '\0' || bytes > UINT32_MAX) return false;
    const long long nanoseconds = std::strtoll(modified.c_str(), &end, 10);
    if (modified.empty() || *end != '\0') return false;
    file = {true, static_cast<uint32_t>(bytes), nanoseconds};
    return true;
}

}  // namespace

std::string write_change_record(const std::string& folder, const CHANGE_RECORD& record, mode_t mode) {
    std::string text = std::string(FIRST_LINE) + "\ncommand " + record.command + "\nmade " +
                       std::to_string(record.made) + "\n";
    for (const TABLE_FINGERPRINT& table : record.after)
        text += "table " + table.table + " " + KIND_WORDS[table.copy] + " " + file_text(table.data_name, table.data) + " " +
                file_text(table.index_name, table.index) + "\n";
    return write_backup_copy(folder, CHANGE_RECORD_NAME, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                             mode);
}

bool read_change_record(const std::string& folder, CHANGE_RECORD& record) {
    std::ifstream in(std::filesystem::path(folder) / CHANGE_RECORD_NAME, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line != FIRST_LINE) return false;
    // Cleared only once the first line matches; a later false can leave the record partly filled.
    record = CHANGE_RECORD{};
    bool made = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "command") {
            words >> record.command;
        } else if (key == "made") {
            made = static_cast<bool>(words >> record.made);
        } else if (key == "table") {
            TABLE_FINGERPRINT table;
            std::string kind;
            if (!(words >> table.table >> kind) || (kind != KIND_WORDS[COPY_OF_FILES] && kind != KIND_WORDS[COPY_BY_JOURNAL]))
                return false;
            table.copy = kind == KIND_WORDS[COPY_BY_JOURNAL] ? COPY_BY_JOURNAL : COPY_OF_FILES;
            if (!read_file_text(words, table.data_name, table.data) ||
                !read_file_text(words, table.index_name, table.index))
                return false;
            record.after.push_back(std::move(table));
        } else {
            return false;
        }
    }
    // A record without tables passes, but one without a time or a command does not.
    return made && !record.command.empty();
}
