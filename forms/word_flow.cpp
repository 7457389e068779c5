// Breaking lines between words: one pass from the line that ran over to the
// flow's last line.
#include "forms/word_flow.h"

#include <algorithm>

namespace {

// Where text of more than width characters breaks: after the last blank
// that leaves a non-empty first part within width, else (one long word) at
// width itself.
struct BREAK {
    size_t keep;    // characters that stay (trailing blanks left out)
    size_t resume;  // where the rest starts (leading blanks left out)
};

BREAK break_of(const std::string& text, size_t width) {
    for (size_t b = width; b > 0; --b) {
        if (text[b] != ' ') continue;
        size_t keep = b;
        while (keep > 0 && text[keep - 1] == ' ') --keep;
        if (keep == 0) break;
        size_t resume = b;
        while (resume < text.size() && text[resume] == ' ') ++resume;
        return {keep, resume};
    }
    return {width, width};
}

}  // namespace

bool flow_words(WORD_FLOW* flow, size_t split, const std::string& more) {
    std::vector<std::string> lines = flow->lines;
    // A line filled by typing stands for the character typed next: one
    // stand-in goes where it would, is flowed with the text and taken out
    // again where it lands, which is where the cursor goes.
    const bool typed = more.empty();
    std::string carried = lines[0].substr(0, split) + (typed ? std::string(1, '\x01') : more) + lines[0].substr(split);
    size_t cursor = split + (typed ? 0 : more.size());
    bool cursor_placed = false;
    size_t i = 0;
    for (; i < lines.size() && !carried.empty(); ++i) {
        std::string text = carried;
        if (i > 0 && !lines[i].empty()) text += (text.back() == ' ' || lines[i][0] == ' ' ? "" : " ") + lines[i];
        const size_t width = flow->widths[i];
        if (text.size() <= width) {
            lines[i] = text;
            carried.clear();
        } else {
            const BREAK at = break_of(text, width);
            lines[i] = text.substr(0, at.keep);
            carried = text.substr(at.resume);
            // A cursor past what stays goes on with the rest; so does one
            // right at a cut inside a word.
            if (!cursor_placed && (cursor > at.keep || (cursor == at.keep && at.keep == at.resume))) {
                cursor = cursor >= at.resume ? cursor - at.resume : 0;
                continue;
            }
        }
        if (!cursor_placed) {
            flow->cursor_line = i;
            flow->cursor_pos = std::min(cursor, lines[i].size());
            cursor_placed = true;
        }
    }
    if (!carried.empty() || !cursor_placed) return false;
    if (typed) lines[flow->cursor_line].erase(flow->cursor_pos, 1);
    flow->lines = lines;
    // A cursor after the last cell of a full line stands at the start of
    // the next one, or on that last cell when there is none.
    if (flow->cursor_pos >= flow->widths[flow->cursor_line]) {
        if (flow->cursor_line + 1 < lines.size()) {
            ++flow->cursor_line;
            flow->cursor_pos = 0;
        } else {
            flow->cursor_pos = flow->widths[flow->cursor_line] - 1;
        }
    }
    return true;
}
