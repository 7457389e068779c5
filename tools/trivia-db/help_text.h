#pragma once
// The help that CLI11 lays out, made to fit a terminal of 80 columns: its
// long lines are word-wrapped, an option's description continuing under
// itself.
#include <cstddef>
#include <string>

constexpr size_t HELP_WIDTH = 80;

// `help` with every line longer than `width` wrapped at spaces. A
// continuation starts at the column where the line's description starts
// (after an option's name and the blanks that follow it), else at the
// line's own indentation. A line whose words cannot fit stays as it is.
std::string fitted_help(const std::string& help, size_t width = HELP_WIDTH);
