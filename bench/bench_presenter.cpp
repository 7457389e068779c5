// Bytes and time of the terminal frames: a full frame of a menu-like screen,
// a frame after one cell changed and after a 40x10 rectangle changed.
#include "platform/bios_video.h"
#include "platform/platform_headless.h"
#include "platform/presenter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void put_text(int row, int col, uint8_t attr, const char* text) {
    for (size_t i = 0; text[i] != 0; ++i) {
        uint8_t cell[2] = {static_cast<uint8_t>(text[i]), attr};
        video_write(VIDEO_SEGMENT_COLOR, row * 160 + (col + static_cast<int>(i)) * 2, cell, 2);
    }
}

void fill(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr) {
    for (int row = top; row <= bottom; ++row)
        video_fill_words(VIDEO_SEGMENT_COLOR, row * 160 + left * 2, static_cast<uint16_t>(attr << 8 | ch), right - left + 1);
}

// A blue screen with a double-framed menu, a highlighted item, a title bar
// and a status line, drawn through the video services.
void draw_menu_screen() {
    headless_reset();
    fill(0, 0, 24, 79, ' ', 0x1F);
    fill(0, 0, 0, 79, ' ', 0x70);
    put_text(0, 30, 0x70, "TRIVIA EDITOR");
    fill(5, 20, 5, 59, '\xCD', 0x1F);
    fill(17, 20, 17, 59, '\xCD', 0x1F);
    fill(6, 20, 16, 20, '\xBA', 0x1F);
    fill(6, 59, 16, 59, '\xBA', 0x1F);
    put_text(5, 20, 0x1F, "\xC9");
    put_text(5, 59, 0x1F, "\xBB");
    put_text(17, 20, 0x1F, "\xC8");
    put_text(17, 59, 0x1F, "\xBC");
    const char* items[] = {"I)nitialize DATA Files", "S)ysOp Configuration", "Q)uestions DB - Add",
                           "Q)uestions DB - Modify", "Q)uestions DB - View", "A)dvanced DB - Add",
                           "A)dvanced DB - Modify", "U)ser Records", "E)xit"};
    for (int i = 0; i < 9; ++i) put_text(7 + i, 24, i == 3 ? 0x70 : 0x17, items[i]);
    fill(24, 0, 24, 79, ' ', 0x30);
    put_text(24, 1, 0x30, "F1 Help   Enter Select   Esc Exit");
}

// The active page as the presenter sees it.
struct PAGE {
    std::vector<uint8_t> cells = std::vector<uint8_t>(80 * 25 * 2);
    PRESENTER_SCREEN screen{};
    PAGE() {
        video_read(VIDEO_SEGMENT_COLOR, 0, cells.data(), static_cast<uint32_t>(cells.size()));
        screen = PRESENTER_SCREEN{cells.data(), 25, 80, 0, 0, 0x2000, 25, 80};
    }
    void set(int row, int col, uint8_t ch, uint8_t attr) {
        cells[(row * 80 + col) * 2] = ch;
        cells[(row * 80 + col) * 2 + 1] = attr;
    }
};

void BM_FullFrame(benchmark::State& state) {
    draw_menu_screen();
    PAGE page;
    std::string out;
    for (auto _ : state) {
        PRESENTER_STATE presenter;
        out.clear();
        presenter_frame(&page.screen, &presenter, &out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_FullFrame);

// Frames that each undo the change of the one before, so every frame has
// the same amount to send.
void changed_frames(benchmark::State& state, int height, int width) {
    draw_menu_screen();
    PAGE page;
    PRESENTER_STATE presenter;
    std::string out;
    presenter_frame(&page.screen, &presenter, &out);
    bool highlighted = false;
    for (auto _ : state) {
        highlighted = !highlighted;
        for (int row = 8; row < 8 + height; ++row)
            for (int col = 22; col < 22 + width; ++col) page.set(row, col, 'A' + (col % 26), highlighted ? 0x70 : 0x17);
        out.clear();
        presenter_frame(&page.screen, &presenter, &out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}

void BM_OneCellChanged(benchmark::State& state) { changed_frames(state, 1, 1); }
BENCHMARK(BM_OneCellChanged);

void BM_RectangleChanged(benchmark::State& state) { changed_frames(state, 10, 40); }
BENCHMARK(BM_RectangleChanged);

void BM_UnchangedFrame(benchmark::State& state) { changed_frames(state, 0, 0); }
BENCHMARK(BM_UnchangedFrame);

}  // namespace

BENCHMARK_MAIN();
