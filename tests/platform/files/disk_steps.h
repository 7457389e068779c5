#pragma once
// The disk changes of a host trace (host_trace_stop) as steps a test can
// compare: "write QVX.JNL", "sync folder" (the folder given, whose sync it
// is), "rename QVX.JNL" (the file moved), a run of the same step written
// once.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/host_io.h"

inline std::vector<std::string> disk_steps(const std::vector<HOST_CHANGE>& changes, const std::filesystem::path& folder) {
    std::vector<std::string> steps;
    for (const HOST_CHANGE& change : changes) {
        const char* kind = change.kind == HOST_CHANGE_WRITE      ? "write"
                           : change.kind == HOST_CHANGE_SYNC     ? "sync"
                           : change.kind == HOST_CHANGE_TRUNCATE ? "truncate"
                           : change.kind == HOST_CHANGE_RENAME   ? "rename"
                                                                 : "delete";
        const std::string file =
            change.path == folder.string() ? "folder" : std::filesystem::path(change.path).filename().string();
        const std::string step = std::string(kind) + " " + file;
        if (steps.empty() || steps.back() != step) steps.push_back(step);
    }
    return steps;
}
