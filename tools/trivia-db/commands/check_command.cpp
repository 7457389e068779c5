/*
 * Prints a health line for each named table, or for every schema table when none is named,
 * followed by its warnings. Opened and unopened tables both end in a TABLE_HEALTH, so one path
 * reports them. Warnings alone leave the exit status as it is; a state other than SOUND fails the
 * command.
 */
#include "platform/files/dos_file.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/table_health.h"

int check_command(const std::vector<std::string>& tables, std::ostream& out, std::ostream& err) {
    std::vector<std::string> names = tables;
    if (names.empty()) {
        for (const TABLE_SCHEMA* schema : all_tables) names.emplace_back(schema->name);
    }
    int status = EXIT_OK;
    for (const std::string& name : names) {
        dos_error_clear();
        DBTABLE* table = db_open_table_for_reading(name.c_str());
        if (table != nullptr && table->recovered) err << recovery_note(name);
        const TABLE_HEALTH health = table != nullptr ? check_table_health(table, name) : unopened_table_health(name);
        if (table != nullptr) db_close_table(table);
        out << name << ": " << health_text(health, name) << "\n";
        for (const std::string& warning : health.warnings) out << name << ": warning: " << warning << "\n";
        if (health.state != HEALTH::SOUND) status = EXIT_FAILED;
    }
    return status;
}
