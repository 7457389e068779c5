#pragma once
// Addressing of text video memory for the screen modules: byte offsets of
// cells on the active page, and bounded cell stores.
#include <cstdint>

// Byte offset of cell (row, col) in video memory, page included; may be
// negative for cells before the start of memory.
int32_t cell_address(int row, int col);
// Byte offset of a cell offset of the active page.
int32_t page_address(int offset);
// Stores count cells of word from address on; cells outside video memory are dropped.
void store_words(int32_t address, uint16_t word, int count);
void store_cells(int32_t address, const uint8_t* cells, int count);
void load_cells(int32_t address, uint8_t* cells, int count);
uint16_t cell_word(uint16_t attr, uint8_t ch);
// Empties the cursor stack (part of screen_forget).
void cursor_stack_clear();
