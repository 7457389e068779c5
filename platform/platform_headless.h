#pragma once
// The headless backend for tests: no terminal, scripted keys, a virtual clock,
// a speaker log and direct inspection of video memory.
//
// Scripted keys are typed as the program waits for them: one key moves from
// the script into the keyboard buffer when the program blocks in
// bios_key_read with an empty buffer, or when it polls bios_key_status with
// an empty buffer after letting time pass (platform_idle) since a poll that
// found the buffer empty, with no key typed in between: the turn of a
// polling loop. A flush (polling without waiting) therefore drops only keys
// already typed. Keys given to headless_type_ahead are in the buffer at once.
//
// When the program waits for a key (either way) and the script is empty,
// HEADLESS_SCRIPT_EXHAUSTED is thrown, so a test fails with a clear message
// instead of hanging.
//
// This backend, in its reset state, is in use until terminal_start is called.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct HEADLESS_SCRIPT_EXHAUSTED : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Selects the headless backend and resets it: video memory blank (0x0720 in
// every cell), mode 3, 80 columns, page 0, cursor at 0,0 with shape 0x0607,
// empty key script and buffer, clock at 2026-12-18 12:00:00.00, speaker
// silent, empty speaker log.
void headless_reset();

void headless_push_keys(const std::vector<uint16_t>& keys);
// Keys for the characters of `text`, with the scan codes of a US keyboard:
// '\r' is Enter, '\t' Tab, '\b' Backspace, '\x1b' Esc, other control codes
// the Ctrl combinations (Ctrl-A 0x1E01); bytes above 0x7F are code page 437
// characters with scan code 0.
void headless_push_text(const std::string& text);
// A paste of `text` (code page 437 characters), typed as the next key is:
// one KEY_WORD_PASTE word whose text bios_paste_text gives once it is read.
// A KEY_WORD_PASTE given to headless_push_keys is a paste of nothing.
void headless_push_paste(const std::string& text);
void headless_type_ahead(const std::vector<uint16_t>& keys);
size_t headless_keys_left();  // scripted keys not yet typed, plus keys in the buffer

// The active page: characters of a row (columns bytes, code page 437), and one cell.
std::string headless_row_text(int row);
uint8_t headless_char(int row, int col);
uint8_t headless_attr(int row, int col);

// Display modes for tests of monochrome and 40-column adapters.
void headless_set_video_mode(uint8_t mode, uint8_t columns, bool ega_or_vga);

void headless_set_clock(uint16_t year, uint8_t month, uint8_t day, uint8_t hours, uint8_t minutes,
                        uint8_t seconds, uint8_t hundredths);
uint32_t headless_elapsed_hundredths();  // virtual time since the reset

struct SPEAKER_EVENT {
    uint32_t at_hundredths;  // virtual time since the reset
    bool sounding;           // gate and data bits both set
    uint16_t divisor;        // channel 2 divisor in force
};
const std::vector<SPEAKER_EVENT>& headless_speaker_log();
