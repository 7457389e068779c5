#pragma once
// The question numbers of an import against each other and against the
// table: a number is given to one question only.
#include "tablestore/db.h"
#include "tools/trivia-db/import/import_rows.h"

// Refuses the records whose number an earlier row of the file gives, or a
// question of the table holds already. With `replace`, a record whose number
// one question holds is marked to replace that question instead, and one
// whose number more than one question holds is refused (the editor allows
// shared numbers; which of them to replace cannot be told). A record that
// adds a question is refused for the faults of the fields its row left out
// (RECORD_FACTS::faults_if_added). Refused records leave `prepared`, their
// refusals join it in line order. 1, or -1 when the table cannot be read
// (db_errno says why).
int check_import_numbers(DBTABLE* table, DBINDEX* number_index, bool replace, PREPARED_ROWS& prepared);
