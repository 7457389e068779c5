#pragma once
// What restore does besides checking copies and putting them back: the
// tables chosen with --table, and the automatic copy of the tables as they
// were before (auto_copy.h).
#include <ostream>
#include <string>
#include <vector>

#include "tablestore/db.h"
#include "tools/trivia-db/backup/auto_copy.h"
#include "tools/trivia-db/backup/table_copies.h"

// Whether the table `name` is to be put back: `only` names it (case
// ignored), or is empty.
bool restores_table(const std::vector<std::string>& only, const std::string& name);

// EXIT_OK when the backup holds a copy of every table of `only`; else says
// which it lacks.
int check_wanted_copies(const std::vector<std::string>& only, const std::vector<HELD_TABLE>& copies,
                        const std::string& backup, std::ostream& err);

// The automatic copy of `command`, with the held tables (held[i] holds the
// table of copies[i]) kept as they are.
AUTO_COPY keep_held_tables(const std::string& command, const std::vector<HELD_TABLE>& copies,
                           const std::vector<DBFILES>& held, std::ostream& err);

// Notes the tables put back (the first restored.size() of `held`) as they
// are now.
void note_restored_tables(AUTO_COPY& kept, const std::vector<std::string>& restored,
                          const std::vector<DBFILES>& held, std::ostream& err);
