#pragma once
// Folding: the code page 437 text that stands for a character the code page
// has no glyph for. Operators' texts come from word processors and web
// pages, full of curly quotes, dashes, odd spaces and letters with marks;
// the import and the terminal's typing and pasting fold them with this one
// table instead of refusing or dropping them.
//
// What folds: ' for ‘ ’ ‚ ‛ ′; " for “ ” „ ‟ ″; - for ‐ ‑ ‒ – — −; ... for …;
// a space for the no-break space and the other spaces of Unicode (U+1680,
// U+2000-U+200A, U+202F, U+205F, U+3000); a Latin letter with a mark the
// code page lacks becomes the nearest letter it holds, keeping as many of
// its marks as the code page has (Á to A, ō to o, ǘ to ü, ệ to ê), and the
// ligatures Œ œ Ĳ ĳ become two letters. Letters the code page holds (é, ñ,
// ü) are not in the table and stay as they are.
//
// The no-break space is the one character that both has a glyph (0xFF) and
// folds: a stored 0xFF looks like a space but is never typed as one, so an
// answer holding it could not be matched.
#include <cstdint>
#include <string_view>

// The code page 437 bytes that `code_point` folds to (one to three), or an
// empty view when it does not fold. Cannot fail.
std::string_view cp437_folding(uint32_t code_point);

// The code page 437 bytes a typed character gives: its folding, else its
// own byte in the code page (ASCII stands for itself); empty when it has
// neither. Cannot fail.
std::string_view cp437_typed_text(uint32_t code_point);
