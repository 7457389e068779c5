#pragma once
// Text that runs past the end of a line goes on in the lines after it, as a
// text editor breaks lines: between words, a word too long for a line cut
// where the line ends. The lines of a flow (a question's five lines, its
// two hints) are separate fields of a form; this is the pure part, on
// texts.
#include <cstddef>
#include <string>
#include <vector>

struct WORD_FLOW {
    std::vector<std::string> lines;  // the flow's lines, from the one that ran over on
    std::vector<size_t> widths;      // the most characters each line holds
    // Where the cursor ends: the line (an index into lines) and the place in it.
    size_t cursor_line = 0;
    size_t cursor_pos = 0;
};

// lines[0] ran over: `more` (the rest of a paste) goes in at `split`, or,
// when `more` is empty, the line filled as the operator typed and the word
// being typed goes on. Each line that is too long breaks after its last
// blank within the width (a word longer than a line is cut at the width),
// passing what follows to the front of the next line. The cursor ends
// after `more`, or where the next typed character goes. When the flow's
// last line would have to drop anything, nothing changes and the result is
// false: a caller with a paste tries again with less of it. Lines never
// hold the character 0x01 (no form field takes a control character).
bool flow_words(WORD_FLOW* flow, size_t split, const std::string& more);
