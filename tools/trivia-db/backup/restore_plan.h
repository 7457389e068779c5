#pragma once
// What restore puts back, and how: `trivia-db restore` and `trivia-db undo`
// both put tables back from a folder of copies.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tablestore/db.h"

struct RESTORE_PLAN {
    std::string backup_folder;
    std::string data_folder;
    std::vector<std::string> tables;  // only these; empty: every table the folder holds
    std::string command;              // "restore" or "undo": the name of the copy kept before
    // Runs once every table to put back is held exclusively (`held`, in the
    // order of `tables` or of the four tables), before anything is put back:
    // an exit status, EXIT_OK to go on. May be empty.
    std::function<int(const std::vector<DBFILES>& held)> before_put_back = {};
    // Puts a table back over a live data file that holds no table (one that
    // is no table file is refused otherwise).
    bool force = false;
};

// Checks every copy to put back, holds their tables, makes sure that each
// live data file holds a table (unless `force`), keeps the automatic copy
// (auto_copy.h) and puts each table back as one transaction, then checks
// the tables. The exit status.
int restore_tables(const RESTORE_PLAN& plan, std::ostream& out, std::ostream& err);
