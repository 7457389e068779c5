#include "platform/files/dos_path.h"
#include "platform/ascii_case.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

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

static bool is_directory(const std::string& host_path) {
    struct stat info{};
    return stat(host_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool dos_path_set_drive_root(const char* host_directory) {
    char resolved[PATH_MAX];
    if (host_directory == nullptr || realpath(host_directory, resolved) == nullptr || !is_directory(resolved))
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
// the exact name when present, else the first match in byte order. False
// when none matches.
static bool find_host_name(const std::string& directory, const std::string& name, std::string* found) {
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return false;
    bool any = false, exact = false;
    while (dirent* entry = readdir(dir)) {
        if (!ascii_same_ignoring_case(entry->d_name, name)) continue;
        if (name == entry->d_name) {
            *found = name;
            exact = true;
        } else if (!exact && (!any || std::strcmp(entry->d_name, found->c_str()) < 0)) {
            *found = entry->d_name;
        }
        any = true;
    }
    closedir(dir);
    return any;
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

// Walks `parts` from `directory`, matching each existing directory.
static bool walk(std::vector<std::string>* directory, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            if (directory->empty()) return false;
            directory->pop_back();
            continue;
        }
        std::string host_name;
        if (!find_host_name(host_path_of(*directory), part, &host_name)) return false;
        directory->push_back(host_name);
        if (!is_directory(host_path_of(*directory))) return false;
    }
    return true;
}

bool dos_path_resolve_file(const char* dos_path, DOS_PATH_USE use, std::string* host_path) {
    std::vector<std::string> directory, parts;
    if (!split_dos_path(dos_path, &directory, &parts) || parts.empty()) return false;
    std::string name = parts.back();
    parts.pop_back();
    if (name == "." || name == ".." || !walk(&directory, parts)) return false;
    std::string host_directory = host_path_of(directory);
    std::string host_name;
    if (!find_host_name(host_directory, name, &host_name)) {
        if (use == DOS_PATH_EXISTING) return false;
        host_name = ascii_upper_copy(name);
    }
    *host_path = host_directory + "/" + host_name;
    return true;
}

bool dos_path_resolve_directory(const char* dos_path, std::vector<std::string>* components) {
    std::vector<std::string> directory, parts;
    if (!split_dos_path(dos_path, &directory, &parts) || !walk(&directory, parts)) return false;
    *components = directory;
    return true;
}

std::string dos_path_last_component(const std::string& host_path) {
    const size_t slash = host_path.rfind('/');
    return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}
