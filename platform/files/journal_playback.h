#pragma once
// Putting a journal's original bytes back: the playback of a journal found
// when a table is opened (dos_recover, journal_playback.cpp) and the undo of
// a transaction that does not commit (dos_journal.cpp), and the undo of a
// committed change from its kept journal (kept_journal.cpp). Internal to the
// file layer.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/journal_format.h"

struct DOS_TRANSACTION;
struct FILE_STATE;

// A file a transaction covers, and its DOS name as its journal names it.
struct TRANSACTION_FILE_VIEW {
    FILE_STATE* file;
    std::string dos_name;
};
std::vector<TRANSACTION_FILE_VIEW> transaction_files(const DOS_TRANSACTION* transaction);

// Reads the whole file at `fd` into `bytes`. 0, or -1 with the host error in
// host_last_error().
int journal_read_whole(int fd, std::vector<uint8_t>* bytes);
// Writes the original bytes of every journalled page back into the files
// (fds[i] is file i of the journal, -1 to leave it alone; paths[i] names it
// for errors), then gives each its original length (a file that did not
// exist is deleted) and syncs it. 0, or -1 with the error kept; the files
// may then be partly restored and the journal must stay.
int journal_restore(const JOURNAL_CONTENTS& journal, const std::vector<int>& fds, const std::vector<std::string>& paths);
