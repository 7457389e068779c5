// trivia-db duplicates: the questions that are there more than once, within
// a question table or across both, each group on one line with its numbers
// and the first line of its first question.
#include "platform/files/dos_file.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/curate/duplicate_groups.h"
#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/wording.h"

namespace {

// "qvx 12, qvx 40, advanced 7: Which planet is the largest?"
std::string group_line(const DUPLICATE_GROUP& group, const std::vector<SEARCHED_TABLE>& tables) {
    std::string line;
    for (const DUPLICATE_MEMBER& member : group.members) {
        if (!line.empty()) line += ", ";
        line += tables[member.table].name + " " + shown_number_text(member.stored);
    }
    return line + ": " + cp437_to_utf8(group.members.front().first_line);
}

void close_all(std::vector<SEARCHED_TABLE>& tables) {
    for (SEARCHED_TABLE& searched : tables) db_close_table(searched.table);
    tables.clear();
}

}  // namespace

int duplicates_command(const std::string& table_name, std::ostream& out, std::ostream& err) {
    std::vector<std::string> names = {qvx_schema.name, advanced_schema.name};
    if (!table_name.empty()) names = {table_name};
    // Both tables stay open together, so that the groups show one moment.
    std::vector<SEARCHED_TABLE> tables;
    for (const std::string& name : names) {
        DBTABLE* table = open_table_for(name, false, err);
        if (table == nullptr) {
            close_all(tables);
            return EXIT_FAILED;
        }
        tables.push_back({table, name});
    }
    std::vector<DUPLICATE_GROUP> groups;
    dos_error_clear();
    const int rc = find_duplicate_groups(tables, groups);
    if (rc != 1) {
        err << "trivia-db: duplicates: a question cannot be read (" << failure_text(db_errno) << ")\n";
        close_all(tables);
        return EXIT_FAILED;
    }
    size_t questions = 0;
    for (const DUPLICATE_GROUP& group : groups) {
        out << group_line(group, tables) << "\n";
        questions += group.members.size();
    }
    close_all(tables);
    if (groups.empty()) {
        out << "no duplicates\n";
        return EXIT_OK;
    }
    out << counted(questions, "question", "questions") << " in "
        << counted(groups.size(), "group of duplicates", "groups of duplicates") << "\n";
    return EXIT_FAILED;
}
