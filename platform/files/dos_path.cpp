#include "platform/files/dos_path.h"
#include "platform/ascii_case.h"
#include "platform/files/host_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

struct DOS_DRIVE {
    bool root_known = false;
    std::string root;
    std::vector<std::string> current;
};

static DOS_DRIVE drive_c;

const std::string& dos_path_drive_root() {
    if (!drive_c.root_known) {
        char buffer[PATH_MAX];
        drive_c.root = getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".";
        drive_c.root_known = true;
    }
    return drive_c.root;
}

// 0 when the host path is a directory, ENOENT when it is none (or nothing),
// or the host's error when it cannot be looked at.
static int directory_check(const std::string& host_path) {
    struct stat info{};
    if (stat(host_path.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR ? ENOENT : errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOENT;
}

bool dos_path_set_drive_root(const char* host_directory) {
    char resolved[PATH_MAX];
    if (host_directory == nullptr || realpath(host_directory, resolved) == nullptr || directory_check(resolved) != 0)
        return false;
    drive_c.root = resolved;
    drive_c.root_known = true;
    drive_c.current.clear();
    return true;
}

const std::vector<std::string>& dos_path_current_directory() { return drive_c.current; }

void dos_path_set_current_directory(const std::vector<std::string>& components) { drive_c.current = components; }

static std::string host_path_of(const std::vector<std::string>& components) {
    std::string path = dos_path_drive_root();
    for (const std::string& name : components) path += "/" + name;
    return path;
}

// The host name in `directory` that matches `name` without regard to case:
// the exact name when present, else the first match in byte order. 0,
// ENOENT when none matches, or the host's error when the directory cannot
// be listed.
static int find_host_name(const std::string& directory, const std::string& name, std::string* found) {
    std::vector<std::string> names;
    if (host_list_directory(directory.c_str(), &names) != 0) return host_last_error();
    bool any = false;
    for (const std::string& entry : names) {
        if (!ascii_same_ignoring_case(entry, name)) continue;
        if (entry == name) {
            *found = name;
            return 0;
        }
        if (!any || entry < *found) *found = entry;
        any = true;
    }
    return any ? 0 : ENOENT;
}

// Splits a DOS path into the directory it starts from (the root or the
// current directory) and its components. False for another drive or an
// empty component; the final component may be empty only for a path that is
// just a drive and/or a root ("C:", "\").
static bool split_dos_path(const char* dos_path, std::vector<std::string>* start, std::vector<std::string>* parts) {
    if (dos_path == nullptr) return false;
    const char* p = dos_path;
    if (p[0] != 0 && p[1] == ':') {
        if (p[0] != 'C' && p[0] != 'c') return false;
        p += 2;
    }
    bool absolute = *p == '\\' || *p == '/';
    if (absolute) ++p;
    *start = absolute ? std::vector<std::string>{} : drive_c.current;
    parts->clear();
    if (*p == 0) return true;
    std::string part;
    for (;; ++p) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (part.empty()) return false;
            parts->push_back(part);
            part.clear();
            if (*p == 0) return true;
        } else {
            part.push_back(*p);
        }
    }
}

// Walks `parts` from `directory`, matching each existing directory. 0 or an
// errno.
static int walk(std::vector<std::string>* directory, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            if (directory->empty()) return ENOENT;
            directory->pop_back();
            continue;
        }
        std::string host_name;
        if (const int error = find_host_name(host_path_of(*directory), part, &host_name)) return error;
        directory->push_back(host_name);
        if (const int error = directory_check(host_path_of(*directory))) return error;
    }
    return 0;
}

int dos_path_resolve_file(const char* dos_path, DOS_PATH_USE use, std::string* host_path) {
    std::vector<std::string> directory, parts;
    if (!split_dos_path(dos_path, &directory, &parts) || parts.empty()) return ENOENT;
    std::string name = parts.back();
    parts.pop_back();
    if (name == "." || name == "..") return ENOENT;
    if (const int error = walk(&directory, parts)) return error;
    std::string host_directory = host_path_of(directory);
    std::string host_name;
    const int looked_up = find_host_name(host_directory, name, &host_name);
    if (looked_up != 0 && (looked_up != ENOENT || use == DOS_PATH_EXISTING)) return looked_up;
    if (looked_up == ENOENT) host_name = ascii_upper_copy(name);
    *host_path = host_directory + "/" + host_name;
    return 0;
}

int dos_path_resolve_directory(const char* dos_path, std::vector<std::string>* components) {
    std::vector<std::string> directory, parts;
    if (!split_dos_path(dos_path, &directory, &parts)) return ENOENT;
    if (const int error = walk(&directory, parts)) return error;
    *components = directory;
    return 0;
}

std::string dos_path_last_component(const std::string& host_path) {
    const size_t slash = host_path.rfind('/');
    return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

std::string dos_path_name(const char* dos_path) {
    const std::string path(dos_path);
    const size_t separator = path.find_last_of("\\/:");
    return ascii_upper_copy(separator == std::string::npos ? path : path.substr(separator + 1));
}
