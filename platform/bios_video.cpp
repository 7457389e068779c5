#include "platform/bios_video.h"
#include "platform/video_state.h"

#include <algorithm>
#include <cstring>

static uint8_t color_memory[VIDEO_MEMORY_BYTES];
static uint8_t mono_memory[VIDEO_MEMORY_BYTES];
static VIDEO_STATE state;
static bool state_ready = false;

// The services may be called before any backend reset: the first use sets up
// the power-on screen.
static void ensure_ready() {
    if (!state_ready) video_reset();
}

static void blank_memory(uint8_t* memory) {
    for (uint32_t i = 0; i < VIDEO_MEMORY_BYTES; i += 2) {
        memory[i] = 0x20;
        memory[i + 1] = 0x07;
    }
}

void video_reset() {
    state_ready = true;
    blank_memory(color_memory);
    blank_memory(mono_memory);
    state = VIDEO_STATE{};
    state.mode = 3;
    state.columns = 80;
    state.page = 0;
    state.ega_or_vga = true;
    state.cursor_shape = 0x0607;
}

VIDEO_STATE* video_state() {
    ensure_ready();
    return &state;
}

uint8_t* video_memory(uint16_t segment) {
    ensure_ready();
    if (segment == VIDEO_SEGMENT_COLOR) return color_memory;
    if (segment == VIDEO_SEGMENT_MONO) return mono_memory;
    return nullptr;
}

uint16_t video_active_segment() {
    uint8_t mode = video_state()->mode;
    return (mode == 7 || mode == 15) ? VIDEO_SEGMENT_MONO : VIDEO_SEGMENT_COLOR;
}

uint32_t video_row_bytes() { return video_state()->columns == 80 ? 160 : 80; }

uint32_t video_page_offset() {
    uint32_t page_size = video_state()->columns == 80 ? 4096 : 2048;
    return video_state()->page * page_size;
}

// Bytes of [offset, offset + count) that lie inside video memory.
static uint32_t clipped_count(uint32_t offset, uint32_t count) {
    if (offset >= VIDEO_MEMORY_BYTES) return 0;
    return std::min(count, VIDEO_MEMORY_BYTES - offset);
}

uint8_t video_peek(uint16_t segment, uint32_t offset) {
    uint8_t* memory = video_memory(segment);
    if (memory == nullptr || offset >= VIDEO_MEMORY_BYTES) return 0;
    return memory[offset];
}

void video_poke(uint16_t segment, uint32_t offset, uint8_t value) {
    uint8_t* memory = video_memory(segment);
    if (memory == nullptr || offset >= VIDEO_MEMORY_BYTES) return;
    memory[offset] = value;
}

void video_read(uint16_t segment, uint32_t offset, uint8_t* bytes, uint32_t count) {
    uint8_t* memory = video_memory(segment);
    uint32_t inside = memory == nullptr ? 0 : clipped_count(offset, count);
    if (inside > 0) std::memcpy(bytes, memory + offset, inside);
    if (count > inside) std::memset(bytes + inside, 0, count - inside);
}

void video_write(uint16_t segment, uint32_t offset, const uint8_t* bytes, uint32_t count) {
    uint8_t* memory = video_memory(segment);
    if (memory == nullptr) return;
    uint32_t inside = clipped_count(offset, count);
    if (inside > 0) std::memcpy(memory + offset, bytes, inside);
}

void video_fill_words(uint16_t segment, uint32_t offset, uint16_t word, uint32_t count) {
    uint8_t* memory = video_memory(segment);
    if (memory == nullptr) return;
    uint32_t inside = clipped_count(offset, count > VIDEO_MEMORY_BYTES ? VIDEO_MEMORY_BYTES : count * 2);
    for (uint32_t i = 0; i < inside; ++i)
        memory[offset + i] = (i % 2 == 0) ? static_cast<uint8_t>(word) : static_cast<uint8_t>(word >> 8);
}

BIOS_VIDEO_MODE bios_get_video_mode() {
    const VIDEO_STATE* s = video_state();
    return BIOS_VIDEO_MODE{s->mode, s->columns, s->page};
}

void bios_set_active_page(uint8_t page) {
    if (page < VIDEO_PAGES) video_state()->page = page;
}

uint8_t bios_display_combination() { return video_state()->ega_or_vga ? 0x1A : 0x00; }

// An EGA answers with its memory size code in BL (3 = 256 KiB).
uint8_t bios_ega_information(uint8_t bl) { return video_state()->ega_or_vga ? 0x03 : bl; }

// Only the byte of the text rows is kept; an adapter before the EGA leaves it 0.
uint8_t bios_data_byte(uint16_t offset) {
    if (offset == 0x84 && video_state()->ega_or_vga) return VIDEO_ROWS - 1;
    return 0;
}

void bios_set_cursor_shape(uint16_t shape) { video_state()->cursor_shape = shape; }

void bios_set_cursor_position(uint8_t page, uint8_t row, uint8_t col) {
    if (page >= VIDEO_PAGES) return;
    video_state()->cursor_row[page] = row;
    video_state()->cursor_col[page] = col;
}

BIOS_CURSOR bios_get_cursor(uint8_t page) {
    const VIDEO_STATE* s = video_state();
    if (page >= VIDEO_PAGES) return BIOS_CURSOR{0, 0, s->cursor_shape};
    return BIOS_CURSOR{s->cursor_row[page], s->cursor_col[page], s->cursor_shape};
}
