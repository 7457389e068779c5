#pragma once
// Folders of the four tables, filled once per benchmark program and removed
// at its exit: made without journal and syncs, since making them is not
// what is measured.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A new empty folder under the temporary directory, named NAME-XXXXXX.
std::filesystem::path fresh_folder(const std::string& name);

// Sets the field values (in qvx field order) of standard question n, 1 to
// the count; `values` holds those of question n - 1 before.
using QUESTION_MAKER = std::function<void(int64_t n, std::vector<std::string>& values)>;

// The folder of `name` and `count`: the four tables created as the
// editor's initialisation creates them (with the default configuration
// record), and `count` standard questions in qvx as `make` makes them.
// Made on the first call, the same folder after.
const std::filesystem::path& filled_tables(const std::string& name, int64_t count, const QUESTION_MAKER& make);
