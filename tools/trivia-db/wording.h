#pragma once
// Words that the commands' messages share.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// "1 question", "2 questions": the count and the noun in its right number.
std::string counted(size_t count, std::string_view singular, std::string_view plural);

// Problems, refused rows and warnings are listed up to this many; a count
// says how many more there are.
constexpr size_t LISTED_AT_MOST = 100;

// "1040", "1040 and 2210", "1040, 2210 and 3000".
std::string offsets_text(const std::vector<uint32_t>& offsets);

// A host path or file name as a message shows it: control characters, and
// bytes that are not UTF-8, written as \xNN, so that a name cannot drive the
// terminal it is shown on.
std::string shown_path(std::string_view path);
// The same for text of several lines, which keep their line ends.
std::string shown_lines(std::string_view text);

// What strerror says of a host error, starting in lower case ("no space
// left on device"), to follow a file name.
std::string error_reason(int error);

// What to run for a damaged table: "run: trivia-db repair qvx".
std::string repair_advice(const std::string& table);

// "qvx", "qvx and advanced", "userfile, config and qvx" (none: "").
std::string listed_in_words(const std::vector<std::string>& items);
