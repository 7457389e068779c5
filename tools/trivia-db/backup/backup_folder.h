#pragma once
// Folders of copies of the tables' files, named after the date and time they
// were made ("20261218-153012"), and the copies in them, written through the
// platform's host calls and synced with the folders that name them, so that
// a copy is on the disk before the files it keeps are changed. Folders get
// the user's umask; a copy gets the permissions of its original, so that a
// backup lets no one read or write what the tables kept from them.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Makes a new folder under `parent` (made too when missing), named after the
// local date and time, with "-2", "-3" ... added when that name is taken.
// "" with the folder's path in `made`, or why it cannot be made.
std::string make_backup_folder(const std::string& parent, std::string& made);

// The local date and time as backup folders are named: "20261218-153012".
std::string backup_stamp_now();

// As make_backup_folder, with the name `name` ("-2", "-3" ... added when it
// is taken).
std::string make_named_backup_folder(const std::string& parent, const std::string& name, std::string& made);

// Writes `size` bytes into a new file `name` in `folder` with the permission
// bits `mode`, and syncs it and the folder's entry for it. "" or why not
// ("QVX.DB: no space left on device"); a copy that cannot be written whole
// is removed again.
std::string write_backup_copy(const std::string& folder, const std::string& name, const uint8_t* bytes,
                              size_t size, mode_t mode);

// Puts the `size` bytes at `offset` of what is copied into `buffer`: "" or
// why they cannot be had.
using COPY_READER = std::function<std::string(uint64_t offset, uint8_t* buffer, size_t size)>;

// As write_backup_copy, with the `size` bytes read a piece at a time from
// `read`; its fault is the copy's.
std::string write_backup_copy_from(const std::string& folder, const std::string& name, uint64_t size, mode_t mode,
                                   const COPY_READER& read);

// Removes the folder if nothing is in it (a backup none of whose copies
// could be written): true when it is gone.
bool remove_empty_backup_folder(const std::string& folder);

// The folder under the data folder where repair and backup put their copies.
std::string default_backup_parent(const std::string& data_folder);
