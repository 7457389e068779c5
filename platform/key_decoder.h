#pragma once
// Decoding of the bytes a terminal sends for keys into BIOS key words. Pure:
// no terminal is involved, so it is tested with literal byte strings.
//
// Understood: xterm and VTE (CSI A-D/H/F, SS3 P-S, CSI 15~-24~, CSI 1;5C
// modifiers), tmux and screen (CSI 1~/4~ for Home/End), rxvt (CSI 7~/8~,
// SS3 a-d for Ctrl-arrows, the ^ $ @ finals), the Linux console (CSI [A-[E
// for F1-F5), application keypad (SS3 M j-y), ESC + key as Alt, and UTF-8
// characters that code page 437 has. Anything else is dropped, never passed on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A lone ESC is the Esc key only when nothing follows it within this time.
constexpr int KEY_ESCAPE_TIMEOUT_MS = 25;

struct KEY_DECODER {
    std::string pending;  // the start of a sequence still incomplete
};

// Decodes `bytes` after what is pending, appending each complete key to
// `keys`; an incomplete sequence at the end stays pending.
void key_decoder_feed(KEY_DECODER* decoder, const uint8_t* bytes, size_t count, std::vector<uint16_t>* keys);
// Nothing more arrived within the escape timeout: the pending bytes are
// decoded as they stand (ESC alone is Esc, ESC O is Alt-O).
void key_decoder_timeout(KEY_DECODER* decoder, std::vector<uint16_t>* keys);
bool key_decoder_pending(const KEY_DECODER* decoder);
