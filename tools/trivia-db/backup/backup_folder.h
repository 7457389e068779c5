#pragma once
// Folders of copies of the tables' files, named after the date and time they
// were made ("20261218-153012"), and the copies in them, written through the
// platform's host calls and synced, so that a copy is on the disk before the
// files it keeps are changed.
#include <cstddef>
#include <cstdint>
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

// Writes `size` bytes into a new file `name` in `folder` and syncs it, and the
// folder's entry for it. "" or why not ("QVX.DB: no space left on device").
std::string write_backup_copy(const std::string& folder, const std::string& name, const uint8_t* bytes,
                              size_t size);

// The folder under the data folder where repair and backup put their copies.
std::string default_backup_parent(const std::string& data_folder);
