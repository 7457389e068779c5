/*
 * Helpers that restore_tables calls around putting the copies back. The tables are matched by
 * position: copies[i], held[i] and restored[i] must all mean the same table, so none of these
 * lists may be reordered or thinned out on its own.
 */
#include "tools/trivia-db/backup/restore_steps.h"

#include "platform/ascii_case.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/wording.h"

bool restores_table(const std::vector<std::string>& only, const std::string& name) {
    if (only.empty()) return true;
    for (const std::string& wanted : only)
        if (ascii_same_ignoring_case(wanted, name)) return true;
    return false;
}

int check_wanted_copies(const std::vector<std::string>& only, const std::vector<HELD_TABLE>& copies,
                        const std::string& backup, std::ostream& err) {
    int status = EXIT_OK;
    for (const std::string& wanted : only) {
        bool held = false;
        for (const HELD_TABLE& copy : copies) held = held || ascii_same_ignoring_case(copy.table, wanted);
        // Goes on after a missing table, so that one run names each table the backup lacks.
        if (held) continue;
        err << "trivia-db: " << shown_path(backup) << " holds no copy of " << wanted << "\n";
        status = EXIT_FAILED;
    }
    return status;
}

AUTO_COPY keep_held_tables(const std::string& command, const std::vector<HELD_TABLE>& copies,
                           const std::vector<DBFILES>& held, std::ostream& err) {
    AUTO_COPY kept = auto_copy_begin(command);
    for (size_t i = 0; i < copies.size(); i++) auto_copy_keep_held(kept, held[i], copies[i].table, err);
    return kept;
}

void note_restored_tables(AUTO_COPY& kept, const std::vector<std::string>& restored,
                          const std::vector<DBFILES>& held, std::ostream& err) {
    // The index holds because put_back works in the order of `held` and stops at its first
    // failure: two names restored are held[0] and held[1].
    for (size_t i = 0; i < restored.size(); i++) auto_copy_changed(kept, restored[i], held[i].paths[DB_DATA_FILE], err);
}
