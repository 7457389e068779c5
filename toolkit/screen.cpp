// Display detection and the raw cell writers.
#include "toolkit/screen.h"

#include <cstring>

#include "platform/bios_video.h"
#include "toolkit/screen_video.h"

namespace {

// A zero segment means the display has not been detected yet. The helpers below reach this record
// through screen_init(), so whichever runs first triggers detection.
SCREEN_INFO screen_info = {};

bool is_monochrome_mode(uint8_t mode) { return mode == 7 || mode == 15; }

// 80 columns at two bytes per cell give 160; every other width uses the 40-column figures here and
// in page_size().
int32_t bytes_per_row() { return screen_init()->columns == 80 ? 160 : 80; }
int32_t page_size() { return screen_init()->columns == 80 ? 4096 : 2048; }

}  // namespace

SCREEN_INFO* screen_init() {
    if (screen_info.segment != 0) return &screen_info;
    screen_info.segment = VIDEO_SEGMENT_COLOR;
    screen_info.rows = 25;
    BIOS_VIDEO_MODE vm = bios_get_video_mode();
    screen_info.mode = vm.mode;
    screen_info.columns = vm.columns;
    screen_info.page = vm.page;
    if (is_monochrome_mode(vm.mode)) screen_info.segment = VIDEO_SEGMENT_MONO;
    constexpr uint8_t EGA_QUERY = 0x10;
    // The query value coming back unchanged means no EGA BIOS answered; the second call is made
    // only when the first test fails.
    bool ega_or_vga = bios_display_combination() == 0x1A || bios_ega_information(EGA_QUERY) != EGA_QUERY;
    // The BIOS byte holds the index of the last row, so 49 gives 50 rows.
    if (ega_or_vga) screen_info.rows = static_cast<uint16_t>(bios_data_byte(0x84) + 1);
    return &screen_info;
}

uint16_t screen_segment() { return screen_init()->segment; }

// With 80 columns on page 1, cell (2, 5) is 2 * 160 + 10 + 4096 = 4426.
int32_t cell_address(int row, int col) {
    return row * bytes_per_row() + col * 2 + screen_init()->page * page_size();
}

int cell_offset(int row, int col) { return (row * screen_init()->columns + col) * 2; }

int32_t page_address(int offset) { return offset + screen_init()->page * page_size(); }

// Only the low byte of attr survives: 0x1F with 'A' (0x41) gives 0x1F41.
uint16_t cell_word(uint16_t attr, uint8_t ch) { return static_cast<uint16_t>(((attr & 0xFF) << 8) | ch); }

// Cells before the start of video memory are skipped here; the platform drops
// those past its end.
void store_words(int32_t address, uint16_t word, int count) {
    if (address < 0) {
        // The address is negative, so this shortens the run: from -6, five cells become two,
        // written at 0. It must precede the reset of address.
        count += address / 2;
        address = 0;
    }
    if (count <= 0) return;
    video_fill_words(screen_segment(), static_cast<uint32_t>(address), word, static_cast<uint32_t>(count));
}

void store_cells(int32_t address, const uint8_t* cells, int count) {
    if (address < 0) {
        // Subtracting a negative address moves the source forward past the skipped cells, keeping
        // the rest in their proper columns.
        cells -= address;
        count += address / 2;
        address = 0;
    }
    if (count <= 0) return;
    video_write(screen_segment(), static_cast<uint32_t>(address), cells, static_cast<uint32_t>(count) * 2);
}

void load_cells(int32_t address, uint8_t* cells, int count) {
    if (address < 0) {
        std::memset(cells, 0, static_cast<size_t>(-address));
        cells -= address;
        count += address / 2;
        address = 0;
    }
    if (count <= 0) return;
    video_read(screen_segment(), static_cast<uint32_t>(address), cells, static_cast<uint32_t>(count) * 2);
}

void print_at(uint16_t attr, int row, int col, const char* text) {
    int32_t address = cell_address(row, col);
    for (; *text != '\0'; ++text) {
        if (*text == '\n') {
            address = cell_address(++row, col);
            continue;
        }
        store_words(address, cell_word(attr, static_cast<uint8_t>(*text)), 1);
        address += 2;
    }
}

void repeat_char(uint16_t attr, int row, int col, int count, uint8_t ch) {
    store_words(cell_address(row, col), cell_word(attr, ch), count);
}

void put_cell(uint16_t attr, int offset, uint8_t ch) { store_words(page_address(offset), cell_word(attr, ch), 1); }

void put_fixed(uint16_t attr, int offset, int count, const char* text) {
    int32_t address = page_address(offset);
    int i = 0;
    for (; i < count && text[i] != '\0'; ++i) store_words(address + i * 2, cell_word(attr, static_cast<uint8_t>(text[i])), 1);
    // When the text fills the field, count - i is 0 and store_words writes nothing.
    store_words(address + i * 2, cell_word(attr, ' '), count - i);
}

void draw_run(uint16_t attr, int row, int col, int count, int vertical, uint8_t ch) {
    if (vertical == 0) {
        repeat_char(attr, row, col, count, ch);
        return;
    }
    for (int i = 0; i < count; ++i) repeat_char(attr, row + i, col, 1, ch);
}

int center_column(const char* text) {
    // The casts keep the subtraction signed: 83 characters on 80 columns give -3 / 2 = -1.
    return (static_cast<int>(screen_init()->columns) - static_cast<int>(std::strlen(text))) / 2;
}

void screen_forget() {
    // Zeroing the segment forces fresh detection; pointers from screen_init() stay valid but read
    // zeros until then.
    screen_info = {};
    cursor_stack_clear();
}
