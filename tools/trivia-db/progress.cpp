/*
 * Draws a progress bar on one line and writes only when the whole percentage moves, so a long
 * import does not flush the stream for every row.
 */
#include "tools/trivia-db/progress.h"

namespace {

constexpr int BAR_WIDTH = 40;

}  // namespace

PROGRESS progress_start(std::ostream* out, const std::string& label, uint64_t total) {
    return {total >= PROGRESS_MIN_ROWS ? out : nullptr, label, total, -1};
}

void progress_step(PROGRESS& bar, uint64_t done) {
    if (bar.out == nullptr) return;
    const int percent = static_cast<int>(done * 100 / bar.total);
    if (percent == bar.shown_percent) return;
    bar.shown_percent = percent;
    // At 33 percent this gives 33 * 40 / 100 = 13 marks and leaves 27 blanks.
    const int filled = percent * BAR_WIDTH / 100;
    *bar.out << '\r' << bar.label << " [" << std::string(filled, '#')
             << std::string(BAR_WIDTH - filled, ' ') << "] " << percent << "% " << done << '/'
             << bar.total << std::flush;
}

void progress_finish(PROGRESS& bar) {
    if (bar.out == nullptr || bar.shown_percent < 0) return;
    *bar.out << '\n' << std::flush;
}
