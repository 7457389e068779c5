#pragma once
// Between the decoder's paste brackets, keeps the pasted characters together
// so that a paste reaches the keyboard buffer as one KEY_WORD_PASTE word with
// its text, in its place among the keys typed around it. Keys outside a
// paste pass as they are. A paste keeps only the characters that can be
// typed into a field and its line ends (CR, LF), which the field turns into
// spaces: other control characters and keys that type nothing (cursor and
// function keys, Alt combinations) are dropped, and so is everything after
// the first PASTE_TEXT_LIMIT characters.
#include <cstdint>
#include <string>

struct PASTE_COLLECTOR {
    bool open = false;  // a start bracket came and its end has not
    std::string text;   // code page 437
};

// Takes the next decoded key. With `deliver` false (the screen is hidden),
// the keys and the pastes that end here are dropped instead.
void paste_collector_take(PASTE_COLLECTOR* collector, uint16_t key, bool deliver);
// Ends an open paste whose end bracket never came, as if it had come now.
void paste_collector_end(PASTE_COLLECTOR* collector, bool deliver);
