#pragma once
// A one-line progress bar for long imports, redrawn in place with a carriage
// return. It only draws when given a stream and enough work to be worth it.
#include <cstdint>
#include <ostream>
#include <string>

struct PROGRESS {
    std::ostream* out;  // null: draws nothing
    std::string label;
    uint64_t total;
    int shown_percent;  // -1 before the first drawing
};

constexpr uint64_t PROGRESS_MIN_ROWS = 1000;

// `out` null, or fewer than PROGRESS_MIN_ROWS steps, makes a silent bar.
PROGRESS progress_start(std::ostream* out, const std::string& label, uint64_t total);
// Redraws the bar when the whole percentage has changed.
void progress_step(PROGRESS& bar, uint64_t done);
// Ends the bar's line.
void progress_finish(PROGRESS& bar);
