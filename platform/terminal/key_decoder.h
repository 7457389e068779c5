#pragma once
// Decoding of the bytes a terminal sends for keys into BIOS key words
// (key_codes.h), the bracketed-paste brackets as KEY_WORD_PASTE_START and
// KEY_WORD_PASTE_END. Pure: no terminal is involved, so it is tested with
// literal byte strings.
//
// Understood: xterm and VTE (CSI A-D/H/F, SS3 P-S, CSI 15~-24~, CSI 1;5C
// modifiers), tmux and screen (CSI 1~/4~ for Home/End), rxvt (CSI 7~/8~,
// SS3 a-d for Ctrl-arrows, the ^ $ @ finals), the Linux console (CSI [A-[E
// for F1-F5), application keypad (SS3 M j-y), ESC + key as Alt, and UTF-8
// characters that code page 437 has. Anything else is dropped, never passed on.
//
// Sequences that are not keys are swallowed whole and give no key: any
// complete CSI or SS3 sequence that names no key (device reports, focus
// reports CSI I and CSI O, SGR and urxvt mouse reports), X10 mouse reports
// (CSI M and three raw bytes), and the strings OSC (ESC ]), DCS (ESC P), SOS
// (ESC X), PM (ESC ^) and APC (ESC _) up to their BEL or ST (ESC \). A
// control sequence longer than KEY_SEQUENCE_LIMIT bytes is dropped and the
// rest of it swallowed up to its final byte; a string is swallowed without
// being kept, for at most KEY_STRING_LIMIT bytes. Either is cut off when the
// escape timeout passes first. ESC followed by one of ] P X ^ _ and nothing
// more within the timeout is Alt with that key, as ESC O and ESC [ are.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/key_codes.h"

// A lone ESC is the Esc key only when nothing follows it within this time.
constexpr int KEY_ESCAPE_TIMEOUT_MS = 25;
// The most bytes of an unfinished sequence the decoder keeps.
constexpr size_t KEY_SEQUENCE_LIMIT = 32;
// A string without its end is cut off after this many bytes; what follows
// is decoded as keys again.
constexpr size_t KEY_STRING_LIMIT = 4096;

// What the decoder is swallowing after the bytes it has dropped.
enum KEY_DECODER_SWALLOW {
    SWALLOW_NONE,
    SWALLOW_CONTROL,  // the rest of an over-long control sequence, to its final byte
    SWALLOW_STRING,   // an OSC, DCS, SOS, PM or APC string, to its BEL or ST
};

struct KEY_DECODER {
    std::string pending;  // the start of a sequence still incomplete, at most KEY_SEQUENCE_LIMIT bytes
    KEY_DECODER_SWALLOW swallow = SWALLOW_NONE;
    size_t swallowed = 0;  // bytes of the string swallowed so far
};

// Decodes `bytes` after what is pending, appending each complete key to
// `keys`; an incomplete sequence at the end stays pending.
void key_decoder_feed(KEY_DECODER* decoder, const uint8_t* bytes, size_t count, std::vector<uint16_t>* keys);
// Nothing more arrived within the escape timeout: the pending bytes are
// decoded as they stand (ESC alone is Esc, ESC O is Alt-O), and a sequence
// or string being swallowed ends there.
void key_decoder_timeout(KEY_DECODER* decoder, std::vector<uint16_t>* keys);
// True while bytes are pending or a sequence is being swallowed: the caller
// then owes a key_decoder_timeout once the escape timeout passes in silence.
bool key_decoder_pending(const KEY_DECODER* decoder);
