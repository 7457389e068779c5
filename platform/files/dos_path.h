#pragma once
// Resolution of DOS paths on drive C: to host paths (see dos_file.h for the
// rules). Module state: the host directory of the drive and its current
// directory, as the host names of its components.
#include <string>
#include <vector>

enum DOS_PATH_USE {
    DOS_PATH_EXISTING,  // the last component must exist
    DOS_PATH_CREATE,    // the last component is reused when it exists in any case, else upper-cased
};

// The host path of the file named by `dos_path`: 0, or the errno of the
// failure. ENOENT when the path names another drive, climbs above the root,
// has an empty component, names no file, or passes through a directory that
// does not exist; the host's error when a directory on the way cannot be
// listed or looked at, which never reads as a name that is not there.
int dos_path_resolve_file(const char* dos_path, DOS_PATH_USE use, std::string* host_path);
// The host components of the directory named by `dos_path` (empty for the
// root); 0, or an errno as above (ENOENT also when it is not a directory).
int dos_path_resolve_directory(const char* dos_path, std::vector<std::string>* components);

// The last component of a host path: the file's name as the disk has it.
std::string dos_path_last_component(const std::string& host_path);
// The last component of a DOS path in upper case: the file's DOS name
// ("QVX.DB" for "c:\data\qvx.db").
std::string dos_path_name(const char* dos_path);

// The drive's host directory, fixed at first use to the process's working
// directory unless set before.
const std::string& dos_path_drive_root();
bool dos_path_set_drive_root(const char* host_directory);
const std::vector<std::string>& dos_path_current_directory();
void dos_path_set_current_directory(const std::vector<std::string>& components);
