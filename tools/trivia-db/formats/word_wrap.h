#pragma once
// Cutting a text into lines at its spaces, and joining lines back into one
// text: how a question written as one text fills the question form's lines
// of 60, and how help texts fit a terminal of 80 columns.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// `text` without the spaces before and after it.
std::string_view without_blanks(std::string_view text);

// Cuts `text` into lines of at most `width` characters, each as long as it
// can be, breaking only at spaces; the spaces at a break, and those before
// and after the whole text, are dropped. A text of nothing but spaces gives
// no lines. Returns the first word longer than `width` (then `lines` holds
// only what came before it), or an empty view when every word fits.
std::string_view wrap_words(std::string_view text, size_t width, std::vector<std::string>& lines);

// The lines joined into one text with a space between them; blanks around
// each line are dropped and empty lines skipped, so the lines of 59 blanks
// that the editor stores for an untouched hint join to "".
std::string joined_lines(const std::vector<std::string_view>& lines);
