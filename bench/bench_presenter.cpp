// Bytes and time of the terminal frames of the real main menu: the editor
// draws its menu (and, for the window case, the product catalogue over it)
// on the headless backend, each screen is copied from video memory as the
// program blocks for a key, and the copies are fed to the frame builder.
//
// Reported per case in the "bytes" counter: the first full frame of the
// main menu, a frame after one cell changed, and a frame after a window
// opened over the menu. The time per iteration is the time to build one frame.
#include "editor/main_menu.h"
#include "editor/title.h"
#include "platform/backend.h"
#include "platform/platform_headless.h"
#include "platform/terminal/presenter.h"
#include "platform/video_state.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The active page and the cursor, as the presenter sees them while the
// program waits for a key.
struct PAGE {
    std::vector<uint8_t> cells;
    PRESENTER_SCREEN screen{};  // all but the cells pointer, which view() fills in

    PRESENTER_SCREEN view() const {
        PRESENTER_SCREEN s = screen;
        s.cells = cells.data();
        return s;
    }
    void set(int row, int col, uint8_t ch, uint8_t attr) {
        cells[static_cast<size_t>(row * 80 + col) * 2] = ch;
        cells[static_cast<size_t>(row * 80 + col) * 2 + 1] = attr;
    }
};

std::vector<PAGE> captured_pages;

PAGE capture_page() {
    const VIDEO_STATE* video = video_state();
    const uint8_t* memory = video_memory(video_active_segment()) + video_page_offset();
    PAGE page;
    page.cells.assign(memory, memory + VIDEO_ROWS * video->columns * 2);
    page.screen = PRESENTER_SCREEN{nullptr,
                                   VIDEO_ROWS,
                                   video->columns,
                                   video->cursor_row[video->page],
                                   video->cursor_col[video->page],
                                   video->cursor_shape,
                                   VIDEO_ROWS,
                                   video->columns,
                                   0};
    return page;
}

uint16_t capturing_key_read() {
    captured_pages.push_back(capture_page());
    return HEADLESS_BACKEND.key_read();
}

// The main menu as the operator first sees it; the menu with the highlight
// on "C)atalog of Products"; the product catalogue opened over it.
struct MENU_SCREENS {
    PAGE menu;
    PAGE before_window;
    PAGE catalogue;
};

MENU_SCREENS draw_main_menu_screens() {
    headless_reset();
    screen_forget();
    static PLATFORM_BACKEND capturing;
    capturing = HEADLESS_BACKEND;
    capturing.key_read = capturing_key_read;
    platform_select_backend(&capturing);
    captured_pages.clear();
    constexpr uint16_t KEY_LETTER_C = 0x2E63;
    headless_push_keys({KEY_LETTER_C, KEY_ENTER, KEY_SPACE});
    cursor_normal();
    clear_region(0x07, 0, 0, 24, 79);
    const int choice = main_menu_choose();
    set_cursor_pos(19, 0);
    main_menu_dispatch(choice);
    platform_select_backend(&HEADLESS_BACKEND);
    // Captured as the program waited: before C, before Enter, in the catalogue.
    return MENU_SCREENS{captured_pages.at(0), captured_pages.at(1), captured_pages.at(2)};
}

// The terminal after it was shown `shown`.
PRESENTER_STATE presenter_after(const PAGE& shown) {
    PRESENTER_STATE presenter;
    std::string out;
    const PRESENTER_SCREEN screen = shown.view();
    presenter_frame(&screen, &presenter, &out);
    return presenter;
}

size_t frame_bytes(const PAGE& next, PRESENTER_STATE presenter) {
    std::string out;
    const PRESENTER_SCREEN screen = next.view();
    presenter_frame(&screen, &presenter, &out);
    return out.size();
}

void BM_MainMenuFullFrame(benchmark::State& state) {
    const MENU_SCREENS screens = draw_main_menu_screens();
    const PRESENTER_SCREEN menu = screens.menu.view();
    std::string out;
    for (auto _ : state) {
        PRESENTER_STATE presenter;
        out.clear();
        presenter_frame(&menu, &presenter, &out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_MainMenuFullFrame);

// Frames that go back and forth between `from` and `to`, so that every frame
// has the same cells to send; "bytes" is the frame from `from` to `to`.
void alternating_frames(benchmark::State& state, const PAGE& from, const PAGE& to) {
    PRESENTER_STATE presenter = presenter_after(from);
    state.counters["bytes"] = static_cast<double>(frame_bytes(to, presenter));
    const PRESENTER_SCREEN from_screen = from.view(), to_screen = to.view();
    std::string out;
    bool forward = true;
    for (auto _ : state) {
        out.clear();
        presenter_frame(forward ? &to_screen : &from_screen, &presenter, &out);
        forward = !forward;
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_MainMenuOneCellChanged(benchmark::State& state) {
    const MENU_SCREENS screens = draw_main_menu_screens();
    PAGE changed = screens.menu;
    // The hot letter of "E)xit to DOS - QUIT Program", in the highlight attribute.
    changed.set(17, 26, 'E', 0x1F);
    alternating_frames(state, screens.menu, changed);
}
BENCHMARK(BM_MainMenuOneCellChanged);

void BM_MainMenuWindowOpened(benchmark::State& state) {
    const MENU_SCREENS screens = draw_main_menu_screens();
    alternating_frames(state, screens.before_window, screens.catalogue);
}
BENCHMARK(BM_MainMenuWindowOpened);

void BM_MainMenuUnchanged(benchmark::State& state) {
    const MENU_SCREENS screens = draw_main_menu_screens();
    alternating_frames(state, screens.menu, screens.menu);
}
BENCHMARK(BM_MainMenuUnchanged);

}  // namespace

BENCHMARK_MAIN();
