#pragma once
// Putting a journal's original bytes back: the playback of a journal found
// when a table is opened (dos_recover, journal_playback.cpp) and the undo of
// a transaction that does not commit (dos_journal.cpp). Internal to the file
// layer.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/journal_format.h"

// Reads the whole file at `fd` into `bytes`. 0, or -1 with the host error in
// host_last_error().
int journal_read_whole(int fd, std::vector<uint8_t>* bytes);
// Writes the original bytes of every journalled page back into the files
// (fds[i] is file i of the journal, -1 to leave it alone; paths[i] names it
// for errors), then gives each its original length (a file that did not
// exist is deleted) and syncs it. 0, or -1 with the error kept; the files
// may then be partly restored and the journal must stay.
int journal_restore(const JOURNAL_CONTENTS& journal, const std::vector<int>& fds, const std::vector<std::string>& paths);
