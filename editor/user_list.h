#pragma once
// The list of players for the user editor: pages of twenty records of
// `userfile` in "Number" order, each row "usernum, username, question,
// points", run in a list control until Enter on a row or Esc on the last page.
#include <string>

#include "tablestore/db.h"

enum USER_LIST_RESULT {
    USER_LIST_CHOSEN,  // a row was chosen; its usernum is in *key
    USER_LIST_DONE,    // Esc on the last page
    USER_LIST_FAILED,  // the list could not start; the error has been shown
};

// Moves the index over the whole table from its first record.
USER_LIST_RESULT user_list_choose(DBTABLE* userfile, DBINDEX* index, std::string* key);
